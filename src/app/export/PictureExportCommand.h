#pragma once
// "Export pictures ...": the picture entries chosen in the list (every one
// the list shows when none is selected) written as picture files into a
// folder, with the command line's convert routine. It runs as extraction
// does: on a worker thread behind a progress dialog with Cancel, asking
// before replacing a file, and ends with the same summary. What a damaged
// entry has to tell goes into that summary rather than a message box each.

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extraction/EntryExtraction.h"

class QTableView;
class QWidget;

namespace morvek::app {

class CatalogueModel;
class FileDialogs;
class OpenedArchive;
class WindowSettings;
struct PictureExportChoices;

class PictureExportCommand final : public QObject {
public:
    // Everything given stays with the window, which outlives the command.
    PictureExportCommand(const QTableView& list, const CatalogueModel& model, const OpenedArchive& archive,
                         WindowSettings& settings, FileDialogs& dialogs, QWidget& window);

    // The picture entries of the selected rows in display order; with no
    // row selected, those of every row the list shows.
    std::vector<std::int32_t> EntriesToExport() const;
    // Whether EntriesToExport holds any, found without listing them all.
    // With no row selected, that takes a pass over a million rows of an
    // archive without pictures: the answer is kept until the rows change,
    // and taken as yes until LookAtListedRows has found it out (a menu
    // holding the command does before it opens).
    bool HasEntriesToExport() const;
    void LookAtListedRows();

    // Asks where and how, writes, and shows the summary; `lastFolder` is
    // where the dialog starts and becomes the folder written into. None when
    // nothing was written because the person stepped back or nothing can be.
    std::optional<ExtractionSummary> Run(std::string& lastFolder);

private:
    std::optional<PictureExportChoices> Ask(const std::string& lastFolder);
    ExtractionSummary Write(const std::vector<std::int32_t>& entries, const PictureExportChoices& choices);

    const QTableView& list_;
    const CatalogueModel& model_;
    const OpenedArchive& archive_;
    WindowSettings& settings_;
    FileDialogs& dialogs_;
    QWidget& window_;
    std::optional<bool> listedPicture_;  // whether the rows listed hold a picture, once found out
};

}  // namespace morvek::app
