#pragma once
// An archive (the new side) against another one (the old side) as a list of
// rows shows it: each entry of the archive has a status, and the entries only
// the other archive holds become rows of their own. Row entries are numbered
// on from the archive's own: entry Count() is the first entry only the other
// archive holds, so that every row keeps one index.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveDiff.h"
#include "EntryFilter.h"
#include "formats/xarc/XArc.h"

namespace morvek {

class EntryComparison {
public:
    // In the order of their texts, so that a sort by status sorts by text.
    enum class Status : std::uint8_t { Unchanged, Added, Changed, Removed, Renamed };

    // `ours` and `other` must outlive the comparison.
    EntryComparison(const TXArc& ours, const TXArc& other, const ArchiveDifferences& differences);

    const TXArc& Other() const { return other_; }
    // The archive's entries and those only the other archive holds.
    std::int32_t RowEntryCount() const { return ownCount_ + static_cast<std::int32_t>(removed_.size()); }
    bool IsOwn(std::int32_t entry) const { return entry < ownCount_; }
    // The other archive's entry of a row of an entry only it holds.
    std::int32_t OtherIndex(std::int32_t entry) const { return removed_[static_cast<std::size_t>(entry - ownCount_)]; }
    // The other archive's entry of a changed entry of ours; none for the rest.
    std::optional<std::int32_t> ChangedFrom(std::int32_t entry) const;

    Status StatusOf(std::int32_t entry) const;
    // "changed", "added", "removed", "renamed from 'old name'"; empty when
    // the entry is the same in both.
    std::string StatusText(std::int32_t entry) const;
    // Negative, 0 or positive, as the status texts compare.
    int CompareStatus(std::int32_t a, std::int32_t b) const;

    // The rows to show, one byte per row entry: `ownShown` (the filter's
    // marks of the archive's own entries; empty when all show) with the
    // other archive's entries that the same filter lets through, all but
    // the differences when `differencesOnly`. Empty when every row shows.
    // An entry only the other archive holds lies in a folder by its name.
    std::vector<std::uint8_t> RowsShown(std::vector<std::uint8_t> ownShown, const EntryFilter& filter,
                                        std::string_view folderPath, bool differencesOnly) const;

private:
    const TXArc& other_;
    std::int32_t ownCount_ = 0;
    std::vector<Status> statuses_;        // per entry of ours
    std::vector<std::int32_t> oldIndex_;  // per entry of ours: the paired entry of the other archive, or -1
    std::vector<std::int32_t> removed_;   // the other archive's entries only it holds, in the differences' order
};

}  // namespace morvek
