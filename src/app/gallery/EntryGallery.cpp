/*
 * Shows the picture entries of the table as a grid of thumbnails in the same place, and the View →
 * Gallery action swaps which of the two is visible. GalleryModel maps list rows to grid items and
 * back, GalleryThumbnails makes thumbnails and signals `ready` for each one, and ThumbnailDelegate
 * paints them. While the gallery is shown, the selection and current row are mirrored both ways
 * between list and grid by FollowList and TellList, with `syncing_` keeping each from echoing the
 * other. A slider sets the thumbnail side in 16-pixel steps. That side is saved in the window
 * settings and determines the grid size and the thumbnail memory budget.
 */
#include "EntryGallery.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "GalleryModel.h"
#include "GalleryThumbnails.h"
#include "browser/CatalogueModel.h"
#include "browser/EntryBrowser.h"
#include "qtsupport/WindowSettings.h"

namespace morvek::app {

namespace {

const char* const kSection = "Gallery";
// Stored as the side in pixels, as decimal text.
const char* const kThumbnailSize = "ThumbnailSize";
// Thumbnail sides go in steps of this many pixels, so that the thumbnails
// kept on disk are of a few sizes only.
constexpr int kSideStep = 16;
// With kSideStep these give slider steps 4 to 16, that is 64 to 256 px.
constexpr int kSmallestSide = 64;
constexpr int kLargestSide = 256;
constexpr int kDefaultSide = 128;
constexpr int kCellMargin = 4;
constexpr int kBrokenMarkSide = 32;
// A name gets room for about twelve average characters even under the smallest thumbnails.
constexpr int kNameCharacters = 12;

// Paints an item: the thumbnail centred in a square of the chosen side, or
// a broken-picture mark while it cannot be drawn, with the name below.
class ThumbnailDelegate final : public QStyledItemDelegate {
public:
    ThumbnailDelegate(GalleryModel& items, GalleryThumbnails& thumbnails, QObject* parent)
        : QStyledItemDelegate(parent), items_(items), thumbnails_(thumbnails)
    {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Every item gets the same size, which matches the view's uniform item sizes and grid.
        return CellSize(thumbnails_.Side(), option.fontMetrics);
    }

    // Small thumbnails still leave room for a short name below them.
    static QSize CellSize(int side, const QFontMetrics& font)
    {
        // With side 64 and an average character width of 7, the width is max(64, 84) + 8 = 92.
        // With side 256 it is 256 + 8 = 264. The height adds one margin above the square and two
        // around the text.
        const int width = std::max(side, font.averageCharWidth() * kNameCharacters) + 2 * kCellMargin;
        return {width, side + 3 * kCellMargin + font.height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const bool selected = cell.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(cell.rect, cell.palette.highlight());
        if (cell.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(cell);
            focus.backgroundColor = cell.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }

        const int side = thumbnails_.Side();
        const QRect square(cell.rect.x() + (cell.rect.width() - side) / 2, cell.rect.y() + kCellMargin, side, side);
        // A thumbnail that is found but has a null image gets the broken mark. When none is found
        // yet, the square stays empty until `ready` repaints the item.
        if (const GalleryThumbnail* thumbnail = thumbnails_.Find(items_.EntryOf(index.row()))) {
            if (!thumbnail->image.isNull()) {
                const QSize size = thumbnail->image.size();
                // A smaller image is centred in the square: with side 128, an image 128×64 is
                // drawn 32 px down.
                const QPoint at(square.x() + (side - size.width()) / 2, square.y() + (side - size.height()) / 2);
                painter->drawImage(at, thumbnail->image);
            } else {
                // The theme's icon is used when there is one, else the style's warning icon.
                const QIcon broken = QIcon::fromTheme(QStringLiteral("image-missing"),
                                                      style->standardIcon(QStyle::SP_MessageBoxWarning));
                const QRect mark(square.center() - QPoint(kBrokenMarkSide / 2, kBrokenMarkSide / 2),
                                 QSize(kBrokenMarkSide, kBrokenMarkSide));
                broken.paint(painter, mark);
            }
        }

        const QRect textRect(cell.rect.x() + kCellMargin, square.bottom() + kCellMargin,
                             cell.rect.width() - 2 * kCellMargin, cell.fontMetrics.height());
        const QString name = cell.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, textRect.width());
        const QVariant marked = index.data(Qt::FontRole);
        // The model's font marks an item; it is resolved against the cell font so that attributes
        // it leaves unset are taken from the cell.
        painter->setFont(marked.isValid() ? marked.value<QFont>().resolve(cell.font) : cell.font);
        painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter, name);
    }

private:
    GalleryModel& items_;
    GalleryThumbnails& thumbnails_;
};

// A selection built from rows in ascending order, one range per run of
// neighbouring rows: choosing every picture of a large archive stays a few
// ranges, not one per row.
class SelectionRuns {
public:
    SelectionRuns(const QAbstractItemModel& model, int lastColumn) : model_(model), lastColumn_(lastColumn) {}

    // Rows must come in ascending order to merge. Adding 3, 4, 5, 9 gives ranges 3–5 and 9–9, and
    // any out-of-order row just starts a new range.
    void Add(int row)
    {
        if (first_ >= 0 && row == last_ + 1) {
            last_ = row;
            return;
        }
        Close();
        first_ = last_ = row;
    }

    QItemSelection Done()
    {
        Close();
        return selection_;
    }

private:
    void Close()
    {
        // `first_` below zero means no run is open, so Done on an empty builder gives an empty
        // selection.
        if (first_ >= 0)
            selection_.append(QItemSelectionRange(model_.index(first_, 0), model_.index(last_, lastColumn_)));
        first_ = -1;
    }

    const QAbstractItemModel& model_;
    int lastColumn_;
    int first_ = -1;
    int last_ = -1;
    QItemSelection selection_;
};

}  // namespace

EntryGallery::EntryGallery(QTableView& list, CatalogueModel& rows, EntryBrowser& browser,
                           const OpenedArchive& archive, WindowSettings& settings, QMenu& view, QObject* parent)
    : QObject(parent), list_(list), rows_(rows), browser_(browser), settings_(settings)
{
    // The thumbnails come first because the model is built on them.
    thumbnails_ = new GalleryThumbnails(archive, this);
    items_ = new GalleryModel(rows_, archive, *thumbnails_, this);
    area_ = BuildArea();
    browser_.PlaceBesideList(*area_);
    // Placed beside the table but hidden until the action is checked.
    area_->hide();

    toggle_ = view.addAction(QStringLiteral("Gallery"));
    toggle_->setCheckable(true);
    toggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    connect(toggle_, &QAction::toggled, this, [this](bool on) { Show(on); });

    connect(thumbnails_, &GalleryThumbnails::ready, this, [this](std::int32_t entry) { ShowReady(entry); });
    // After the items are rebuilt, the grid's selection is taken again from the list.
    connect(items_, &QAbstractItemModel::modelReset, this, [this] {
        FollowList();
        // Other pictures: the grid starts at its top unless a chosen one is shown.
        if (!view_->selectionModel()->hasSelection() && !view_->currentIndex().isValid())
            view_->scrollToTop();
    });
    // Mirroring runs both ways; `syncing_` stops a change made by one side from being sent back.
    connect(list_.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FollowList(); });
    connect(list_.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FollowList(); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TellList(); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TellList(); });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT previewAsked(); });
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { browser_.RowMenu()->popup(view_->viewport()->mapToGlobal(at)); });
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { thumbnails_->ForgetWaiting(); });

    bool ok = false;
    // A missing or non-numeric value gives 128. Stored values are clamped and then rounded down to
    // a step: 1000 becomes 256, and 100 becomes 96.
    const int stored = QString::fromStdString(settings_.OwnValue(kSection, kThumbnailSize).value_or("")).toInt(&ok);
    {
        // Blocked so that this setup neither saves the value back nor calls SetSide twice; SetSide
        // is called once just below.
        const QSignalBlocker quiet(slider_);
        slider_->setValue((ok ? std::clamp(stored, kSmallestSide, kLargestSide) : kDefaultSide) / kSideStep);
    }
    SetSide(slider_->value() * kSideStep);
}

EntryGallery::~EntryGallery() = default;

bool EntryGallery::Shown() const
{
    return toggle_->isChecked();
}

QWidget* EntryGallery::BuildArea()
{
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("GalleryArea"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    view_ = new QListView(area);
    view_->setObjectName(QStringLiteral("Gallery"));
    view_->setAccessibleName(QStringLiteral("Gallery"));
    view_->setViewMode(QListView::IconMode);
    view_->setMovement(QListView::Static);
    view_->setResizeMode(QListView::Adjust);
    view_->setUniformItemSizes(true);
    view_->setWrapping(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setModel(items_);
    view_->setItemDelegate(new ThumbnailDelegate(*items_, *thumbnails_, view_));
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    layout->addWidget(view_, 1);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setContentsMargins(4, 0, 4, 2);
    auto* caption = new QLabel(QStringLiteral("Thumbnail size"), area);
    slider_ = new QSlider(Qt::Horizontal, area);
    slider_->setObjectName(QStringLiteral("ThumbnailSize"));
    slider_->setAccessibleName(QStringLiteral("Thumbnail size"));
    slider_->setRange(kSmallestSide / kSideStep, kLargestSide / kSideStep);
    // One page is two steps, 32 px.
    slider_->setPageStep(2);
    slider_->setMaximumWidth(200);
    caption->setBuddy(slider_);
    sizeLabel_ = new QLabel(area);
    sizeRow->addStretch(1);
    sizeRow->addWidget(caption);
    sizeRow->addWidget(slider_);
    sizeRow->addWidget(sizeLabel_);
    layout->addLayout(sizeRow);
    connect(slider_, &QSlider::valueChanged, this, [this](int steps) {
        SetSide(steps * kSideStep);
        // Each move of the slider saves the new side at once.
        settings_.SaveOwnValue(kSection, kThumbnailSize, std::to_string(steps * kSideStep));
    });
    return area;
}

void EntryGallery::Show(bool shown)
{
    // Read before the list is hidden, since hiding it moves the focus.
    const bool listHadFocus = list_.hasFocus();
    area_->setVisible(shown);
    list_.setVisible(!shown);
    items_->SetFollowing(shown);
    // The grid is laid out for its size once it is in sight; only then can
    // the chosen picture be scrolled to.
    if (shown)
        QTimer::singleShot(0, view_, [this] { ScrollToChosen(); });
    if (shown && listHadFocus)
        view_->setFocus(Qt::OtherFocusReason);
    else if (!shown && view_->hasFocus())
        list_.setFocus(Qt::OtherFocusReason);
    // Back in the table, the current row is scrolled into view, as it may have been chosen in the
    // grid.
    if (!shown) {
        thumbnails_->ForgetWaiting();
        if (list_.currentIndex().isValid())
            list_.scrollTo(list_.currentIndex());
    }
}

void EntryGallery::SetSide(int side)
{
    sizeLabel_->setText(QStringLiteral("%1 px").arg(side));
    thumbnails_->SetSide(side);
    // The grid cell comes from the delegate's own CellSize, so the cells are exactly the size it
    // paints.
    view_->setGridSize(ThumbnailDelegate::CellSize(side, view_->fontMetrics()));
    FitMemoryBudget();
    if (view_->currentIndex().isValid())
        view_->scrollTo(view_->currentIndex());
}

void EntryGallery::StepSide(int steps)
{
    // QSlider clamps to its range, so stepping past 64 or 256 leaves the value and the saved side
    // unchanged.
    slider_->setValue(slider_->value() + steps);
}

void EntryGallery::FitMemoryBudget()
{
    const QSize cell = view_->gridSize();
    const QSize room = view_->viewport()->size();
    // Partial columns and rows count, and one more row allows for scrolling. With a 500×400
    // viewport and 136×160 cells at side 128: 4 columns × 4 rows × 128 × 128 × 4 bytes =
    // 1,048,576, and the budget is half as much again, 1,572,864.
    const qint64 columns = std::max(1, (room.width() + cell.width() - 1) / cell.width());
    const qint64 lines = std::max(1, (room.height() + cell.height() - 1) / cell.height()) + 1;
    const qint64 side = thumbnails_->Side();
    const qint64 onScreen = columns * lines * side * side * 4;
    thumbnails_->SetMemoryBudget(onScreen + onScreen / 2);
}

void EntryGallery::ShowReady(std::int32_t entry)
{
    // Entries with no item in the grid are ignored.
    if (const std::optional<int> item = items_->ItemOfEntry(entry))
        view_->update(items_->index(*item));
}

void EntryGallery::FollowList()
{
    if (!Shown() || syncing_)
        return;
    // Restored to false when the method returns, so later list changes are followed again.
    const QScopedValueRollback<bool> guard(syncing_, true);
    SelectionRuns items(*items_, 0);
    for (const QItemSelectionRange& range : list_.selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (const std::optional<int> item = items_->ItemOfListRow(row))
                items.Add(*item);
    const QItemSelection selection = items.Done();
    QItemSelectionModel& chosen = *view_->selectionModel();
    const std::optional<int> current = items_->ItemOfListRow(list_.selectionModel()->currentIndex().row());
    // NoUpdate sets the current item without touching the selection. ClearAndSelect then replaces
    // the old selection with the list's, and a current row without an item leaves the grid with
    // none.
    chosen.setCurrentIndex(current ? items_->index(*current) : QModelIndex(), QItemSelectionModel::NoUpdate);
    chosen.select(selection, QItemSelectionModel::ClearAndSelect);
    ScrollToChosen();
}

void EntryGallery::ScrollToChosen()
{
    const QModelIndex current = view_->currentIndex();
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    // Scrolls to the current item when it is selected, else to the first selected one, and not at
    // all when nothing is selected.
    if (current.isValid() && view_->selectionModel()->isSelected(current))
        view_->scrollTo(current);
    else if (!selected.isEmpty())
        view_->scrollTo(selected.first());
}

void EntryGallery::TellList()
{
    if (!Shown() || syncing_)
        return;
    const QScopedValueRollback<bool> guard(syncing_, true);
    SelectionRuns rows(rows_, rows_.columnCount() - 1);
    for (const QItemSelectionRange& range : view_->selectionModel()->selection())
        for (int item = range.top(); item <= range.bottom(); ++item)
            rows.Add(items_->ListRow(item));
    const QItemSelection selection = rows.Done();
    QItemSelectionModel& chosen = *list_.selectionModel();
    const QModelIndex current = view_->selectionModel()->currentIndex();
    // An invalid grid current leaves the list's current row as it was.
    if (current.isValid())
        chosen.setCurrentIndex(rows_.index(items_->ListRow(current.row()), 0), QItemSelectionModel::NoUpdate);
    chosen.select(selection, QItemSelectionModel::ClearAndSelect);
}

bool EntryGallery::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One step per wheel event, whatever its size. The event is consumed even when the
            // delta is zero, so Ctrl+wheel never scrolls the grid.
            if (const int delta = wheel->angleDelta().y(); delta != 0)
                StepSide(delta > 0 ? 1 : -1);
            return true;
        }
    }
    // The budget follows the viewport's size; the event still goes on to the view.
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        FitMemoryBudget();
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter previews like a double click and is consumed, so the view does not act on it as
        // well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT previewAsked();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace morvek::app
