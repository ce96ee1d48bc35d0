/*
 * Turns the differences of two archives into per-row data for a list of the new archive. The
 * constructor gives each own entry a status and its paired old index, and lists the removed old
 * entries, which become rows numbered on from the own count. The status methods then answer per
 * row, and RowsShown runs each removed row through the same name pattern and folder test that the
 * filter applied to the own entries.
 */
#include "EntryComparison.h"

#include "NamePattern.h"
#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

// Whether the filter lets an entry only the other archive holds through; its
// folder is read from its name, as the folder pane names folders.
bool OtherEntryShown(std::string_view name, const NamePattern& pattern, const EntryFilter& filter,
                     std::string_view folderPath)
{
    if (!pattern.MatchesEverything() && !pattern.Matches(name))
        return false;
    const std::string key = PairingKey(name);
    std::string_view rest = key;
    if (!folderPath.empty()) {
        // The test works on the pairing key: in folder "gfx", "gfx/ui/a.png" leaves "ui\a.png",
        // which directOnly turns down, and "gfxx\a" fails because the byte after the folder must
        // be '\'.
        if (rest.size() <= folderPath.size() || !rest.starts_with(folderPath) || rest[folderPath.size()] != '\\')
            return false;
        rest.remove_prefix(folderPath.size() + 1);
    }
    return !filter.directOnly || rest.find('\\') == std::string_view::npos;
}

}  // namespace

EntryComparison::EntryComparison(const TXArc& ours, const TXArc& other, const ArchiveDifferences& differences)
    : other_(other),
      ownCount_(ours.Count()),
      statuses_(static_cast<std::size_t>(ours.Count()), Status::Unchanged),
      oldIndex_(static_cast<std::size_t>(ours.Count()), -1)
{
    for (const EntryDifference& difference : differences.differences) {
        // Removed entries get no own index and are queued as extra rows; added ones have no old
        // entry, so their oldIndex_ stays -1; only changed and renamed ones record theirs.
        switch (difference.status) {
        case DiffStatus::Removed:
            removed_.push_back(difference.oldIndex);
            continue;
        case DiffStatus::Added:
            statuses_[static_cast<std::size_t>(difference.newIndex)] = Status::Added;
            continue;
        case DiffStatus::Changed:
            statuses_[static_cast<std::size_t>(difference.newIndex)] = Status::Changed;
            break;
        case DiffStatus::Renamed:
            statuses_[static_cast<std::size_t>(difference.newIndex)] = Status::Renamed;
            break;
        }
        oldIndex_[static_cast<std::size_t>(difference.newIndex)] = difference.oldIndex;
    }
}

std::optional<std::int32_t> EntryComparison::ChangedFrom(std::int32_t entry) const
{
    // Renamed entries also have an old index but get none here.
    if (!IsOwn(entry) || StatusOf(entry) != Status::Changed)
        return std::nullopt;
    return oldIndex_[static_cast<std::size_t>(entry)];
}

EntryComparison::Status EntryComparison::StatusOf(std::int32_t entry) const
{
    // Any row at or past the own count is an entry that only the old archive holds.
    return IsOwn(entry) ? statuses_[static_cast<std::size_t>(entry)] : Status::Removed;
}

std::string EntryComparison::StatusText(std::int32_t entry) const
{
    switch (StatusOf(entry)) {
    case Status::Unchanged:
        return {};
    case Status::Added:
        return "added";
    case Status::Changed:
        return "changed";
    case Status::Removed:
        return "removed";
    case Status::Renamed:
        break;
    }
    return "renamed from '" +
           std::string(other_.FileName(static_cast<std::size_t>(oldIndex_[static_cast<std::size_t>(entry)]))) + "'";
}

int EntryComparison::CompareStatus(std::int32_t a, std::int32_t b) const
{
    const Status first = StatusOf(a), second = StatusOf(b);
    if (first != second)
        return first < second ? -1 : 1;
    // The enum's order is the texts' order ("" < "added" < "changed" < "removed" < "renamed…"), so
    // only two renamed rows need their old names compared.
    if (first != Status::Renamed)
        return 0;
    return CompareText(other_.FileName(static_cast<std::size_t>(oldIndex_[static_cast<std::size_t>(a)])),
                       other_.FileName(static_cast<std::size_t>(oldIndex_[static_cast<std::size_t>(b)])));
}

std::vector<std::uint8_t> EntryComparison::RowsShown(std::vector<std::uint8_t> ownShown, const EntryFilter& filter,
                                                     std::string_view folderPath, bool differencesOnly) const
{
    if (filter.ShowsEveryEntry() && !differencesOnly)
        return {};
    std::vector<std::uint8_t> shown = std::move(ownShown);
    if (shown.empty())
        shown.assign(static_cast<std::size_t>(ownCount_), 1);
    // Unchanged own entries are dropped; removed rows are differences, so this never drops them.
    if (differencesOnly)
        for (std::size_t entry = 0; entry < shown.size(); ++entry)
            shown[entry] &= static_cast<std::uint8_t>(statuses_[entry] != Status::Unchanged);
    shown.reserve(static_cast<std::size_t>(RowEntryCount()));
    const NamePattern pattern(filter.pattern);
    // Removed rows follow in removed_ order, the order OtherIndex reads.
    for (const std::int32_t old : removed_)
        shown.push_back(OtherEntryShown(other_.FileName(static_cast<std::size_t>(old)), pattern, filter, folderPath));
    return shown;
}

}  // namespace morvek
