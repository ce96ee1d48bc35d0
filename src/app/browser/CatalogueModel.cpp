/*
 * Serves the entry list's rows without an item per row, through three layers: an optional sort
 * order over every entry, an optional one-byte-per-entry shown mask, and the rows list taken from
 * both. EntryOfRow is the one way from a view row to an entry. Entries at or past the archive's
 * own count belong to the other archive of a comparison and are read through EntryComparison.
 * Every change of order or filter runs inside Rearrange, which rebuilds the rows and moves
 * persistent indexes (selection, current row) to the same entries. Fill, or LetGoUntilFilled then
 * Fill, resets all state but the sort direction.
 */
#include "CatalogueModel.h"

#include <QApplication>
#include <QFont>
#include <QMimeData>
#include <QStyle>

#include <algorithm>
#include <numeric>
#include <utility>

#include "_MyFunc/TextCompare.h"
#include "browse/EntryComparison.h"
#include "document/ArchiveEditing.h"
#include "formats/xarc/EntryNames.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

void CatalogueModel::Fill(const TXArc* archive)
{
    // If LetGoUntilFilled already began the reset, this call only ends it, so the views see one
    // begin/end pair; otherwise Fill opens its own.
    if (!std::exchange(awaitingFill_, false))
        beginResetModel();
    ForgetCatalogue();
    archive_ = archive;
    // The count is the archive's own alone: ForgetCatalogue has just ended any comparison.
    entryCount_ = archive ? archive->Count() : 0;
    endResetModel();
}

void CatalogueModel::LetGoUntilFilled()
{
    // A second call while awaiting the fill does nothing, because beginResetModel must not be
    // called again before endResetModel.
    if (std::exchange(awaitingFill_, true))
        return;
    beginResetModel();
    ForgetCatalogue();
}

// Clears sort, filter, marks, comparison and rename permission together; shrink_to_fit gives back
// the memory a sorted million-entry order held. With shown_ emptied, TakeShownRows empties rows_
// too.
void CatalogueModel::ForgetCatalogue()
{
    archive_ = nullptr;
    comparison_ = nullptr;
    entryCount_ = 0;
    order_.clear();
    order_.shrink_to_fit();
    shown_.clear();
    sortedColumn_.reset();
    changed_.clear();
    renamable_ = -1;
    TakeShownRows();
}

void CatalogueModel::MarkChanged(std::vector<std::uint8_t> changed)
{
    changed_ = std::move(changed);
    // The whole table is signalled for the font role; with no rows there is no valid index to
    // name, so no signal.
    if (RowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::FontRole});
}

void CatalogueModel::Compare(const EntryComparison* comparison)
{
    // Asking for the comparison already shown, or comparing with no archive filled, changes
    // nothing.
    if (comparison == comparison_ || !archive_)
        return;
    if (comparison_) {
        // The other archive's rows leave while the Status column still exists, then the column
        // goes; when adding, the column comes first and the rows after. A list sorted by Status
        // keeps that order but is no longer reported as sorted.
        Rearrange([&] { DropOtherRows(); });
        beginRemoveColumns(QModelIndex(), Status, Status);
        comparison_ = nullptr;
        endRemoveColumns();
        if (sortedColumn_ == Status)
            sortedColumn_.reset();
    }
    if (!comparison)
        return;
    beginInsertColumns(QModelIndex(), Status, Status);
    comparison_ = comparison;
    endInsertColumns();
    Rearrange([&] { AddOtherRows(); });
}

void CatalogueModel::AddOtherRows()
{
    // New entries are numbered own..entryCount_-1: with 100 own entries and a RowEntryCount of
    // 120, a sorted order gets 100..119 appended and then sorts them into place.
    const std::int32_t own = archive_->Count();
    entryCount_ = comparison_->RowEntryCount();
    if (!InCatalogueOrder()) {
        order_.resize(static_cast<std::size_t>(entryCount_));
        std::iota(order_.begin() + own, order_.end(), own);
    }
    // The added rows are marked shown, so a filter lets them all through until the next
    // ApplyFilter.
    if (!shown_.empty())
        shown_.resize(static_cast<std::size_t>(entryCount_), 1);
    if (sortedColumn_)
        SortOrder(*sortedColumn_);
    TakeShownRows();
}

void CatalogueModel::DropOtherRows()
{
    const std::int32_t own = archive_->Count();
    entryCount_ = own;
    // Erasing keeps the relative order of the own entries, so the sort stays valid without sorting
    // again.
    std::erase_if(order_, [own](std::int32_t entry) { return entry >= own; });
    if (!shown_.empty())
        shown_.resize(static_cast<std::size_t>(own));
    TakeShownRows();
}

std::string_view CatalogueModel::NameOfEntry(std::int32_t entry) const
{
    // Past the own count, the entry is turned into an index of the other archive's catalogue by
    // the comparison.
    return IsOwnEntry(entry) ? archive_->FileName(static_cast<std::size_t>(entry))
                             : comparison_->Other().FileName(static_cast<std::size_t>(comparison_->OtherIndex(entry)));
}

const TXArcFileHeader& CatalogueModel::HeaderOfEntry(std::int32_t entry) const
{
    return IsOwnEntry(entry) ? archive_->Entries[static_cast<std::size_t>(entry)]
                             : comparison_->Other().Entries[static_cast<std::size_t>(comparison_->OtherIndex(entry))];
}

void CatalogueModel::AllowRename(std::int32_t entry, std::function<void(std::int32_t, std::string)> rename)
{
    renamable_ = entry;
    rename_ = std::move(rename);
}

bool CatalogueModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only an edit of the renamable entry's name is taken; renamable_ is reset at once, so each
    // AllowRename allows one edit.
    if (!index.isValid() || role != Qt::EditRole || index.column() != FileName || EntryOfRow(index.row()) != renamable_)
        return false;
    const std::int32_t entry = renamable_;
    renamable_ = -1;
    // The rename refills the list, which must not happen while its editor
    // is still handing over the text.
    QMetaObject::invokeMethod(
        this, [this, entry, name = value.toString().toLatin1().toStdString()] { rename_(entry, name); },
        Qt::QueuedConnection);
    return true;
}

template <class Visit> void CatalogueModel::ForEachInOrder(Visit visit) const
{
    // In catalogue order the entries are walked by counting, so no order_ has to exist.
    if (InCatalogueOrder())
        for (std::int32_t entry = 0; entry < entryCount_; ++entry)
            visit(entry);
    else
        for (std::int32_t entry : order_)
            visit(entry);
}

void CatalogueModel::TakeShownRows()
{
    // Every entry shown: the rows are the order itself, and a million of
    // them cost no second copy.
    rows_.clear();
    // The rows list is built only while some entries are hidden; shrink_to_fit frees what a wider
    // filter had taken.
    if (!shown_.empty())
        ForEachInOrder([&](std::int32_t entry) {
            if (shown_[static_cast<std::size_t>(entry)])
                rows_.push_back(entry);
        });
    rows_.shrink_to_fit();
}

int CatalogueModel::CompareEntries(int column, std::int32_t a, std::int32_t b) const
{
    // Headers and names are read for both entries whatever the column, so both entries must exist
    // in their catalogues.
    const TXArcFileHeader& first = HeaderOfEntry(a);
    const TXArcFileHeader& second = HeaderOfEntry(b);
    const std::string_view firstName = NameOfEntry(a);
    const std::string_view secondName = NameOfEntry(b);
    switch (column) {
    case Status:
        return comparison_ ? comparison_->CompareStatus(a, b) : 0;
    case FileName:
        return CompareText(firstName, secondName);
    case Size:
        // Compared, not subtracted: damaged sizes may be far apart.
        return (first.Size > second.Size) - (first.Size < second.Size);
    case Type:
        return CompareText(EntryType(firstName), EntryType(secondName));
    default:
        // Any column but the four named ones compares the Unknown field as text of its decimal
        // form, not as a number.
        return CompareText(std::to_string(first.Unknown), std::to_string(second.Unknown));
    }
}

void CatalogueModel::SortBy(int column)
{
    // A sort by status asked for again once the comparison has ended.
    if (!archive_ || column >= columnCount())
        return;
    // The column is recorded before the sort so a later change (direction, comparison) can sort by
    // it again.
    sortedColumn_ = column;
    Rearrange([&] {
        SortOrder(column);
        TakeShownRows();
    });
}

void CatalogueModel::SortOrder(int column)
{
    // The first sort starts from the identity order 0..entryCount_-1; later sorts start from the
    // current order, and the stable sort keeps ties in it, so sorting by Type after Size leaves
    // same-type rows by size.
    if (InCatalogueOrder()) {
        order_.resize(static_cast<std::size_t>(entryCount_));
        std::iota(order_.begin(), order_.end(), 0);
    }
    // Descending swaps the arguments instead of negating the result, so equal rows keep their
    // order in both directions.
    if (descending_)
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::int32_t a, std::int32_t b) { return CompareEntries(column, b, a) < 0; });
    else
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::int32_t a, std::int32_t b) { return CompareEntries(column, a, b) < 0; });
}

void CatalogueModel::ShowOnly(std::vector<std::uint8_t> shown)
{
    Rearrange([&] {
        shown_ = std::move(shown);
        TakeShownRows();
    });
}

void CatalogueModel::Rearrange(const std::function<void()>& change)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The entries under every persistent index are read before the change, while EntryOfRow still
    // answers with the old layout.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::int32_t> entriesBefore;
    entriesBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        entriesBefore.push_back(EntryOfRow(index.row()));

    change();

    if (!before.isEmpty()) {
        // One int per entry, -1 for entries that no longer have a row (hidden by the filter).
        std::vector<int> rowOfEntry(static_cast<std::size_t>(entryCount_), -1);
        for (int row = 0; row < RowCount(); ++row)
            rowOfEntry[static_cast<std::size_t>(EntryOfRow(row))] = row;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            // A row of the other archive that went with the comparison has none.
            const auto entry = static_cast<std::size_t>(entriesBefore[static_cast<std::size_t>(i)]);
            // Entries at or past the new count (rows of an ended comparison) get an invalid index,
            // which drops them from the selection.
            const int row = entry < rowOfEntry.size() ? rowOfEntry[entry] : -1;
            after.push_back(row < 0 ? QModelIndex() : index(row, before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CatalogueModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : RowCount();
}

int CatalogueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount + (comparison_ ? 1 : 0);
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const
{
    // Between LetGoUntilFilled and Fill there is no archive, and every role is empty.
    if (!index.isValid() || !archive_)
        return {};
    const std::int32_t entry = EntryOfRow(index.row());
    if (role == Qt::DisplayRole)
        return DisplayText(index.column(), entry);
    if (!IsOwnEntry(entry)) {
        // Only the other archive holds it: shown, not the archive's to change.
        if (role == Qt::ForegroundRole)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        if (role == Qt::AccessibleDescriptionRole && index.column() == FileName)
            return QStringLiteral("Removed: only the other archive holds it");
    }
    if (index.column() == FileName && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
        // Names that extraction would refuse still show, marked.
        const std::optional<std::string> problem = EntryNameProblem(NameOfEntry(entry));
        // The name check runs only for the name column's icon and tooltip; the tooltip carries the
        // problem's text.
        if (problem && role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        if (problem)
            return ToQtText(*problem);
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return ColumnAlignment(index.column());
    if (role == Qt::EditRole && index.column() == FileName)
        return ToQtText(NameOfEntry(entry));
    const std::uint8_t mark =
        static_cast<std::size_t>(entry) < changed_.size() ? changed_[static_cast<std::size_t>(entry)] : 0;
    if (role == Qt::FontRole && mark != 0) {
        QFont font;
        // Changed is shown in italics and Deleted struck through; a mark of any other non-zero
        // value yields a plain font.
        font.setItalic(mark == ArchiveEditing::Changed);
        font.setStrikeOut(mark == ArchiveEditing::Deleted);
        return font;
    }
    // What the font says, for those who do not see it.
    if (role == Qt::AccessibleDescriptionRole && mark != 0 && index.column() == FileName)
        return mark == ArchiveEditing::Deleted ? QStringLiteral("Deleted, not saved yet")
                                               : QStringLiteral("Changed, not saved yet");
    return {};
}

QVariant CatalogueModel::DisplayText(int column, std::int32_t entry) const
{
    const std::string_view name = NameOfEntry(entry);
    switch (column) {
    case FileName:
        return ShownName(name);
    case Type:
        return ToQtText(EntryType(name));
    case Size:
        return QString::number(HeaderOfEntry(entry).Size);
    case Unknown:
        return QString::number(HeaderOfEntry(entry).Unknown);
    case Status:
        // The Status column has text only while comparing.
        return comparison_ ? ToQtText(comparison_->StatusText(entry)) : QVariant();
    }
    return {};
}

QVariant CatalogueModel::ColumnAlignment(int column)
{
    switch (column) {
    case Type:
        return QVariant::fromValue(Qt::AlignCenter);
    case Size:
    case Unknown:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The headers line up with their columns' values.
    if (role == Qt::TextAlignmentRole)
        return ColumnAlignment(section);
    if (role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"File name", "Type", "Size", "Unknown", "Status"};
    // "Status" (section 4) is in range only while columnCount counts it, that is during a
    // comparison.
    return section >= 0 && section < columnCount() ? ToQtText(captions[section]) : QVariant();
}

}  // namespace morvek::app

namespace morvek::app {

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const
{
    // The other archive's rows are looked at, never taken out.
    const bool own = index.isValid() && IsOwnEntry(EntryOfRow(index.row()));
    // Only rows of the archive's own entries can be dragged.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index) | (own ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
    if (index.isValid() && index.column() == FileName && EntryOfRow(index.row()) == renamable_)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QStringList CatalogueModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* CatalogueModel::mimeData(const QModelIndexList& indexes) const
{
    // With no drag maker set, a drag carries nothing.
    if (!makeDragData_)
        return nullptr;
    // The view passes one index per cell, so rows repeat; sorting and unique leave each row once,
    // in display order.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::int32_t> entries;
    entries.reserve(rows.size());
    // Entries only the other archive holds are left out of the drag even when selected.
    for (int row : rows)
        if (IsOwnEntry(EntryOfRow(row)))
            entries.push_back(EntryOfRow(row));
    return makeDragData_(std::move(entries));
}

}  // namespace morvek::app
