#pragma once
// The entry list's rows as a view over the catalogue: no item per row, so a
// million entries cost one index each. Each row carries its entry index;
// sorting reorders the rows, never the catalogue.

#include <QAbstractTableModel>

#include <vector>

#include "formats/xarc/XArc.h"

namespace morvek::app {

class CatalogueModel final : public QAbstractTableModel {
public:
    enum Column { FileName, Type, Size, Unknown, ColumnCount };

    explicit CatalogueModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows `archive` (which must outlive the rows) in catalogue order.
    void Fill(const TXArc* archive);
    // Ascending by the column, with the list's comparison: "Size" as a
    // number, the other columns by text. Rows that compare equal keep their
    // order.
    void SortBy(int column);

    std::int32_t EntryOfRow(int row) const { return rows_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list's comparison of two entries by the column: negative, 0 or
    // positive.
    int CompareEntries(int column, std::int32_t a, std::int32_t b) const;

private:
    const TXArc* archive_ = nullptr;
    std::vector<std::int32_t> rows_;  // entry index of each row, in display order
};

}  // namespace morvek::app
