/*
 * Exports the pictures of the selected picture entries, or of all listed ones when nothing is
 * selected. Run picks the entries, checks they can be taken out, and asks for a folder and
 * settings through the dialog. Write then hands the entries to an ExportRun on EntryRun's worker,
 * which works on its own copy of the catalogue and writes through a PictureWriter whose replace
 * question goes through the run's events. Written, kept and failed pictures are counted into the
 * summary shown at the end. The dialog's choices are stored under their own settings section.
 * Whether any listed row is a picture is cached until the model's rows change.
 */
#include "PictureExportCommand.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <utility>

#include "PictureExportDialog.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/MyF.h"
#include "_MyFunc/UserEvents.h"
#include "browser/CatalogueModel.h"
#include "browser/ListSelection.h"
#include "document/OpenedArchive.h"
#include "extraction/EntryRun.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/WindowSettings.h"

namespace morvek::app {

namespace {

// Keys of their own: the choices of the last export.
constexpr const char* kSection = "ExportPictures";
constexpr const char* kFormat = "Format";  // the extension, without its dot
constexpr const char* kAllMipmapLevels = "AllMipmapLevels";
constexpr const char* kAllTmImages = "AllTmImages";

// An entry number outside the catalogue, such as -1, counts as no picture.
bool IsPictureEntry(const TXArc& catalogue, std::int32_t entry)
{
    return InRange(entry, 0, catalogue.Count() - 1) &&
           FormatOfEntry(catalogue.FileName(static_cast<std::size_t>(entry))).HoldsPictures();
}

PictureExportSettings StoredSettings(const WindowSettings& settings)
{
    PictureExportSettings stored;
    const std::optional<std::string> format = settings.OwnValue(kSection, kFormat);
    // An unknown stored extension falls back to PNG; with nothing stored, PictureExportSettings'
    // own default format stays.
    if (format && !PictureFormatFromName("." + *format, stored.format))
        stored.format = PictureFormat::Png;
    // With nothing stored, all mipmap levels are off and all TM images are on.
    stored.mipmaps = settings.OwnValue(kSection, kAllMipmapLevels).value_or("0") == "1";
    stored.allImages = settings.OwnValue(kSection, kAllTmImages).value_or("1") == "1";
    return stored;
}

void SaveChanged(WindowSettings& settings, const char* key, const std::string& value)
{
    // A missing key differs from any value, so it is written; an unchanged choice leaves the
    // stored settings alone.
    if (settings.OwnValue(kSection, key) != value)
        settings.SaveOwnValue(kSection, key, value);
}

void SaveSettings(WindowSettings& settings, const PictureExportSettings& chosen)
{
    // The extension is stored without its dot (".png" as "png"); StoredSettings puts the dot back.
    SaveChanged(settings, kFormat, std::string(PictureExtension(chosen.format)).substr(1));
    SaveChanged(settings, kAllMipmapLevels, chosen.mipmaps ? "1" : "0");
    SaveChanged(settings, kAllTmImages, chosen.allImages ? "1" : "0");
}

// One export on the worker thread: the entries' pictures go through the
// shared writer, whose replace question is asked on the window's thread,
// and what happened to each entry is counted in the summary.
class ExportRun {
public:
    ExportRun(const OpenedArchive& archive, const PictureExportChoices& choices, EntryRun& run)
        : catalogue_(archive.Catalogue()),
          archivePath_(archive.Path()),
          settings_(choices.settings),
          writer_(choices.folder, choices.settings.format, ReplaceRule(ReplacePolicy::Ask, AskThrough(run.Events())))
    {}

    std::int64_t TotalBytes(const std::vector<std::int32_t>& entries) const
    {
        std::int64_t total = 0;
        // A negative size counts as 0, so a bad entry cannot lower the total.
        for (std::int32_t entry : entries)
            total += std::max(0, catalogue_.Entries[static_cast<std::size_t>(entry)].Size);
        return total;
    }

    // From the window's thread: the run ends before the next picture.
    void Cancel() { cancelled_ = true; }
    std::int64_t BytesDone() const { return bytesDone_; }

    // Owned by the worker until the run has finished.
    ExtractionSummary summary;

    void Export(const std::vector<std::int32_t>& entries, std::atomic<std::size_t>& done)
    {
        for (std::int32_t entry : entries) {
            if (cancelled_)
                break;
            ExportOne(entry);
            // done counts entries and bytesDone_ counts bytes; the progress reads both while the
            // worker writes them, hence atomic.
            ++done;
            bytesDone_ += std::max(0, catalogue_.Entries[static_cast<std::size_t>(entry)].Size);
        }
        // Set whether the window cancelled or the person answered Quit to a replace question.
        summary.cancelled = cancelled_;
    }

private:
    // What the entry's reading and drawing had to tell goes into the
    // summary with the entry's failure, not into a message box of its own:
    // a run over many damaged pictures would bring up box after box.
    void ExportOne(std::int32_t entry)
    {
        const std::string name(catalogue_.FileName(static_cast<std::size_t>(entry)));
        std::vector<std::string> told;
        bool settled = false;  // a picture was written, kept or failed
        try {
            ExportEntry(catalogue_, archivePath_, entry, settings_, [&](ExportStep&& step) {
                switch (step.kind) {
                case ExportStep::Kind::Told:
                    // Notices are only collected here; they become part of a later failure's
                    // reason, or of the reason given for a missing picture.
                    step.notices.ForEach([] {}, [&told](const std::string& text) { told.push_back(text); });
                    return true;
                case ExportStep::Kind::Failed:
                    settled = true;
                    // std::exchange empties told, so these notices go with this failure only and
                    // are not repeated with a later one.
                    Problem(name, Reason(std::exchange(told, {}), WithoutName(step.text, name)));
                    return true;
                case ExportStep::Kind::Converted:
                    return true;
                case ExportStep::Kind::Picture:
                    settled = true;
                    // A false from WritePicture leaves the rest of the entry's pictures.
                    return WritePicture(name, step);
                case ExportStep::Kind::Error:
                    // Rethrown so that it reaches the catch below, which reports it with the
                    // notices told so far.
                    std::rethrow_exception(step.error);
                }
                return true;
            });
        } catch (const std::exception& error) {
            settled = true;
            Problem(name, Reason(std::move(told), ErrorReportText(error)));
        }
        // An entry that gave no picture says why, or that it holds none.
        if (!settled && !cancelled_)
            Problem(name, told.empty() ? "no picture in it" : Reason(std::move(told), {}));
    }

    // The entry's messages, then the failure's own text.
    static std::string Reason(std::vector<std::string> told, std::string text)
    {
        if (!text.empty())
            told.push_back(std::move(text));
        std::string reason;
        for (const std::string& part : told)
            reason += (reason.empty() ? "" : "; ") + part;
        // No notices and no text give "not read".
        return reason.empty() ? "not read" : reason;
    }

    // A failure's text may start with the entry's name, which the summary
    // puts before every reason anyway.
    static std::string WithoutName(const std::string& text, const std::string& name)
    {
        const std::string prefix = name + ": ";
        return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
    }

    // False when the rest of the entry is to be left.
    bool WritePicture(const std::string& name, ExportStep& step)
    {
        if (cancelled_)
            return false;
        const PictureWriteResult result =
            writer_.Write(step.stem, [&step, this] { return step.Encoded(writer_.Format()); });
        switch (result.outcome) {
        case PictureWriteOutcome::Written:
            ++summary.written;
            return true;
        case PictureWriteOutcome::Kept:
            ++summary.skipped;
            return true;
        case PictureWriteOutcome::Failed:
            Problem(name, result.reason);
            return true;
        // Quit from the replace question stops the whole run, not just this entry.
        case PictureWriteOutcome::Quit:
            cancelled_ = true;
            return false;
        }
        return true;
    }

    void Problem(const std::string& name, std::string reason)
    {
        ++summary.failed;
        summary.problems.emplace_back(name, std::move(reason));
    }

    // The run keeps its own copy of the catalogue: the window stays usable
    // while it runs, and may open another archive meanwhile.
    const TXArc catalogue_;
    const std::string archivePath_;
    const PictureExportSettings settings_;
    PictureWriter writer_;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::int64_t> bytesDone_{0};
};

}  // namespace

PictureExportCommand::PictureExportCommand(const QTableView& list, const CatalogueModel& model,
                                           const OpenedArchive& archive, WindowSettings& settings, FileDialogs& dialogs,
                                           QWidget& window)
    : QObject(&window),
      list_(list),
      model_(model),
      archive_(archive),
      settings_(settings),
      dialogs_(dialogs),
      window_(window)
{
    // Any change to the model's rows forgets the cached answer; LookAtListedRows works it out
    // again.
    const auto rowsChanged = [this] { listedPicture_.reset(); };
    connect(&model_, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::dataChanged, this, rowsChanged);
}

std::vector<std::int32_t> PictureExportCommand::EntriesToExport() const
{
    std::vector<std::int32_t> entries;
    if (list_.selectionModel()->hasSelection()) {
        entries = SelectedEntriesInDisplayOrder(list_, model_);
    } else {
        for (int row = 0; row < model_.rowCount(); ++row)
            entries.push_back(model_.EntryOfRow(row));
    }
    const TXArc& catalogue = archive_.Catalogue();
    // Non-picture entries are dropped afterwards, so a mixed selection exports only its pictures.
    std::erase_if(entries, [&catalogue](std::int32_t entry) { return !IsPictureEntry(catalogue, entry); });
    return entries;
}

bool PictureExportCommand::HasEntriesToExport() const
{
    const TXArc& catalogue = archive_.Catalogue();
    const auto picture = [&](int row) { return IsPictureEntry(catalogue, model_.EntryOfRow(row)); };
    // With no selection, the cached answer is used; until LookAtListedRows has filled it, true is
    // assumed.
    if (!list_.selectionModel()->hasSelection())
        return listedPicture_.value_or(true);
    // Stops at the first picture row found in the selection's ranges.
    for (const QItemSelectionRange& range : list_.selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (picture(row))
                return true;
    return false;
}

void PictureExportCommand::LookAtListedRows()
{
    if (listedPicture_)
        return;
    const TXArc& catalogue = archive_.Catalogue();
    listedPicture_ = false;
    // Stops at the first picture row; an empty list leaves false.
    for (int row = 0; row < model_.rowCount() && !*listedPicture_; ++row)
        listedPicture_ = IsPictureEntry(catalogue, model_.EntryOfRow(row));
}

std::optional<ExtractionSummary> PictureExportCommand::Run(std::string& lastFolder)
{
    const std::vector<std::int32_t> entries = EntriesToExport();
    if (entries.empty()) {
        Beep();
        ShowMessage("Error ! No picture to export.");
        return std::nullopt;
    }
    // When the entries cannot be taken out, nothing is asked.
    if (!EntryExtraction::CanTakeOut(archive_, entries))
        return std::nullopt;
    const std::optional<PictureExportChoices> choices = Ask(lastFolder);
    if (!choices)
        return std::nullopt;
    // The folder is kept as soon as it is chosen, before the export runs, so the next export
    // starts there even if this one fails.
    lastFolder = choices->folder;
    const ExtractionSummary summary = Write(entries, *choices);
    EntryExtraction::ShowSummary(summary, entries.size(), choices->folder, &window_, "Export finished");
    return summary;
}

std::optional<PictureExportChoices> PictureExportCommand::Ask(const std::string& lastFolder)
{
    // Without an earlier folder, the dialog starts in CurrentFolder().
    PictureExportChoices start{lastFolder.empty() ? CurrentFolder() : lastFolder, StoredSettings(settings_)};
    PictureExportDialog dialog(start, dialogs_, &window_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    PictureExportChoices chosen = dialog.Choices();
    // Settings are saved on OK, before any picture is written.
    SaveSettings(settings_, chosen.settings);
    return chosen;
}

ExtractionSummary PictureExportCommand::Write(const std::vector<std::int32_t>& entries,
                                              const PictureExportChoices& choices)
{
    EntryRun run(&window_);
    ExportRun exporting(archive_, choices, run);
    // The progress counts entries and bytes. Its cancel sets the run's flag, which Export checks
    // before each entry and WritePicture before each picture.
    const RunProgress progress{QStringLiteral("Exporting pictures"), entries.size(), exporting.TotalBytes(entries),
                               [&exporting] { exporting.Cancel(); }, [&exporting] { return exporting.BytesDone(); }};
    run.Run(progress, [&](std::atomic<std::size_t>& done) { exporting.Export(entries, done); });
    // Read only after Run has returned, since the worker owns the summary while the run lasts.
    return exporting.summary;
}

}  // namespace morvek::app
