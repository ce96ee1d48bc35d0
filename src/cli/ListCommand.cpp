/*
 * Adds the list subcommand. It reads the archive's catalogue, then appends each entry that is not
 * excluded to a text buffer in the chosen form: tab-separated lines, one JSON array, or NUL-ended
 * names. The buffer is written out whenever it reaches 1 MiB, so memory stays bounded however many
 * entries the archive holds.
 */
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "ListText.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "formats/xarc/XArc.h"

namespace morvek::cli {

namespace {

// The flush threshold is 1 MiB. The buffer reserves 4096 bytes beyond it for the entry that is
// appended just past the mark.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

struct ListOptions {
    std::string archivePath;
    std::vector<std::string> excluded;
    bool json = false;
    bool null = false;

    // --json is checked first. -0 is declared to exclude --json, so parsing does not leave both
    // set.
    ListForm Form() const { return json ? ListForm::Json : null ? ListForm::NamesOnly : ListForm::Lines; }
};

int RunList(const ListOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const std::optional<TXArc> archive = ReadCatalogue(options.archivePath);
    if (!archive)
        return 1;

    const ListForm form = options.Form();
    std::string out = ListOpening(form);
    out.reserve(kFlushAt + 4096);
    bool first = true;
    // The loop stops early once writing to standard output has failed, instead of formatting
    // entries that can no longer be written.
    for (std::size_t i = 0; i < archive->Entries.size() && !StandardOutputFailed(); ++i) {
        if (!options.excluded.empty() && IsExcluded(options.excluded, archive->FileName(i)))
            continue;
        // std::exchange passes true for the first entry actually listed and false afterwards. This
        // keeps JSON commas between listed entries even when the entries before them were
        // excluded.
        AppendListEntry(out, form, *archive, i, std::exchange(first, false));
        if (out.size() >= kFlushAt) {
            WriteOut(out);
            out.clear();
        }
    }
    out += ListClosing(form);
    WriteOut(out);
    return 0;
}

}  // namespace

CommandRunner AddListCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<ListOptions>();
    auto* command = app.add_subcommand(
        "list", "One line per entry: index, name, type, size, unknown (tab-separated, control bytes as \\t \\n \\xNN)");
    AddArchiveOption(*command, options->archivePath);
    auto* json = command->add_flag("--json", options->json,
                                   "One JSON array of {index, name (or name_base64), type, size, unknown}");
    command->add_flag("-0,--null", options->null, "Only the names, each followed by a NUL byte")->excludes(json);
    AddExcludeOption(*command, options->excluded);
    return [options, &global] { return RunList(*options, global); };
}

}  // namespace morvek::cli
