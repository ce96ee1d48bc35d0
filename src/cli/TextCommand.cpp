#include <cstdio>
#include <memory>
#include <optional>

#include "Commands.h"
#include "EntrySelection.h"
#include "StderrEvents.h"
#include "_MyFunc/TextCompare.h"
#include "formats/cir/CirText.h"

namespace morvek::cli {

namespace {

struct TextOptions {
    std::string archivePath;
    EntrySelection selection;
    std::optional<std::int32_t> level;
};

std::optional<std::string> CirText(const TextOptions& options, ByteView bytes)
{
    TCirFile cir;
    ReadCirFile(bytes, cir);
    return options.level ? CirSummaryText(cir, *options.level) : CirDisplayText(cir);
}

int RunText(const TextOptions& options, const GlobalOptions& global)
{
    StderrEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    ScopedUserEvents scope(events);
    const TXArc archive = LoadArchive(options.archivePath);
    const std::optional<std::int32_t> index = options.selection.ResolveOne(archive);
    if (!index)
        return 1;
    TMemoryStream bytes;
    if (!ReadEntry(archive, options.archivePath, *index, bytes))
        return 1;

    const std::string_view type = EntryType(archive.FileName(static_cast<std::size_t>(*index)));
    std::optional<std::string> text;
    if (SameText(type, ".cir"))
        text = CirText(options, bytes.Remaining());
    if (!text) {
        ReportError("'" + std::string(archive.FileName(static_cast<std::size_t>(*index))) +
                    "' is not an entry with a text (.cir)");
        return 1;
    }
    std::fwrite(text->data(), 1, text->size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

CommandRunner AddTextCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<TextOptions>();
    auto* command = app.add_subcommand("text", "Print the text the window shows for an entry (CR LF line ends)");
    command->add_option("archive", options->archivePath, "The .xarc archive")->required();
    AddEntryOptions(*command, options->selection, true);
    command->add_option("--level", options->level, "For .cir: the bones summary at this detail level (3 counts only, "
                                                   "1 integers, 2 hexadecimal, 0 floats)");
    return [options, &global] { return RunText(*options, global); };
}

}  // namespace morvek::cli
