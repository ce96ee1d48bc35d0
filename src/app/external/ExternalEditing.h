#pragma once
// Changing an entry in another program: "Open with default program" hands
// the selected entry to the desktop's program for its kind of file, "Edit
// picture in ..." a picture entry, as a PNG, to a program the person
// chooses. Each goes out as a file in a private temporary folder; whenever
// the other program saves it, the file comes back into the archive as a
// change waiting to be saved, one Undo step each, on the entry as it is now
// (renamed or not). The files stay until another archive opens or the
// window closes; the window asks first while any are out.

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "_MyFunc/Result.h"

class QAction;
class QMenu;
class QStatusBar;
class QTableView;
class QWidget;

namespace morvek::app {

class CatalogueModel;
class EntryTempFiles;
class FileDialogs;
class ListSelection;
class OpenedArchive;
class StatusText;
class WindowSettings;

struct ExternalActions {
    QAction* Openwithdefault1 = nullptr;
    QAction* Editpicturein1 = nullptr;
};

class ExternalEditing final : public QObject {
public:
    // Everything given stays with the window, which outlives this. What
    // came back from other programs is told in a segment of its own on
    // `bar`.
    ExternalEditing(FileDialogs& dialogs, QTableView& list, const CatalogueModel& model, const ListSelection& selection,
                    OpenedArchive& archive, WindowSettings& settings, QStatusBar& bar, QWidget& window);
    ~ExternalEditing() override;

    // The two commands go into `menu` before `before`. The window enables
    // them (its UpdateActions).
    void Build(QMenu& menu, QAction* before);
    const ExternalActions& Actions() const { return actions_; }

    // Before the archive goes: while entries are out in other programs, the
    // person is asked whether to let them go. False when they stay.
    bool FilesSettled();
    // The files are removed and no longer watched.
    void LetGo();

    void OpenwithdefaultClick();
    void EditpictureinClick();

private:
    // An entry out in another program: where it stays among the planned
    // entries, and whether it went as a picture.
    struct Out {
        std::optional<std::int32_t> place;  // none once the entry is gone
        std::string name;                   // the entry's name when last seen
        bool picture = false;
    };

    // The selected entry written out (or the file it is already out as);
    // the file's number, after telling why when it cannot be.
    std::optional<int> HandOut(std::int32_t entry, bool picture);
    Result<std::string> FileBytes(std::int32_t entry, bool picture) const;
    std::optional<std::string> ChosenProgram();
    // The other program saved `file`: its bytes become the entry's.
    void TakeBack(int file, const Result<std::string>& bytes);
    Result<void> Change(std::int32_t entry, const Out& out, int file, const std::string& bytes);
    // Shows the planned archive with the same rows selected.
    void ShowPlannedKeepingSelection();
    void Note(const std::string& text);
    // Saving opens the archive again, with new entry numbers: each entry out
    // is found again by its name.
    void RememberNames();
    void FindByName();

    FileDialogs& dialogs_;
    QTableView& list_;
    const CatalogueModel& model_;
    const ListSelection& selection_;
    OpenedArchive& archive_;
    WindowSettings& settings_;
    StatusText* note_;  // a child of the status bar
    ExternalActions actions_;
    EntryTempFiles* files_;
    std::map<int, Out> out_;  // per file
};

}  // namespace morvek::app
