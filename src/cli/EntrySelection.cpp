/*
 * Turns the entry arguments of a command into catalogue indices. A name is matched exactly, first
 * as typed and then with "/" changed to "\". A pattern is matched against every whole name. An
 * index is checked against the catalogue's size. EntrySelection::Resolve joins the three kinds,
 * drops repeats and excluded names, and reports each argument that finds nothing.
 * OneEntry::Resolve insists on a single result instead. The option helpers bind these structures
 * to CLI11 options, so the structures must outlive parsing.
 */
#include "EntrySelection.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "StderrEvents.h"
#include "_MyFunc/MyF.h"
#include "browse/NamePattern.h"
#include "formats/EntryFormats.h"

namespace morvek::cli {

namespace {

// Reports an out-of-range index itself, giving the archive's entry count, so callers only test the
// result.
bool IndexIsInCatalogue(const TXArc& archive, std::int32_t index)
{
    if (InRange(index, 0, archive.Count() - 1))
        return true;
    ReportError("no entry at index " + std::to_string(index) + " (the archive has " + std::to_string(archive.Count()) +
                ")");
    return false;
}

// Every matching index, in catalogue order. An empty result means no match, and the callers report
// it.
std::vector<std::int32_t> PatternMatches(const TXArc& archive, std::string_view pattern)
{
    std::vector<std::int32_t> matches;
    for (std::int32_t i = 0; i < archive.Count(); ++i)
        if (MatchesWholeName(pattern, archive.FileName(static_cast<std::size_t>(i))))
            matches.push_back(i);
    return matches;
}

// Changes each "/" to the stored "\". For example, "maps/a.tm" becomes "maps\a.tm".
std::string StoredSpelling(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// Entries by their exact names: the first of several with one name.
class NameIndex {
public:
    // Filled from the last entry to the first, so a duplicated name ends up mapped to its lowest
    // index. With a name at 2 and at 5, 5 is stored first and then overwritten by 2. The keys are
    // string_views into the archive's names, so the index must not outlive the archive.
    explicit NameIndex(const TXArc& archive)
    {
        byName_.reserve(archive.Entries.size());
        for (std::int32_t i = archive.Count() - 1; i >= 0; --i)
            byName_[archive.FileName(static_cast<std::size_t>(i))] = i;
    }
    // The name as given, else with "/" read as "\".
    std::optional<std::int32_t> Find(const std::string& name) const
    {
        // The spelling as typed is tried before the converted one, so an exact stored name wins.
        for (const std::string& spelling : {name, StoredSpelling(name)}) {
            const auto hit = byName_.find(spelling);
            if (hit != byName_.end())
                return hit->second;
        }
        return std::nullopt;
    }

private:
    std::unordered_map<std::string_view, std::int32_t> byName_;
};

void ReportNoMatch(const std::string& pattern)
{
    ReportError("no entry matches '" + pattern + "'");
}

}  // namespace

bool IsExcluded(const std::vector<std::string>& excluded, std::string_view name)
{
    return std::any_of(excluded.begin(), excluded.end(),
                       [name](const std::string& pattern) { return MatchesWholeName(pattern, name); });
}

void AddExcludeOption(CLI::App& command, std::vector<std::string>& excluded)
{
    // With TakeAll, every --exclude given is kept, not only the last.
    command
        .add_option("--exclude", excluded,
                    "Leave out the entries PATTERN matches (* and ?, any letter case); may be given again")
        ->type_name("PATTERN")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void AddEntryOptions(CLI::App& command, EntrySelection& selection)
{
    command.add_option("entry", selection.names, "Entry names as listed, or patterns with * and ?")->type_name("ENTRY");
    command.add_option("--index", selection.indices, "The entry at catalogue index N (repeatable)")
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    AddExcludeOption(command, selection.excluded);
}

// With no names and no indices every entry is chosen. --exclude alone does not count as naming
// entries, so it filters the whole catalogue.
std::vector<std::int32_t> EntrySelection::Resolve(const TXArc& archive, bool& complete) const
{
    complete = true;
    std::vector<std::int32_t> chosen;
    if (Empty()) {
        chosen.resize(archive.Entries.size());
        std::iota(chosen.begin(), chosen.end(), 0);
    }
    if (!names.empty()) {
        const NameIndex byName(archive);
        for (const std::string& name : names) {
            if (IsNamePattern(name)) {
                const std::vector<std::int32_t> matches = PatternMatches(archive, name);
                if (matches.empty())
                    ReportNoMatch(name);
                // A pattern that matches nothing marks the result incomplete. The other arguments
                // are still resolved.
                complete = complete && !matches.empty();
                chosen.insert(chosen.end(), matches.begin(), matches.end());
            } else if (const std::optional<std::int32_t> index = byName.Find(name)) {
                chosen.push_back(*index);
            } else {
                ReportError("no entry named '" + name + "'");
                complete = false;
            }
        }
    }
    for (std::int32_t index : indices) {
        if (IndexIsInCatalogue(archive, index))
            chosen.push_back(index);
        else
            complete = false;
    }
    // One flag per catalogue entry. exchange returns the old flag, so only the first occurrence of
    // an index stays. If entry 0 is named as "a.tm" and again by --index 0, it is kept at the
    // first position and the second is dropped. Every index is flagged before the exclude test
    // runs.
    std::vector<std::uint8_t> taken(archive.Entries.size(), 0);
    std::erase_if(chosen, [&](std::int32_t index) {
        const auto at = static_cast<std::size_t>(index);
        return std::exchange(taken[at], 1) != 0 || IsExcluded(excluded, archive.FileName(at));
    });
    return chosen;
}

bool IsLooseEntryFile(const std::string& path)
{
    return KindOfEntry(path) != EntryKind::Other;
}

void AddOneEntryOptions(CLI::App& command, OneEntry& entry, const std::string* looseFile)
{
    auto* name = command.add_option("entry", entry.name, "The entry's name as listed, or a pattern with * and ?")
                     ->type_name("ENTRY");
    auto* index = command.add_option("--index", entry.index, "The entry at catalogue index N instead of a name")
                      ->type_name("N")
                      ->excludes(name);
    name->excludes(index);
    command.callback([name, index, looseFile] {
        // Exactly one of ENTRY and --index is required, unless the ARCHIVE argument is itself a
        // loose entry file.
        if (name->count() == 0 && index->count() == 0 && !(looseFile && IsLooseEntryFile(*looseFile)))
            throw CLI::ValidationError("name exactly one entry: ENTRY or --index N");
    });
}

std::optional<std::int32_t> OneEntry::Resolve(const TXArc& archive) const
{
    // A given index is only range-checked. The name is not consulted.
    if (index)
        return IndexIsInCatalogue(archive, *index) ? index : std::nullopt;
    if (IsNamePattern(name)) {
        const std::vector<std::int32_t> matches = PatternMatches(archive, name);
        // A pattern must match exactly one entry. Zero or several matches are reported with
        // different messages.
        if (matches.size() == 1)
            return matches.front();
        if (matches.empty())
            ReportNoMatch(name);
        else
            ReportError("'" + name + "' matches " + std::to_string(matches.size()) + " entries; name one of them");
        return std::nullopt;
    }
    // One name: a walk over the catalogue costs less than an index of it.
    const std::string stored = StoredSpelling(name);
    // The whole catalogue is scanned for the typed spelling before the converted one, and the
    // lowest index wins, matching NameIndex.
    for (const std::string& spelling : {name, stored})
        for (std::int32_t i = 0; i < archive.Count(); ++i)
            if (archive.FileName(static_cast<std::size_t>(i)) == spelling)
                return i;
    ReportError("no entry named '" + name + "'");
    return std::nullopt;
}

EntrySelection OneEntry::AsSelection() const
{
    EntrySelection selection;
    if (index)
        selection.indices.push_back(*index);
    else
        selection.names.push_back(name);
    return selection;
}

}  // namespace morvek::cli
