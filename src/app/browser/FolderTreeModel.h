#pragma once
// The folder pane's rows: the archive's folders as a tree, each with the
// number of entries and the bytes below it. The root stands for the whole
// archive.

#include <QAbstractItemModel>

#include "browse/FolderTree.h"
#include "formats/xarc/XArc.h"

namespace morvek::app {

class FolderTreeModel final : public QAbstractItemModel {
public:
    enum Column { Folder, Entries, Bytes, ColumnCount };

    explicit FolderTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    // The folders of `archive` as the pane keeps them: nothing per entry.
    static FolderTree FoldersOf(const TXArc& archive);
    // Shows `folders` of `archive` (which must outlive the rows); no
    // archive empties the pane.
    void Fill(const TXArc* archive, FolderTree folders = {});
    const FolderTree& Tree() const { return tree_; }
    std::int32_t FolderOfIndex(const QModelIndex& index) const;
    QModelIndex RootIndex() const { return index(0, 0); }
    QModelIndex IndexOfFolder(std::int32_t folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TXArc* archive_ = nullptr;
    FolderTree tree_;
};

// Sizes as people read them: bytes, KiB, MiB or GiB with one decimal.
QString ReadableSize(std::int64_t bytes);

}  // namespace morvek::app
