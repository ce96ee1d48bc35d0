#include <cstdio>
#include <string>

#include "ArchiveInput.h"
#include "Commands.h"
#include "StderrEvents.h"
#include "formats/xarc/XArc.h"

namespace morvek::cli {

namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

int RunList(const std::string& archivePath, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const Result<TXArc> catalogue = LoadCatalogue(archivePath);
    if (!catalogue) {
        ReportError(catalogue.Reason());
        return 1;
    }
    const TXArc& archive = *catalogue;

    std::string out;
    out.reserve(kFlushAt + 4096);
    for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
        const std::string_view name = archive.FileName(i);
        out += std::to_string(i);
        out += '\t';
        out += name;
        out += '\t';
        out += EntryType(name);
        out += '\t';
        out += std::to_string(archive.Entries[i].Size);
        out += '\t';
        out += std::to_string(archive.Entries[i].Unknown);
        out += '\n';
        if (out.size() >= kFlushAt) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

CommandRunner AddListCommand(CLI::App& app, const GlobalOptions& global)
{
    auto* command = app.add_subcommand("list", "One line per entry: index, name, type, size, unknown (tab-separated)");
    auto archivePath = std::make_shared<std::string>();
    AddArchiveOption(*command, *archivePath);
    return [archivePath, &global] { return RunList(*archivePath, global); };
}

}  // namespace morvek::cli
