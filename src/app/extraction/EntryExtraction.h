#pragma once
// Writes entries of the opened archive into a folder with the core's one
// extraction routine. The copying runs on a worker thread (EntryRun.h), so
// the window keeps painting and the progress dialog's Cancel answers at
// once; questions and messages still appear on the window's thread, in
// order. At the end a summary says what was written, skipped, refused or
// failed, and why.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/OpenedArchive.h"
#include "formats/xarc/Extract.h"

class QWidget;

namespace morvek::app {

struct ExtractionSummary {
    int written = 0;
    int skipped = 0;
    int failed = 0;
    // Each entry that was refused or failed, with the reason.
    std::vector<std::pair<std::string, std::string>> problems;
    bool cancelled = false;
    // The error that ended a run that stops at the first failure.
    std::string stoppedBy;
};

class EntryExtraction {
public:
    // The run keeps its own copy of the catalogue shown: the window stays
    // usable while it runs, and may open another archive meanwhile.
    EntryExtraction(const OpenedArchive& archive, QWidget* dialogParent)
        : archive_(archive.Catalogue()),
          archivePath_(archive.Path()),
          dialogParent_(dialogParent)
    {}

    // False, after telling why, when one of `entries` holds bytes not saved
    // yet, which no extraction can reach.
    static bool CanTakeOut(const OpenedArchive& archive, const std::vector<std::int32_t>& entries);

    // `stopAtFailure` ends the run at an entry that fails, as "Extract
    // selected ..." always has; otherwise the run goes on.
    ExtractionSummary Run(const std::vector<std::int32_t>& entries, const std::string& folder,
                          const ExtractSettings& settings, bool stopAtFailure);

    // Shows the summary beside the window (not modal) when the run had more
    // than one entry or anything was not written. Other runs that write
    // files into a folder (picture export) show theirs with it too, under
    // their own title.
    static void ShowSummary(const ExtractionSummary& summary, std::size_t entries, const std::string& folder,
                            QWidget* parent, const char* title = "Extraction finished");

private:
    const TXArc archive_;
    std::string archivePath_;
    QWidget* dialogParent_;
};

}  // namespace morvek::app
