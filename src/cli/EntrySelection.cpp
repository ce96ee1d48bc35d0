#include "EntrySelection.h"

#include <string_view>
#include <unordered_map>

#include "StderrEvents.h"
#include "_MyFunc/MyF.h"

namespace morvek::cli {

void AddEntryOptions(CLI::App& command, EntrySelection& selection, bool required)
{
    command.add_option("entry", selection.names, "Entry name as listed");
    command.add_option("--index", selection.indices, "Entry at catalogue index N (repeatable)");
    if (required)
        command.callback([&selection] {
            if (selection.Empty())
                throw CLI::ValidationError("name an entry, or give --index N");
        });
}

std::vector<std::int32_t> EntrySelection::Resolve(const TXArc& archive, bool& complete) const
{
    complete = true;
    std::vector<std::int32_t> chosen;
    if (!names.empty()) {
        std::unordered_map<std::string_view, std::int32_t> byName;
        byName.reserve(archive.Entries.size());
        for (std::int32_t i = archive.Count() - 1; i >= 0; --i)
            byName[archive.FileName(static_cast<std::size_t>(i))] = i;
        for (const std::string& name : names) {
            const auto hit = byName.find(name);
            if (hit == byName.end()) {
                ReportError("no entry named '" + name + "'");
                complete = false;
            } else {
                chosen.push_back(hit->second);
            }
        }
    }
    for (std::int32_t index : indices) {
        if (InRange(index, 0, archive.Count() - 1)) {
            chosen.push_back(index);
        } else {
            ReportError("no entry at index " + std::to_string(index) + " (the archive has " +
                        std::to_string(archive.Count()) + ")");
            complete = false;
        }
    }
    return chosen;
}

std::optional<std::int32_t> EntrySelection::ResolveOne(const TXArc& archive) const
{
    bool complete = false;
    const std::vector<std::int32_t> chosen = Resolve(archive, complete);
    if (!complete)
        return std::nullopt;
    if (chosen.size() != 1) {
        ReportError("name exactly one entry");
        return std::nullopt;
    }
    return chosen.front();
}

}  // namespace morvek::cli
