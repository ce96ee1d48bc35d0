/*
 * Turns the entry list's selected rows into catalogue entries of the opened archive. Rows come
 * from the view's selection model, and the catalogue model maps each to an entry. The model also
 * tells whether an entry belongs to this archive or to the other side of a comparison, and only
 * this archive's entries are returned. Nothing is cached: each query walks the current selection
 * or the model's rows again.
 */
#include "ListSelection.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

#include "CatalogueModel.h"
#include "_MyFunc/MyF.h"
#include "_MyFunc/UserEvents.h"
#include "document/OpenedArchive.h"

namespace morvek::app {

int ListSelection::CurrentRow() const
{
    // Takes the lowest top of all selection ranges. With ranges over rows 5-7 and 2-3 this gives
    // 2; an empty selection leaves -1.
    int first = -1;
    for (const QItemSelectionRange& range : list_.selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

bool ListSelection::RowInList(int row) const
{
    return InRange(row, 0, model_.rowCount() - 1);
}

std::optional<std::int32_t> ListSelection::EntryOfListedRow(int row) const
{
    const std::int32_t entry = model_.EntryOfRow(row);
    if (InRange(entry, 0, archive_.Catalogue().Count() - 1))
        return entry;
    // A row of the other archive of a comparison is no entry of this one.
    if (!model_.IsOwnEntry(entry))
        return std::nullopt;
    // This row belongs to this archive, but its entry lies outside the catalogue, so the user
    // hears a beep.
    Beep();
    return std::nullopt;
}

std::optional<std::int32_t> ListSelection::SelectedEntry() const
{
    const int row = CurrentRow();
    if (!RowInList(row))
        return std::nullopt;
    return EntryOfListedRow(row);
}

std::vector<std::int32_t> SelectedEntriesInDisplayOrder(const QTableView& list, const CatalogueModel& model)
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : list.selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    // Ranges come in the order they were selected, so sorting the rows gives the order the list
    // shows them in.
    std::sort(rows.begin(), rows.end());
    std::vector<std::int32_t> entries;
    entries.reserve(rows.size());
    for (int row : rows)
        if (model.IsOwnEntry(model.EntryOfRow(row)))
            entries.push_back(model.EntryOfRow(row));
    return entries;
}

std::vector<std::int32_t> ListSelection::EntriesInDisplayOrder() const
{
    return SelectedEntriesInDisplayOrder(list_, model_);
}

std::optional<int> ListSelection::RowNamed(std::string_view name) const
{
    // Scans every row in turn. Rows of the other archive are skipped before their name is looked
    // up in this catalogue.
    for (int row = 0; row < model_.rowCount(); ++row)
        if (model_.IsOwnEntry(model_.EntryOfRow(row)) &&
            archive_.Catalogue().FileName(static_cast<std::size_t>(model_.EntryOfRow(row))) == name)
            return row;
    return std::nullopt;
}

}  // namespace morvek::app
