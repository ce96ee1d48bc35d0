#pragma once
// The entry list's rows as a view over the catalogue: no item per row, so a
// million entries cost nothing until sorted and one index each after. Each
// row carries its entry index; sorting reorders the rows, never the
// catalogue. The rows shown can be narrowed to a subset of the entries (a
// filter, a folder) that keeps the sorted order. While the archive is
// compared with another, a "Status" column follows the four, and the entries
// only the other archive holds are rows too, greyed (see EntryComparison).

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xarc/XArc.h"

namespace morvek {
class EntryComparison;
}

namespace morvek::app {

class CatalogueModel final : public QAbstractTableModel {
public:
    // The catalogue's own columns; ColumnCount of them. Status follows while
    // comparing and is none of theirs: their stored widths stay four.
    enum Column { FileName, Type, Size, Unknown, ColumnCount, Status = ColumnCount };

    explicit CatalogueModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows `archive` (which must outlive the rows) in catalogue order.
    void Fill(const TXArc* archive);
    // The catalogue shown goes, and the next Fill shows the one that takes
    // its place: no rows until then, and the views see the two as one reset
    // (a view keeps what it laid out for the rows the two have in common).
    void LetGoUntilFilled();
    // By the column, with the list's comparison: "Size" as a number, the
    // other columns by text; ascending unless descending is set. Rows that
    // compare equal keep their order.
    void SortBy(int column);
    void SetDescending(bool descending) { descending_ = descending; }
    bool Descending() const { return descending_; }
    // The column of the last sort of this list; none while in catalogue order.
    std::optional<int> SortedColumn() const { return sortedColumn_; }

    // Shows only the entries marked 1 (one byte per entry), in the current
    // order; an empty list shows every entry. Selected rows that stay keep
    // their selection.
    void ShowOnly(std::vector<std::uint8_t> shown);
    bool ShowsEveryEntry() const { return shown_.empty(); }
    int EntryCount() const { return entryCount_; }

    // What a drag of the rows carries; made by the drag-out.
    void SetDragData(std::function<QMimeData*(std::vector<std::int32_t>)> makeData)
    {
        makeDragData_ = std::move(makeData);
    }

    // Entries marked Changed (one ArchiveEditing::Mark per entry) show in
    // italics, those marked Deleted struck through: not saved yet. Filling
    // the list clears the marks.
    void MarkChanged(std::vector<std::uint8_t> changed);
    // Compares the rows with another archive (`comparison` must outlive it),
    // or ends the comparison (nullptr): the Status column and the other
    // archive's rows come or go, selected rows stay selected. Filling the
    // list ends it too.
    void Compare(const EntryComparison* comparison);
    const EntryComparison* Comparison() const { return comparison_; }
    // Whether a row entry is one of the archive's own (not one only the
    // other archive of a comparison holds).
    bool IsOwnEntry(std::int32_t entry) const { return archive_ && entry < archive_->Count(); }
    std::string_view NameOfEntry(std::int32_t entry) const;

    // Lets the name of `entry` be edited in place once; the new name goes to
    // `rename` after the editor has closed.
    void AllowRename(std::int32_t entry, std::function<void(std::int32_t, std::string)> rename);

    std::int32_t EntryOfRow(int row) const
    {
        const auto at = static_cast<std::size_t>(row);
        return !shown_.empty() ? rows_[at] : InCatalogueOrder() ? row : order_[at];
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // The list's comparison of two entries by the column: negative, 0 or
    // positive.
    int CompareEntries(int column, std::int32_t a, std::int32_t b) const;

private:
    static QVariant ColumnAlignment(int column);
    const TXArcFileHeader& HeaderOfEntry(std::int32_t entry) const;
    QVariant DisplayText(int column, std::int32_t entry) const;
    // The rows of the entries only the other archive holds, after the rest
    // (in their sorted place when sorted), or without them.
    void AddOtherRows();
    void SortOrder(int column);
    void DropOtherRows();
    // Changes the rows shown; the selection and current row follow their
    // entries.
    void Rearrange(const std::function<void()>& change);
    void TakeShownRows();
    void ForgetCatalogue();

    // Until the first sort the order is the entries' own, and a million
    // rows cost no index at all.
    bool InCatalogueOrder() const { return order_.empty(); }
    int RowCount() const { return shown_.empty() ? entryCount_ : static_cast<int>(rows_.size()); }
    template <class Visit> void ForEachInOrder(Visit visit) const;

    const TXArc* archive_ = nullptr;
    const EntryComparison* comparison_ = nullptr;
    int entryCount_ = 0;               // the archive's entries and the other archive's rows
    std::vector<std::int32_t> order_;  // every entry, in the current order; empty for catalogue order
    std::vector<std::int32_t> rows_;   // the entries shown, in order, while some are not
    std::vector<std::uint8_t> shown_;  // per entry; empty when all are shown
    bool descending_ = false;
    std::optional<int> sortedColumn_;
    std::function<QMimeData*(std::vector<std::int32_t>)> makeDragData_;
    std::vector<std::uint8_t> changed_;  // per entry; empty when nothing changed
    std::int32_t renamable_ = -1;
    bool awaitingFill_ = false;  // between LetGoUntilFilled and Fill: a reset is under way
    std::function<void(std::int32_t, std::string)> rename_;
};

}  // namespace morvek::app
