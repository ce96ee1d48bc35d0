/*
 * The text command reads one .xmg, .tm or .cir entry, from an archive or as a loose file, and
 * decodes it without drawing. It writes the entry's description to standard output with control
 * bytes escaped. A CIR's text is left empty by the decode and is instead streamed in pages through
 * a CirTextSource; other kinds print the decoded text in one write. AddTextCommand binds the
 * options into a shared TextOptions and returns a runner, and RunText reads those options only
 * after parsing has filled them.
 */
#include <memory>
#include <optional>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "TerminalText.h"
#include "formats/DecodeEntry.h"
#include "formats/cir/CirText.h"

namespace morvek::cli {

namespace {

struct TextOptions {
    std::string archivePath;
    OneEntry entry;
    bool chunks = false;
    std::optional<std::int32_t> level;
};

// Prints the text a page at a time, up to its first zero byte.
void PrintLazily(CirTextSource&& source)
{
    // Each page asks the source for this many lines, so a large CIR's text need not be built whole
    // before any of it is written.
    constexpr std::size_t kLinesAtOnce = 4096;
    // Once a write to standard output has failed, no further pages are produced.
    while (!source.AtEnd() && !StandardOutputFailed()) {
        const std::string page = source.Next(kLinesAtOnce);
        const std::string_view shown = ShownText(page);
        WriteOut(EscapeControlBytesInLines(shown));
        // ShownText cut the page short, so a zero byte was reached and nothing after it is shown,
        // as with the decoded texts of the other kinds.
        if (shown.size() < page.size())
            break;
    }
}

int RunText(const TextOptions& options, const GlobalOptions& global)
{
    // Any confirmation asked while this object lives is answered no.
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    EntryKind kind{};
    TMemoryStream bytes;
    if (!ReadOneEntry(options.archivePath, options.entry, {EntryKind::Xmg, EntryKind::Tm, EntryKind::Cir},
                      "an .xmg, .tm or .cir", kind, bytes))
        return 1;
    // No picture is drawn, and textLater makes a CIR's describe return empty, so its text comes
    // only from the page-by-page source below.
    DecodeRequest request;
    request.drawPicture = false;
    request.chunkList = options.chunks;
    request.boneLevel = options.level;
    request.textLater = true;
    const DecodedEntry decoded = DecodeEntry(kind, bytes.Remaining(), request);
    // The decode's notices are presented before any of the text is written.
    Present(decoded.notices);
    if (const TCirFile* cir = std::get_if<TCirFile>(&decoded.parsed))
        PrintLazily(CirTextSource(*cir, options.level));
    else
        WriteOut(EscapeControlBytesInLines(ShownText(decoded.text)));
    return 0;
}

}  // namespace

CommandRunner AddTextCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<TextOptions>();
    auto* command = app.add_subcommand(
        "text", "Print the text the window shows for an entry or a loose .xmg, .tm or .cir file (CR LF line ends)");
    AddArchiveOption(*command, options->archivePath);
    AddOneEntryOptions(*command, options->entry, &options->archivePath);
    command->add_flag("--chunks", options->chunks, "For .tm: list the chunks instead of the header");
    command->add_option(
        "--level", options->level,
        "For .cir: the bones summary at this level (3 counts only, 1 integers, 2 hexadecimal, 0 floats)");
    // The lambda shares ownership of the options so they outlive this function, but it holds
    // `global` by reference, so the caller's GlobalOptions must outlive the runner.
    return [options, &global] { return RunText(*options, global); };
}

}  // namespace morvek::cli
