/*
 * A Qt tree model over a FolderTree built from an archive's entry names. It shows one top row,
 * "All entries", with the folders below it, in columns for the name, the entry count and the size.
 * Each index carries its folder number as its internal id, with 0 for the root, and parents and
 * rows come from the tree's nodes. Fill builds the tree at once. FillLater builds it on another
 * thread for large archives, shows an empty model meanwhile, and hands the result over on the
 * model's thread through Tree(), which also runs the found callback once. StopFinding waits out
 * any running build, so the thread has finished before the model changes or goes.
 */
#include "FolderTreeModel.h"

#include <QApplication>
#include <QStyle>

#include <utility>

#include "formats/xarc/EntryNames.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

// Bytes under 1024 show as whole bytes. Larger sizes are divided by 1024 until under 1024 or up to
// TiB, with one decimal. For example, 1572864 gives 1536 KiB, which is at least 1024, so 1.5 MiB.
QString ReadableSize(std::int64_t bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

namespace {

// Below this many entries the folders are found before a thread could start.
constexpr std::int32_t kEntriesWorthFindingAside = 1 << 16;

}  // namespace

FolderTreeModel::~FolderTreeModel()
{
    // The thread's task uses this model, so the destructor waits for it to finish first.
    StopFinding();
}

FolderTree FolderTreeModel::FoldersOf(const TXArc& archive)
{
    return FolderTree::Build(archive, FolderTree::EntryFolders::FromNames);
}

void FolderTreeModel::Fill(const TXArc* archive, FolderTree folders)
{
    StopFinding();
    Show(archive, std::move(folders));
}

void FolderTreeModel::FillLater(const TXArc* archive, std::function<void()> found)
{
    // For a null or small archive the tree is built here and found runs before FillLater returns;
    // a null archive gives an empty model.
    if (!archive || archive->Count() < kEntriesWorthFindingAside) {
        Fill(archive, archive ? FoldersOf(*archive) : FolderTree());
        found();
        return;
    }
    StopFinding();
    // An earlier build is waited out and dropped without calling its found, and the model stays
    // empty while the thread works.
    Show(nullptr, {});
    findingFor_ = archive;
    found_ = std::move(found);
    // `archive` is read on the other thread, so it must stay alive until the result is taken.
    finding_ = std::async(std::launch::async, [this, archive] {
        FolderTree folders = FoldersOf(*archive);
        // Shown by the window's thread, unless a fill came first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Runs on the model's thread. After a Fill, finding_ is no longer valid and
                // nothing happens. After a newer FillLater, finding_ is the newer task, and Tree()
                // waits for it here.
                if (finding_.valid())
                    Tree();
            },
            Qt::QueuedConnection);
        return folders;
    });
}

const FolderTree& FolderTreeModel::Tree()
{
    // get() leaves finding_ invalid, so the result is shown only once. Any caller that gets here
    // before the thread is done blocks until it finishes.
    if (finding_.valid()) {
        Show(findingFor_, finding_.get());
        if (const std::function<void()> found = std::exchange(found_, {}))
            found();
    }
    return tree_;
}

// Waits for the thread, then drops its result and the callback; found is not called.
void FolderTreeModel::StopFinding()
{
    if (finding_.valid())
        finding_.wait();
    finding_ = {};
    found_ = {};
}

void FolderTreeModel::Show(const TXArc* archive, FolderTree folders)
{
    beginResetModel();
    archive_ = archive;
    // A null archive always gives an empty tree, whatever `folders` holds.
    tree_ = archive ? std::move(folders) : FolderTree();
    endResetModel();
}

std::int32_t FolderTreeModel::FolderOfIndex(const QModelIndex& index) const
{
    // Any invalid index, whatever its column, means folder 0, the root.
    return index.isValid() ? static_cast<std::int32_t>(index.internalId()) : 0;
}

QModelIndex FolderTreeModel::IndexOfFolder(std::int32_t folder) const
{
    // A null archive or a folder number of 0 or less gives the root's index; other folders use the
    // row stored in their node.
    if (!archive_ || folder <= 0)
        return RootIndex();
    return createIndex(tree_.Folder(folder).row, 0, static_cast<quintptr>(folder));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!archive_ || row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, quintptr{0}) : QModelIndex();
    const FolderNode& node = tree_.Folder(FolderOfIndex(parent));
    if (row >= static_cast<int>(node.children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(node.children[static_cast<std::size_t>(row)]));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const std::int32_t parentFolder = tree_.Folder(FolderOfIndex(child)).parent;
    // A negative parent marks the root, which sits at the top level.
    if (parentFolder < 0)
        return {};
    return createIndex(tree_.Folder(parentFolder).row, 0, static_cast<quintptr>(parentFolder));
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!archive_)
        return 0;
    if (!parent.isValid())
        return 1;
    // Only column 0 has children.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(tree_.Folder(FolderOfIndex(parent)).children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !archive_)
        return {};
    const std::int32_t folder = FolderOfIndex(index);
    const FolderNode& node = tree_.Folder(folder);
    const std::string_view name = tree_.Name(*archive_, folder);
    // A folder name that extraction would refuse ("..", a drive, nothing)
    // shows marked, as its entries do.
    const bool unsafe = folder != 0 && IsUnsafeEntryName(name);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Folder:
            return folder == 0    ? QStringLiteral("All entries")
                   : name.empty() ? QStringLiteral("(no name)")
                                  : ShownName(name);
        case Entries:
            return QString::number(node.totalEntries);
        case Bytes:
            return ReadableSize(node.totalBytes);
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() != Folder)
            return {};
        return QApplication::style()->standardIcon(unsafe ? QStyle::SP_MessageBoxWarning : QStyle::SP_DirIcon);
    case Qt::ToolTipRole:
        // For example: "12 entries, 3 right in this folder", with the warning appended when the
        // name is unsafe.
        return QStringLiteral("%1 entries, %2 right in this folder%3")
            .arg(node.totalEntries)
            .arg(node.directEntries)
            .arg(unsafe ? QStringLiteral("; its name cannot be extracted as it is") : QString());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(index.column() == Folder ? Qt::AlignLeft | Qt::AlignVCenter
                                                            : Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The header aligns each column the way its cells do.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == Folder ? Qt::AlignLeft | Qt::AlignVCenter
                                                     : Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"Folder", "Entries", "Size"};
    // The captions are indexed by section, so their order follows the column numbers; any section
    // out of range gets no caption.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

}  // namespace morvek::app
