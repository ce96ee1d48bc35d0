#pragma once
// The folder pane's rows: the archive's folders as a tree, each with the
// number of entries and the bytes below it. The root stands for the whole
// archive. The folders of a large archive are found on a worker thread
// while the list already shows its entries; the pane fills once they are.

#include <QAbstractItemModel>

#include <functional>
#include <future>

#include "browse/FolderTree.h"
#include "formats/xarc/XArc.h"

namespace morvek::app {

class FolderTreeModel final : public QAbstractItemModel {
public:
    enum Column { Folder, Entries, Bytes, ColumnCount };

    explicit FolderTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
    ~FolderTreeModel() override;

    // The folders of `archive` as the pane keeps them: nothing per entry.
    static FolderTree FoldersOf(const TXArc& archive);
    // Shows `folders` of `archive` (which must outlive the rows); no
    // archive empties the pane.
    void Fill(const TXArc* archive, FolderTree folders = {});
    // Finds the folders of `archive` (which must stay unchanged until the
    // next Fill) and shows them, then calls `found`; a large archive's on a
    // worker thread, with the pane empty meanwhile.
    void FillLater(const TXArc* archive, std::function<void()> found);
    // The folders shown, once found: waits for those still being found.
    const FolderTree& Tree();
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
    void Show(const TXArc* archive, FolderTree folders);
    // Waits for folders still being found and drops them.
    void StopFinding();

    const TXArc* archive_ = nullptr;
    FolderTree tree_;
    // Folders being found, for this archive; `found_` follows their showing.
    std::future<FolderTree> finding_;
    const TXArc* findingFor_ = nullptr;
    std::function<void()> found_;
};

// Sizes as people read them: bytes, KiB, MiB or GiB with one decimal.
QString ReadableSize(std::int64_t bytes);

}  // namespace morvek::app
