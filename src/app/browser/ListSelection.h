#pragma once
// The entry list's selection as catalogue entries. The current row is the
// first selected row in display order; each row carries its entry.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QTableView;

namespace morvek::app {

class CatalogueModel;
class OpenedArchive;

// The archive's entries of the selected rows, in the list's display order
// (the rows of the other archive of a comparison are none of them).
std::vector<std::int32_t> SelectedEntriesInDisplayOrder(const QTableView& list, const CatalogueModel& model);

class ListSelection {
public:
    ListSelection(const QTableView& list, const CatalogueModel& model, const OpenedArchive& archive)
        : list_(list),
          model_(model),
          archive_(archive)
    {}

    // -1 when no row is selected.
    int CurrentRow() const;
    bool RowInList(int row) const;
    // The entry a listed row shows; none (after a beep) when the row's entry
    // lies outside the catalogue, and none for a row of the other archive of
    // a comparison.
    std::optional<std::int32_t> EntryOfListedRow(int row) const;
    // The current row's entry; none when no listed row is selected.
    std::optional<std::int32_t> SelectedEntry() const;
    std::vector<std::int32_t> EntriesInDisplayOrder() const;
    // The first row showing an entry of this name.
    std::optional<int> RowNamed(std::string_view name) const;

private:
    const QTableView& list_;
    const CatalogueModel& model_;
    const OpenedArchive& archive_;
};

}  // namespace morvek::app
