/*
 * Runs `morvek convert`. From the catalogue it picks each entry whose format holds pictures and
 * that is not excluded, then exports it as a series of steps. PictureSink owns the writer and
 * turns each write outcome into counts in a Tally shared with TakeStep. TakeStep handles steps the
 * same way whether entries run one by one on this thread or are prepared by workers and taken back
 * in order. A Quit outcome sets tally.quit, which stops the loops and yields exit 1; any failure
 * counted also makes the exit status 1.
 */
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "FormatOption.h"
#include "OrderedPool.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "Verbosity.h"
#include "_MyFunc/Errors.h"
#include "formats/PictureExport.h"

namespace morvek::cli {

namespace fs = std::filesystem;

namespace {

struct ConvertOptions {
    std::string archivePath;
    std::string outputFolder;
    std::optional<PictureFormat> format;
    bool mipmaps = false;
    bool overwrite = false;
    bool skipExisting = false;
    std::vector<std::string> excluded;
    Verbosity verbosity;

    // --overwrite is checked before --skip-existing; with neither set, the user is asked about
    // each existing file. The two flags also exclude each other on the command line.
    ReplacePolicy Policy() const
    {
        return overwrite ? ReplacePolicy::ReplaceAll : skipExisting ? ReplacePolicy::SkipAll : ReplacePolicy::Ask;
    }
};

// Counts of pictures written, entries converted, existing files kept and failures; quit stops all
// further work.
struct Tally {
    int pictures = 0;
    int entries = 0;
    int kept = 0;
    int failed = 0;
    bool quit = false;
};

// Writes the pictures through the shared writer and tells what it did:
// each failure on stderr, each written file when asked to list them.
class PictureSink {
public:
    PictureSink(const ConvertOptions& options, Tally& tally)
        : writer_(options.outputFolder, options.format.value_or(PictureFormat::Png),
                  ReplaceRule(options.Policy(), AskInstalledSink())),
          verbosity_(options.verbosity),
          canAsk_(options.Policy() != ReplacePolicy::Ask || CanAskOnTerminal()),
          tally_(tally)
    {}

    void Write(const fs::path& stem, const std::function<std::string()>& encode)
    {
        const PictureWriteResult result = writer_.Write(stem, encode);
        switch (result.outcome) {
        case PictureWriteOutcome::Written:
            ++tally_.pictures;
            ListWrittenFile(verbosity_, result.path);
            break;
        case PictureWriteOutcome::Kept:
            ++tally_.kept;
            // Without a way to ask, a kept file is reported and counted as both kept and failed,
            // so the run exits 1.
            if (!canAsk_)
                Fail(KeptWithoutAskingText(result.path));
            break;
        case PictureWriteOutcome::Failed:
            Fail(result.reason);
            break;
        case PictureWriteOutcome::Quit:
            // Only the flag is set here; TakeStep and the entry loops check it.
            tally_.quit = true;
            break;
        }
    }

    PictureFormat Format() const { return writer_.Format(); }

private:
    void Fail(const std::string& report)
    {
        ReportError(report);
        ++tally_.failed;
    }

    PictureWriter writer_;
    const Verbosity& verbosity_;
    bool canAsk_;
    Tally& tally_;
};

// The entries' archive and how their pictures are drawn.
struct EntryWork {
    const TXArc& archive;
    const std::string& archivePath;
    PictureExportSettings settings;
};

// Does what a step says; false when the rest of the entry is to be left.
bool TakeStep(ExportStep& step, PictureSink& sink, Tally& tally)
{
    switch (step.kind) {
    case ExportStep::Kind::Told:
        Present(step.notices);
        return true;
    case ExportStep::Kind::Failed:
        // A Failed step with empty text is counted without a message.
        if (!step.text.empty())
            ReportError(step.text);
        ++tally.failed;
        return true;
    case ExportStep::Kind::Converted:
        ++tally.entries;
        return true;
    case ExportStep::Kind::Picture:
        // The encoder is given the sink's format when it is written; it captures step by
        // reference, which holds because Write returns before step goes away.
        sink.Write(step.stem, [&] { return step.Encoded(sink.Format()); });
        return !tally.quit;
    case ExportStep::Kind::Error:
        std::rethrow_exception(step.error);
    }
    // Reached only for a kind outside the enum; the entry goes on.
    return true;
}

void ReportFailure(const std::exception& error, Tally& tally)
{
    ReportError(ErrorReportText(error));
    ++tally.failed;
}

// Entry after entry on this thread.
void ConvertOneByOne(const EntryWork& work, const std::vector<std::int32_t>& entries, PictureSink& sink, Tally& tally,
                     Progress& progress)
{
    for (std::int32_t index : entries) {
        const ScopedMessageEntry about(work.archive.FileName(static_cast<std::size_t>(index)));
        try {
            ExportEntry(work.archive, work.archivePath, index, work.settings,
                        [&](ExportStep&& step) { return TakeStep(step, sink, tally); });
        } catch (const std::exception& error) {
            ReportFailure(error, tally);
        }
        // After a quit, progress is not advanced for this entry and no later entry is started.
        if (tally.quit)
            return;
        progress.Advance(work.archive.Entries[static_cast<std::size_t>(index)].Size);
    }
}

// What workers may have converted ahead of the entry being written, waiting.
constexpr std::size_t kBytesAhead = std::size_t{256} << 20;

// Workers read, decode and encode entries ahead; this thread takes their
// steps entry by entry, so that messages, questions, files and progress
// come in the same order as one by one.
void ConvertOnWorkers(EntryWork work, const std::vector<std::int32_t>& entries, unsigned threads, PictureSink& sink,
                      Tally& tally, Progress& progress)
{
    // work is taken by value, so turning on encodeAhead here leaves the caller's settings, used
    // for the one-by-one path, unchanged.
    work.settings.encodeAhead = true;
    OrderedPool<ExportStep> pool(
        entries.size(), threads,
        [&](std::size_t job, const EmitExportStep& emit) {
            try {
                ExportEntry(work.archive, work.archivePath, entries[job], work.settings, emit);
            } catch (const std::exception&) {
                ExportStep failure(ExportStep::Kind::Error);
                failure.error = std::current_exception();
                emit(std::move(failure));
            }
        },
        [](const ExportStep& step) { return step.Bytes(); }, kBytesAhead);
    for (std::int32_t index : entries) {
        const ScopedMessageEntry about(work.archive.FileName(static_cast<std::size_t>(index)));
        // Steps arrive in job order. A throw from TakeStep, including a rethrown worker error, is
        // reported, and returning false leaves the rest of that entry's steps.
        pool.TakeNextJob([&](ExportStep& step) {
            try {
                return TakeStep(step, sink, tally);
            } catch (const std::exception& error) {
                ReportFailure(error, tally);
                return false;
            }
        });
        if (tally.quit)
            return;
        progress.Advance(work.archive.Entries[static_cast<std::size_t>(index)].Size);
    }
}

void PrintSummary(const ConvertOptions& options, const Tally& tally)
{
    // With 12 pictures from 3 entries, 1 kept and none failed, into "out": "converted 12 pictures
    // from 3 entries into out; 1 kept, 0 failed". The kept part appears only when the count is
    // above zero.
    std::string summary = "converted " + std::to_string(tally.pictures) + " pictures from " +
                          std::to_string(tally.entries) + " entries into " + options.outputFolder + "; ";
    if (tally.kept > 0)
        summary += std::to_string(tally.kept) + " kept, ";
    summary += std::to_string(tally.failed) + " failed\n";
    WriteOut(summary);
}

int RunConvert(const ConvertOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AskOnTerminal);
    const std::optional<TXArc> catalogue = ReadCatalogue(options.archivePath);
    // Without a catalogue there is nothing to convert, and the command exits 1.
    if (!catalogue)
        return 1;
    const TXArc& archive = *catalogue;
    std::vector<std::int32_t> pictureEntries;
    for (std::int32_t i = 0; i < archive.Count(); ++i) {
        const std::string_view name = archive.FileName(static_cast<std::size_t>(i));
        if (FormatOfEntry(name).HoldsPictures() && !IsExcluded(options.excluded, name))
            pictureEntries.push_back(i);
    }
    Tally tally;
    PictureSink sink(options, tally);
    {
        Progress progress(static_cast<std::int64_t>(pictureEntries.size()), !options.verbosity.quiet);
        const EntryWork work{
            archive, options.archivePath, {.format = sink.Format(), .mipmaps = options.mipmaps, .allImages = true}};
        const unsigned threads = BatchThreads();
        // Workers are used only when there is more than one thread and more than one entry.
        if (threads > 1 && pictureEntries.size() > 1)
            ConvertOnWorkers(work, pictureEntries, threads, sink, tally, progress);
        else
            ConvertOneByOne(work, pictureEntries, sink, tally, progress);
        // A quit ends with exit 1 and no summary.
        if (tally.quit)
            return 1;
    }
    if (!options.verbosity.quiet)
        PrintSummary(options, tally);
    return tally.failed == 0 ? 0 : 1;
}

}  // namespace

CommandRunner AddConvertCommand(CLI::App& app, const GlobalOptions& global)
{
    // The runner holds the options through the shared pointer. It refers to global by reference,
    // so the GlobalOptions must outlive the runner.
    auto options = std::make_shared<ConvertOptions>();
    auto* command = app.add_subcommand("convert", "Write every .xmg picture and every numbered .tm image as a file");
    AddArchiveOption(*command, options->archivePath);
    AddOutputFolderOption(*command, options->outputFolder);
    AddFormatOption(*command, options->format, "bmp, jpeg or png (default png)");
    command->add_flag("--mipmaps", options->mipmaps, "Draw .tm images with all their mipmap levels");
    auto* overwrite = command->add_flag("--overwrite", options->overwrite, "Replace existing pictures without asking");
    command->add_flag("--skip-existing", options->skipExisting, "Keep existing pictures and go on")
        ->excludes(overwrite);
    AddExcludeOption(*command, options->excluded);
    AddVerbosityOptions(*command, options->verbosity);
    return [options, &global] { return RunConvert(*options, global); };
}

}  // namespace morvek::cli
