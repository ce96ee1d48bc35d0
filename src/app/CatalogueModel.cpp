/*
 * Table model whose rows_ maps each display row to an entry index, with every cell read straight
 * from the TXArc. Fill resets rows_ to catalogue order. SortBy stable-sorts rows_ with
 * CompareEntries and moves Qt's persistent indexes, so selections stay on the same entries. data
 * gives display text and per-column alignment.
 */
#include "CatalogueModel.h"

#include <algorithm>
#include <numeric>

#include "QtText.h"
#include "_MyFunc/TextCompare.h"

namespace morvek::app {

void CatalogueModel::Fill(const TXArc* archive)
{
    beginResetModel();
    archive_ = archive;
    // A null archive leaves zero rows; data and SortBy check archive_ before touching it.
    rows_.resize(archive ? archive->Entries.size() : 0);
    // Fills 0, 1, 2, … so row r shows entry r until a sort.
    std::iota(rows_.begin(), rows_.end(), 0);
    endResetModel();
}

int CatalogueModel::CompareEntries(int column, std::int32_t a, std::int32_t b) const
{
    const TXArcFileHeader& first = archive_->Entries[static_cast<std::size_t>(a)];
    const TXArcFileHeader& second = archive_->Entries[static_cast<std::size_t>(b)];
    const std::string_view firstName = archive_->FileName(static_cast<std::size_t>(a));
    const std::string_view secondName = archive_->FileName(static_cast<std::size_t>(b));
    switch (column) {
    case FileName:
        return CompareText(firstName, secondName);
    case Size:
        // Compared, not subtracted: damaged sizes may be far apart.
        return (first.Size > second.Size) - (first.Size < second.Size);
    case Type:
        return CompareText(EntryType(firstName), EntryType(secondName));
    default:
        // The Unknown column compares decimal text, not value: 10 sorts before 9, and -5 before 3
        // because '-' is below the digits.
        return CompareText(std::to_string(first.Unknown), std::to_string(second.Unknown));
    }
}

void CatalogueModel::SortBy(int column)
{
    if (!archive_)
        return;
    // Announced before persistent indexes are read or rows move.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::int32_t> entriesBefore;
    entriesBefore.reserve(static_cast<std::size_t>(before.size()));
    // Records the entry behind each persistent index while rows still have their old meaning.
    for (const QModelIndex& index : before)
        entriesBefore.push_back(EntryOfRow(index.row()));

    // Being stable, sorting by Type after FileName leaves names in order within each type.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](std::int32_t a, std::int32_t b) { return CompareEntries(column, a, b) < 0; });

    if (!before.isEmpty()) {
        // Inverts rows_ so that rowOfEntry[e] is the new row of entry e; rows_ {2,0,1} gives
        // {1,2,0}.
        std::vector<int> rowOfEntry(rows_.size());
        for (std::size_t row = 0; row < rows_.size(); ++row)
            rowOfEntry[static_cast<std::size_t>(rows_[row])] = static_cast<int>(row);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(index(rowOfEntry[static_cast<std::size_t>(entriesBefore[static_cast<std::size_t>(i)])],
                                  before[i].column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CatalogueModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CatalogueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !archive_)
        return {};
    const std::int32_t entry = EntryOfRow(index.row());
    if (role == Qt::DisplayRole) {
        const std::string_view name = archive_->FileName(static_cast<std::size_t>(entry));
        const TXArcFileHeader& header = archive_->Entries[static_cast<std::size_t>(entry)];
        switch (index.column()) {
        case FileName:
            return ToQtText(name);
        case Type:
            return ToQtText(EntryType(name));
        case Size:
            return QString::number(header.Size);
        case Unknown:
            return QString::number(header.Unknown);
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Type:
            return QVariant::fromValue(Qt::AlignCenter);
        case Size:
        case Unknown:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"File name", "Type", "Size", "Unknown"};
    // captions follows the Column order; other sections get an empty QVariant.
    return section >= 0 && section < ColumnCount ? ToQtText(captions[section]) : QVariant();
}

}  // namespace morvek::app
