#include "EntrySelection.h"

#include <string_view>
#include <unordered_map>

#include "StderrEvents.h"
#include "_MyFunc/MyF.h"

namespace morvek::cli {

namespace {

bool IndexIsInCatalogue(const TXArc& archive, std::int32_t index)
{
    if (InRange(index, 0, archive.Count() - 1))
        return true;
    ReportError("no entry at index " + std::to_string(index) + " (the archive has " + std::to_string(archive.Count()) +
                ")");
    return false;
}

}  // namespace

void AddEntryOptions(CLI::App& command, EntrySelection& selection)
{
    command.add_option("entry", selection.names, "Entry names as listed")->type_name("ENTRY");
    command.add_option("--index", selection.indices, "The entry at catalogue index N (repeatable)")
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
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
        if (IndexIsInCatalogue(archive, index))
            chosen.push_back(index);
        else
            complete = false;
    }
    return chosen;
}

void AddOneEntryOptions(CLI::App& command, OneEntry& entry)
{
    auto* name = command.add_option("entry", entry.name, "The entry's name as listed")->type_name("ENTRY");
    auto* index = command.add_option("--index", entry.index, "The entry at catalogue index N instead of a name")
                      ->type_name("N")
                      ->excludes(name);
    name->excludes(index);
    command.callback([name, index] {
        if (name->count() == 0 && index->count() == 0)
            throw CLI::ValidationError("name exactly one entry: ENTRY or --index N");
    });
}

std::optional<std::int32_t> OneEntry::Resolve(const TXArc& archive) const
{
    if (index)
        return IndexIsInCatalogue(archive, *index) ? index : std::nullopt;
    for (std::int32_t i = 0; i < archive.Count(); ++i)
        if (archive.FileName(static_cast<std::size_t>(i)) == name)
            return i;
    ReportError("no entry named '" + name + "'");
    return std::nullopt;
}

}  // namespace morvek::cli
