/*
 * Carries out the extract subcommand. The catalogue is loaded, the selection is resolved to
 * indices, and each chosen entry is written below the output folder by one EntryExtractor. Each
 * outcome is reported and progress is advanced. The replace policy comes from --overwrite and
 * --skip-existing, and is Ask when neither is given. The exit status is 1 when any selected entry
 * was not found or not written, or when the user cancels.
 */
#include <filesystem>
#include <memory>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "Progress.h"
#include "StderrEvents.h"
#include "Verbosity.h"
#include "_MyFunc/Errors.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

namespace {

struct ExtractOptions {
    std::string archivePath;
    std::string outputFolder;
    bool overwrite = false;
    bool skipExisting = false;
    EntrySelection selection;
    Verbosity verbosity;
};

// The two flags exclude each other at parse time, so at most one of them applies here.
ReplacePolicy PolicyFor(const ExtractOptions& options)
{
    if (options.overwrite)
        return ReplacePolicy::ReplaceAll;
    if (options.skipExisting)
        return ReplacePolicy::SkipAll;
    return ReplacePolicy::Ask;
}

// True when the entry ended up in the output folder as asked (or was kept
// as the user chose).
bool ReportOutcome(const ExtractResult& result, const std::string& path, const ExtractOptions& options, bool canAsk)
{
    switch (result.outcome) {
    case ExtractOutcome::Written:
        ListWrittenFile(options.verbosity, path);
        return true;
    case ExtractOutcome::Declined:
        if (canAsk)
            return true;
        ReportError(KeptWithoutAskingText(path));
        return false;
    case ExtractOutcome::Failed:
        ReportError(ErrorReportText(result.reason));
        return false;
    case ExtractOutcome::Refused:
    case ExtractOutcome::Cancelled:
        return false;
    }
    return false;
}

int RunExtract(const ExtractOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AskOnTerminal);
    LoadedCatalogue loaded = LoadCatalogue(options.archivePath);
    Present(loaded.notices);
    const Result<TXArc>& catalogue = loaded.catalogue;
    if (!catalogue) {
        ReportError(catalogue.Reason());
        return 1;
    }
    const TXArc& archive = *catalogue;
    // The folder is created before entries are resolved, so it exists even when nothing is
    // extracted. This overload throws filesystem_error on failure.
    std::filesystem::create_directories(options.outputFolder);

    bool allWritten = true;
    // `allWritten` starts as Resolve's completeness flag, so an unknown name gives exit status 1
    // even when every found entry is written.
    const std::vector<std::int32_t> chosen = options.selection.Resolve(archive, allWritten);
    EntryExtractor extractor(archive, options.archivePath, options.outputFolder,
                             {true, PolicyFor(options), AskInstalledSink()});
    // Asking is possible when the policy never asks or when a terminal can answer.
    const bool canAsk = PolicyFor(options) != ReplacePolicy::Ask || CanAskOnTerminal();
    Progress progress(static_cast<std::int64_t>(chosen.size()), !options.verbosity.quiet);
    for (std::int32_t index : chosen) {
        const std::string_view fileName = archive.FileName(static_cast<std::size_t>(index));
        const ScopedMessageEntry about(fileName);
        const ExtractResult result = extractor.Extract(index);
        Present(result.notices);
        const std::string path = (std::filesystem::path(options.outputFolder) / EntryRelativePath(fileName)).string();
        // The outcome is evaluated first, so every entry is still reported after an earlier
        // failure.
        allWritten = ReportOutcome(result, path, options, canAsk) && allWritten;
        // Cancelling stops at once. The remaining entries are left unextracted.
        if (extractor.Cancelled())
            return 1;
        progress.Advance(archive.Entries[static_cast<std::size_t>(index)].Size);
    }
    return allWritten ? 0 : 1;
}

}  // namespace

CommandRunner AddExtractCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<ExtractOptions>();
    auto* command = app.add_subcommand("extract", "Write entries as files below a folder (all entries unless named)");
    AddArchiveOption(*command, options->archivePath);
    AddOutputFolderOption(*command, options->outputFolder);
    auto* overwrite = command->add_flag("--overwrite", options->overwrite, "Replace existing files without asking");
    command->add_flag("--skip-existing", options->skipExisting, "Keep existing files and go on")->excludes(overwrite);
    AddEntryOptions(*command, options->selection);
    AddVerbosityOptions(*command, options->verbosity);
    return [options, &global] { return RunExtract(*options, global); };
}

}  // namespace morvek::cli
