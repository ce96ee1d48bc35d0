#pragma once
// The gallery's items: the rows of the entry list that show pictures, in the
// list's order, after its folder and filter. While it follows the list it
// is filled anew whenever the list's rows change; otherwise it is empty and
// costs nothing.

#include <QAbstractListModel>

#include <cstdint>
#include <optional>
#include <vector>

namespace morvek::app {

class CatalogueModel;
class GalleryThumbnails;
class OpenedArchive;

class GalleryModel final : public QAbstractListModel {
public:
    GalleryModel(CatalogueModel& list, const OpenedArchive& archive, GalleryThumbnails& thumbnails,
                 QObject* parent = nullptr);

    void SetFollowing(bool following);

    int ListRow(int item) const { return listRows_[static_cast<std::size_t>(item)]; }
    std::int32_t EntryOf(int item) const;
    std::optional<int> ItemOfListRow(int row) const;
    std::optional<int> ItemOfEntry(std::int32_t entry) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The item's text is the entry's name without its folders; its tool tip
    // and its accessible name are the whole name, the tool tip with the
    // reason a picture cannot be drawn.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void Refill();

    CatalogueModel& list_;
    const OpenedArchive& archive_;
    GalleryThumbnails& thumbnails_;
    bool following_ = false;
    std::vector<int> listRows_;     // the list row of each item
    std::vector<int> itemOfRow_;    // per list row; -1 where it is no picture
    std::vector<int> itemOfEntry_;  // per entry; -1 where it is no item
};

}  // namespace morvek::app
