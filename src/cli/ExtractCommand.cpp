#include <filesystem>
#include <memory>
#include <numeric>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "Progress.h"
#include "StderrEvents.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

namespace {

struct ExtractOptions {
    std::string archivePath;
    std::string outputFolder;
    bool overwrite = false;
    bool skipExisting = false;
    EntrySelection selection;
};

ConfirmPolicy PolicyFor(const ExtractOptions& options)
{
    if (options.overwrite)
        return ConfirmPolicy::AlwaysYes;
    if (options.skipExisting)
        return ConfirmPolicy::AlwaysNo;
    return ConfirmPolicy::AskOnTerminal;
}

std::vector<std::int32_t> ChosenEntries(const ExtractOptions& options, const TXArc& archive, bool& complete)
{
    if (!options.selection.Empty())
        return options.selection.Resolve(archive, complete);
    complete = true;
    std::vector<std::int32_t> all(archive.Entries.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// Creates the folders the entry's name asks for below the output folder.
void CreateParentFolders(const std::filesystem::path& outputFolder, std::string_view fileName)
{
    const std::filesystem::path parent = std::filesystem::path(EntryRelativePath(fileName)).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(outputFolder / parent);
}

// True when the entry ended up in the output folder as asked.
bool ExtractOne(const ExtractOptions& options, const TXArc& archive, std::int32_t index)
{
    const std::string_view fileName = archive.FileName(static_cast<std::size_t>(index));
    const std::filesystem::path folder(options.outputFolder);
    try {
        if (!IsUnsafeEntryName(fileName)) {
            CreateParentFolders(folder, fileName);
            if (options.skipExisting && FileExists((folder / EntryRelativePath(fileName)).string()))
                return true;
        }
        if (ExtractToFile(index, archive, options.archivePath, options.outputFolder))
            return true;
        if (!IsUnsafeEntryName(fileName))
            ReportError("'" + std::string(fileName) + "' was not written");
    } catch (const std::exception& error) {
        ReportError(ErrorReportText(error));
    }
    return false;
}

int RunExtract(const ExtractOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, PolicyFor(options));
    const Result<TXArc> catalogue = LoadCatalogue(options.archivePath);
    if (!catalogue) {
        ReportError(catalogue.Reason());
        return 1;
    }
    const TXArc& archive = *catalogue;
    std::filesystem::create_directories(options.outputFolder);

    bool allWritten = true;
    const std::vector<std::int32_t> chosen = ChosenEntries(options, archive, allWritten);
    Progress progress(static_cast<std::int64_t>(chosen.size()));
    for (std::int32_t index : chosen) {
        allWritten = ExtractOne(options, archive, index) && allWritten;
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
    command->add_option("-o,--output", options->outputFolder, "Destination folder (created when missing)")->required();
    auto* overwrite = command->add_flag("--overwrite", options->overwrite, "Replace existing files without asking");
    command->add_flag("--skip-existing", options->skipExisting, "Keep existing files and go on")->excludes(overwrite);
    AddEntryOptions(*command, options->selection, false);
    return [options, &global] { return RunExtract(*options, global); };
}

}  // namespace morvek::cli
