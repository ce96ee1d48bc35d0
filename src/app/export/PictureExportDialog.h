#pragma once
// Where and how "Export pictures ..." writes: the folder (typed, or chosen
// with the folder chooser), the picture format and whether a TM is drawn
// with all its mipmap levels and with all its numbered images.

#include <QDialog>

#include <string>

#include "formats/PictureExport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace morvek::app {

class FileDialogs;

struct PictureExportChoices {
    std::string folder;
    PictureExportSettings settings;
};

class PictureExportDialog final : public QDialog {
public:
    // `dialogs` chooses the folder; it must outlive the dialog.
    PictureExportDialog(const PictureExportChoices& start, FileDialogs& dialogs, QWidget* parent);

    PictureExportChoices Choices() const;

private:
    QWidget* BuildFolderRow();
    void Browse();
    // OK needs a folder to write into.
    void FollowFolderText();

    FileDialogs& dialogs_;
    QLineEdit* folder_ = nullptr;
    QComboBox* format_ = nullptr;
    QCheckBox* mipmaps_ = nullptr;
    QCheckBox* allImages_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace morvek::app
