/*
 * Turns the entry list's rows into the gallery's items. Refill walks every list row and keeps
 * those whose entry is the list's own and whose format holds pictures, recording three maps: item
 * to list row, list row to item, and entry to item. The constructor refills whenever the list
 * resets or rearranges its rows. SetFollowing turns refilling on or off, and when it is off the
 * model stays empty. data takes names from the archive's catalogue and tool-tip problems from the
 * thumbnails, and reads font and accessible description from the item's row in the list.
 */
#include "GalleryModel.h"

#include "GalleryThumbnails.h"
#include "browser/CatalogueModel.h"
#include "document/OpenedArchive.h"
#include "formats/EntryFormats.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

GalleryModel::GalleryModel(CatalogueModel& list, const OpenedArchive& archive, GalleryThumbnails& thumbnails,
                           QObject* parent)
    : QAbstractListModel(parent),
      list_(list),
      archive_(archive),
      thumbnails_(thumbnails)
{
    // Both signals can replace or reorder the list's rows, which would leave every map pointing at
    // the wrong rows, so everything is rebuilt.
    connect(&list_, &QAbstractItemModel::modelReset, this, [this] { Refill(); });
    connect(&list_, &QAbstractItemModel::layoutChanged, this, [this] { Refill(); });
}

void GalleryModel::SetFollowing(bool following)
{
    // Refill runs even when the flag is unchanged; switching off empties the model through the
    // same reset.
    following_ = following;
    Refill();
}

std::int32_t GalleryModel::EntryOf(int item) const
{
    // listRows_ is indexed unchecked, so `item` must lie in [0, rowCount()).
    return list_.EntryOfRow(ListRow(item));
}

std::optional<int> GalleryModel::ItemOfListRow(int row) const
{
    // Gives nullopt for negative rows, rows past the last Refill and rows that are no picture;
    // with pictures at rows 2 and 5, row 5 gives item 1 and row 3 gives nullopt.
    if (row < 0 || static_cast<std::size_t>(row) >= itemOfRow_.size() || itemOfRow_[static_cast<std::size_t>(row)] < 0)
        return std::nullopt;
    return itemOfRow_[static_cast<std::size_t>(row)];
}

std::optional<int> GalleryModel::ItemOfEntry(std::int32_t entry) const
{
    if (entry < 0 || static_cast<std::size_t>(entry) >= itemOfEntry_.size() ||
        itemOfEntry_[static_cast<std::size_t>(entry)] < 0)
        return std::nullopt;
    return itemOfEntry_[static_cast<std::size_t>(entry)];
}

int GalleryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(listRows_.size());
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::string_view name = archive_.Catalogue().FileName(static_cast<std::size_t>(EntryOf(index.row())));
    switch (role) {
    case Qt::DisplayRole: {
        // Cuts at the last slash or backslash, so "maps\town.png" shows "town.png"; a name with
        // neither shows whole.
        const std::size_t folderEnd = name.find_last_of("\\/");
        return ToQtText(folderEnd == std::string_view::npos ? name : name.substr(folderEnd + 1));
    }
    case Qt::AccessibleTextRole:
        return ToQtText(name);
    case Qt::ToolTipRole: {
        // Find asks for any thumbnail it does not hold, so a tool tip alone can queue a drawing.
        const GalleryThumbnail* thumbnail = thumbnails_.Find(EntryOf(index.row()));
        if (thumbnail && !thumbnail->problem.isEmpty())
            return ToQtText(name) + QLatin1Char('\n') + thumbnail->problem;
        return ToQtText(name);
    }
    case Qt::FontRole:
    case Qt::AccessibleDescriptionRole:
        // Changed and deleted pictures are marked as their rows are.
        return list_.data(list_.index(ListRow(index.row()), 0), role);
    default:
        return {};
    }
}

void GalleryModel::Refill()
{
    // The reset brackets the whole rebuild, so views never read the maps half filled.
    beginResetModel();
    listRows_.clear();
    itemOfRow_.clear();
    itemOfEntry_.clear();
    if (following_) {
        const TXArc& catalogue = archive_.Catalogue();
        const int rows = list_.rowCount();
        // Every slot starts at -1, so rows and entries skipped below read as having no item.
        itemOfRow_.assign(static_cast<std::size_t>(rows), -1);
        itemOfEntry_.assign(static_cast<std::size_t>(catalogue.Count()), -1);
        for (int row = 0; row < rows; ++row) {
            const std::int32_t entry = list_.EntryOfRow(row);
            // The other archive's rows of a comparison show in the list only.
            if (!list_.IsOwnEntry(entry) ||
                !FormatOfEntry(catalogue.FileName(static_cast<std::size_t>(entry))).HoldsPictures())
                continue;
            // Items are numbered in list order; picture rows 1, 4 and 7 become items 0, 1 and 2,
            // and itemOfRow_[4] is 1.
            const int item = static_cast<int>(listRows_.size());
            itemOfRow_[static_cast<std::size_t>(row)] = item;
            itemOfEntry_[static_cast<std::size_t>(entry)] = item;
            listRows_.push_back(row);
        }
    }
    endResetModel();
}

}  // namespace morvek::app
