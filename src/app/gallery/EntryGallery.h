#pragma once
// View -> "Gallery": the pictures the entry list shows, after its folder and
// filter and in its order, as a grid of thumbnails with their names below,
// in the list's place. The list stays the one selection: choosing a
// thumbnail selects its row (so the preview follows), and a row chosen in
// the list, by any means, is the thumbnail chosen. Enter or a double-click
// opens the preview, and the context menu is the list's.

#include <QObject>

#include <cstdint>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QSlider;
class QTableView;
class QWidget;

namespace morvek::app {

class CatalogueModel;
class EntryBrowser;
class GalleryModel;
class GalleryThumbnails;
class OpenedArchive;
class WindowSettings;

class EntryGallery final : public QObject {
    Q_OBJECT

public:
    // The gallery goes beside the browser's list, and its item in `view`.
    EntryGallery(QTableView& list, CatalogueModel& rows, EntryBrowser& browser, const OpenedArchive& archive,
                 WindowSettings& settings, QMenu& view, QObject* parent);
    ~EntryGallery() override;

    QAction* Toggle() const { return toggle_; }
    QListView* View() const { return view_; }
    QSlider* SizeSlider() const { return slider_; }
    GalleryModel& Items() const { return *items_; }
    GalleryThumbnails& Thumbnails() const { return *thumbnails_; }
    bool Shown() const;

Q_SIGNALS:
    // Enter or a double-click on a thumbnail: its preview, brought to the front.
    void previewAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildArea();
    void Show(bool shown);
    void SetSide(int side);
    void StepSide(int steps);
    // The memory the thumbnails may take: what fills the view, and a half
    // again for scrolling back.
    void FitMemoryBudget();
    void ShowReady(std::int32_t entry);
    // The list's selection and current row, shown as the gallery's.
    void FollowList();
    // Brings the chosen picture in sight: the current one, else the first selected.
    void ScrollToChosen();
    // The gallery's selection and current item, made the list's.
    void TellList();

    QTableView& list_;
    CatalogueModel& rows_;
    EntryBrowser& browser_;
    WindowSettings& settings_;
    GalleryThumbnails* thumbnails_ = nullptr;
    GalleryModel* items_ = nullptr;
    QWidget* area_ = nullptr;
    QListView* view_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QAction* toggle_ = nullptr;
    bool syncing_ = false;
};

}  // namespace morvek::app
