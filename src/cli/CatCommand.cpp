/*
 * Adds the "cat" command, which writes the bytes of every entry a selection names to standard
 * output, one after the other in the order the selection resolves them. AddCatCommand binds the
 * archive, entry and exclude arguments to a shared options block and returns a runner. Once
 * parsing is done, the runner calls RunCat, which reads the catalogue, resolves the selection and
 * copies each chosen entry with messages about that entry.
 */
#include <memory>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "_MyFunc/Errors.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

namespace {

struct CatOptions {
    std::string archivePath;
    OneEntry entry;
    std::vector<std::string> excluded;
};

int RunCat(const CatOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const std::optional<TXArc> archive = ReadCatalogue(options.archivePath);
    if (!archive)
        return 1;
    EntrySelection selection = options.entry.AsSelection();
    selection.excluded = options.excluded;
    // Resolve may clear this; the exit status is then 1 even though the entries it did find are
    // still written.
    bool complete = true;
    const std::vector<std::int32_t> chosen = selection.Resolve(*archive, complete);
    StandardOutputStream out;
    try {
        // A pattern's entries one after the other, as unzip -p gives them.
        for (std::int32_t index : chosen) {
            const ScopedMessageEntry about(archive->FileName(static_cast<std::size_t>(index)));
            Notices told;
            const bool copied = ExtractToStream(index, *archive, options.archivePath, out, told);
            Present(told);
            // A failed entry leaves the rest to be copied; it only turns the exit status to 1.
            complete = copied && complete;
        }
    } catch (const EWriteError&) {
        return 1;  // reported once the command is done
    }
    return complete ? 0 : 1;
}

}  // namespace

CommandRunner AddCatCommand(CLI::App& app, const GlobalOptions& global)
{
    // Shared so that the values the parser writes into it outlive this function and reach the
    // runner, which holds it.
    auto options = std::make_shared<CatOptions>();
    auto* command =
        app.add_subcommand("cat", "Write an entry's bytes to stdout (a pattern's entries one after the other)");
    AddArchiveOption(*command, options->archivePath);
    AddOneEntryOptions(*command, options->entry);
    AddExcludeOption(*command, options->excluded);
    // `global` is captured by reference, so it must outlive the runner.
    return [options, &global] { return RunCat(*options, global); };
}

}  // namespace morvek::cli
