#include <cstdio>
#include <memory>
#include <optional>

#include "Commands.h"
#include "EntrySelection.h"
#include "StderrEvents.h"
#include "formats/EntryKind.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xmg/Xmg.h"

namespace morvek::cli {

namespace {

struct TextOptions {
    std::string archivePath;
    EntrySelection selection;
    bool chunks = false;
    std::optional<std::int32_t> level;
};

// The text the window shows for the entry, if it shows one.
std::optional<std::string> EntryText(const TextOptions& options, EntryKind kind, ByteView bytes)
{
    switch (kind) {
    case EntryKind::Xmg: {
        TXMGFile xmg;
        ReadXMG(bytes, xmg);
        return XMGHeaderText(xmg);
    }
    case EntryKind::Tm: {
        TTMFile tm;
        ReadTM(bytes, tm);
        return options.chunks ? TMInfoText(tm) : TMHeaderText(tm);
    }
    case EntryKind::Cir: {
        TCirFile cir;
        ReadCirFile(bytes, cir);
        return options.level ? CirSummaryText(cir, *options.level) : CirDisplayText(cir);
    }
    case EntryKind::Other:
        break;
    }
    return std::nullopt;
}

int RunText(const TextOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    EntryKind kind{};
    TMemoryStream bytes;
    if (!ReadOneEntry(options.archivePath, options.selection, {EntryKind::Xmg, EntryKind::Tm, EntryKind::Cir},
                      "an .xmg, .tm or .cir", kind, bytes))
        return 1;
    const std::string text = *EntryText(options, kind, bytes.Remaining());
    const std::string_view shown = ShownText(text);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

CommandRunner AddTextCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<TextOptions>();
    auto* command = app.add_subcommand("text", "Print the text the window shows for an entry (CR LF line ends)");
    AddArchiveOption(*command, options->archivePath);
    AddEntryOptions(*command, options->selection, true);
    command->add_flag("--chunks", options->chunks, "For .tm: list the chunks instead of the header");
    command->add_option("--level", options->level,
                        "For .cir: the bones summary at this level (3 counts only, 1 integers, 2 hexadecimal, 0 floats)");
    return [options, &global] { return RunText(*options, global); };
}

}  // namespace morvek::cli
