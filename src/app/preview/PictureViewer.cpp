/*
 * Drives the picture view's zoom and background from View menu items, Ctrl+wheel and mouse drags,
 * and keeps both choices in the window settings. SetZoom and SetBackground are the two paths that
 * change state. Each stores the result and re-syncs the menu checks. Resize turns the zoom into
 * the view's size, stretching and smoothing. An event filter on the scroll area's viewport and on
 * the view catches wheel zooms, refits on viewport resizes and pans by drag. Restore and
 * AddMenuItems may come in either order, since CheckMenuItems skips the items until they exist.
 */
#include "PictureViewer.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PictureView.h"
#include "qtsupport/Accessibility.h"
#include "qtsupport/WindowSettings.h"

namespace morvek::app {

namespace {

constexpr const char* kViewerSection = "PictureViewer";
// How settings files name the own-size zoom; files already out there hold it.
constexpr const char* kOwnSizeZoom = "written";

// Each step multiplies or divides the scale by 1.25: from 1.0, one step in gives 1.25 and one step
// out gives 0.8.
constexpr double kZoomStep = 1.25;
// Scales from stored percentages and from zoom steps both clamp to 1/64..64, so repeated
// Ctrl+wheel stops at these bounds.
constexpr double kLeastScale = 1.0 / 64;
constexpr double kMostScale = 64;

// Pairs each background with its settings key and menu caption. The table order sets the menu
// order and the order of Restore's lookup.
struct BackgroundName {
    PictureBackground background;
    const char* key;
    const char* caption;
};
constexpr BackgroundName kBackgrounds[] = {
    {PictureBackground::Plain, "plain", "Plain background"},
    {PictureBackground::Checkerboard, "checkerboard", "Checkerboard background"},
    {PictureBackground::Dark, "dark", "Dark background"},
    {PictureBackground::Light, "light", "Light background"},
};

// A 16x16 tile with two darker 8x8 squares on the diagonal, which the brush repeats into a
// checkerboard.
QBrush CheckerboardBrush()
{
    QPixmap tile(16, 16);
    tile.fill(QColor(0xCC, 0xCC, 0xCC));
    QPainter painter(&tile);
    painter.fillRect(0, 0, 8, 8, QColor(0x99, 0x99, 0x99));
    painter.fillRect(8, 8, 8, 8, QColor(0x99, 0x99, 0x99));
    return QBrush(tile);
}

}  // namespace

// Parented to the area, so it is deleted with it. The filters go on the viewport for wheel and
// resize events and on the view for wheel and mouse events.
PictureViewer::PictureViewer(QScrollArea& area, PictureView& view, QWidget& scaleTwice, WindowSettings& settings,
                             std::function<void()> showOwnSize)
    : QObject(&area),
      area_(area),
      view_(view),
      scaleTwice_(scaleTwice),
      settings_(settings),
      showOwnSize_(std::move(showOwnSize))
{
    area_.viewport()->installEventFilter(this);
    view_.installEventFilter(this);
}

// The viewer is the connection's context, so the slot stops firing once the viewer is destroyed.
template <class Slot> QAction* PictureViewer::AddItem(QMenu& menu, const QString& caption, Slot slot)
{
    QAction* item = menu.addAction(caption);
    connect(item, &QAction::triggered, this, slot);
    return item;
}

void PictureViewer::AddMenuItems(QMenu& menu)
{
    // "Picture 1:1" is the Scaled zoom at exactly 1.0, so CheckMenuItems checks it for any route
    // that lands on that scale.
    ownSize_ = AddItem(menu, QStringLiteral("Picture at its own size"), [this] { SetZoom(PictureZoom::OwnSize); });
    fit_ = AddItem(menu, QStringLiteral("Fit picture to window"), [this] { SetZoom(PictureZoom::Fit); });
    actual_ = AddItem(menu, QStringLiteral("Picture 1:1"), [this] { SetZoom(PictureZoom::Scaled, 1.0); });
    actual_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    zooms_ = new QActionGroup(this);
    for (QAction* item : {ownSize_, fit_, actual_}) {
        item->setCheckable(true);
        zooms_->addAction(item);
    }
    // Ctrl+= also zooms in, as + shares the = key on common layouts.
    QAction* in = AddItem(menu, QStringLiteral("Zoom in"), [this] { ZoomBy(kZoomStep); });
    in->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* out = AddItem(menu, QStringLiteral("Zoom out"), [this] { ZoomBy(1 / kZoomStep); });
    out->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    menu.addSeparator();
    backgrounds_ = new QActionGroup(this);
    for (const BackgroundName& name : kBackgrounds) {
        // Each item carries its background as int data, which CheckMenuItems compares to decide
        // which item is checked.
        QAction* item = AddItem(menu, QLatin1String(name.caption),
                                [this, background = name.background] { SetBackground(background); });
        item->setCheckable(true);
        item->setData(static_cast<int>(name.background));
        backgrounds_->addAction(item);
    }
    CheckMenuItems();
}

void PictureViewer::Restore()
{
    // A missing value means own size. Anything other than "fit" and the own-size key is read as a
    // percentage, so "150" gives scale 1.5. Unparseable or non-positive text leaves the zoom as it
    // was.
    const std::string zoom = settings_.OwnValue(kViewerSection, "Zoom").value_or(kOwnSizeZoom);
    if (zoom == "fit") {
        zoom_ = PictureZoom::Fit;
    } else if (zoom != kOwnSizeZoom) {
        const double percent = std::atof(zoom.c_str());
        if (percent > 0) {
            zoom_ = PictureZoom::Scaled;
            scale_ = std::clamp(percent / 100, kLeastScale, kMostScale);
        }
    }
    // An unknown key keeps the current background.
    const std::string background = settings_.OwnValue(kViewerSection, "Background").value_or("plain");
    for (const BackgroundName& name : kBackgrounds)
        if (background == name.key)
            background_ = name.background;
    // SetBackground applies the palette and, through Store, writes back normalised values, so an
    // unreadable zoom is stored as the own-size key.
    SetBackground(background_);
    Resize();
    CheckMenuItems();
}

// Scaled returns the stored scale even with no picture. Own size derives from the view's width as
// the window sized it, so doubling gives 2. Fit takes the smaller ratio: a 400x200 picture in an
// 800x300 viewport gives min(2, 1.5) = 1.5.
double PictureViewer::Scale() const
{
    const Bitmap* picture = view_.Picture();
    if (zoom_ == PictureZoom::Scaled)
        return scale_;
    if (!picture || picture->Width() == 0 || picture->Height() == 0)
        return 1.0;
    if (zoom_ == PictureZoom::OwnSize)
        return double(view_.width()) / picture->Width();
    const QSize room = area_.viewport()->size();
    return std::min(double(room.width()) / picture->Width(), double(room.height()) / picture->Height());
}

void PictureViewer::Resize()
{
    const Bitmap* picture = view_.Picture();
    // At own size the view is sized elsewhere. Here only smoothing is turned off, and stretching
    // is left as it was.
    if (zoom_ == PictureZoom::OwnSize || !picture) {
        view_.SetSmooth(false);
    } else {
        const double scale = Scale();
        // Sizes round to the nearest pixel and never go below 1, so a 10-pixel-wide picture at
        // 1/64 still gets a 1-pixel-wide view.
        view_.resize(std::max(1, int(std::lround(picture->Width() * scale))),
                     std::max(1, int(std::lround(picture->Height() * scale))));
        view_.SetStretch(true);
        // Smooths only when shrinking, so at scale 1 or above texels stay blocky.
        view_.SetSmooth(scale < 1.0);
    }
    SetDescription(view_, PictureDescription(picture ? picture->Width() : 0, picture ? picture->Height() : 0,
                                             pictureName_, Scale()));
}

void PictureViewer::SetPictureName(std::string name)
{
    pictureName_ = std::move(name);
}

// The scale is clamped and kept even for Fit and own size, where Scale() ignores it.
void PictureViewer::SetZoom(PictureZoom zoom, double scale)
{
    zoom_ = zoom;
    scale_ = std::clamp(scale, kLeastScale, kMostScale);
    // Own size is sized by the window's callback, because Resize sets no size in that zoom.
    if (zoom_ == PictureZoom::OwnSize)
        showOwnSize_();
    else
        Resize();
    Store();
    CheckMenuItems();
}

void PictureViewer::ZoomBy(double factor)
{
    // From Fit or own size, the first step starts from the scale currently on screen.
    SetZoom(PictureZoom::Scaled, Scale() * factor);
}

void PictureViewer::SetBackground(PictureBackground background)
{
    background_ = background;
    QWidget* around = area_.viewport();
    // Starts from the scroll area's palette each time, so Plain shows its window colour and a
    // previous choice leaves nothing behind on the viewport.
    QPalette palette = area_.palette();
    switch (background) {
    case PictureBackground::Plain:
        break;
    case PictureBackground::Checkerboard:
        palette.setBrush(QPalette::Window, CheckerboardBrush());
        break;
    case PictureBackground::Dark:
        palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        break;
    case PictureBackground::Light:
        palette.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
        break;
    }
    around->setPalette(palette);
    around->setBackgroundRole(QPalette::Window);
    around->setAutoFillBackground(true);
    Store();
    CheckMenuItems();
}

void PictureViewer::Store()
{
    // Scaled zooms store the rounded percentage: 1.25 squared, 1.5625, stores "156", which Restore
    // reads back as 1.56.
    const std::string zoom = zoom_ == PictureZoom::OwnSize ? kOwnSizeZoom
                             : zoom_ == PictureZoom::Fit   ? "fit"
                                                           : std::to_string(std::lround(scale_ * 100));
    // Writes only values that differ from what is stored, so repeated calls leave the settings
    // alone.
    if (settings_.OwnValue(kViewerSection, "Zoom") != zoom)
        settings_.SaveOwnValue(kViewerSection, "Zoom", zoom);
    for (const BackgroundName& name : kBackgrounds)
        if (name.background == background_ && settings_.OwnValue(kViewerSection, "Background") != name.key)
            settings_.SaveOwnValue(kViewerSection, "Background", name.key);
}

void PictureViewer::CheckMenuItems()
{
    // Runs before the menu exists too, keeping the scale-twice control in step. The item pointers
    // stay null until AddMenuItems.
    scaleTwice_.setEnabled(zoom_ == PictureZoom::OwnSize);
    if (!ownSize_)
        return;
    ownSize_->setChecked(zoom_ == PictureZoom::OwnSize);
    fit_->setChecked(zoom_ == PictureZoom::Fit);
    actual_->setChecked(zoom_ == PictureZoom::Scaled && scale_ == 1.0);
    for (QAction* item : backgrounds_->actions())
        item->setChecked(item->data().toInt() == static_cast<int>(background_));
}

bool PictureViewer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A wheel without Ctrl falls through to normal scrolling.
        if (!(wheel->modifiers() & Qt::ControlModifier))
            break;
        // Each Ctrl+wheel event zooms one step whatever the size of the delta, and a zero vertical
        // delta counts as zooming out. Returning true keeps the area from scrolling as well.
        ZoomBy(wheel->angleDelta().y() > 0 ? kZoomStep : 1 / kZoomStep);
        return true;
    }
    case QEvent::Resize:
        // Only Fit depends on the viewport size, so other zooms keep their size when the window
        // resizes.
        if (watched == area_.viewport() && zoom_ == PictureZoom::Fit)
            Resize();
        break;
    case QEvent::MouseButtonPress:
        if (watched == &view_) {
            dragging_ = true;
            // Global positions keep the drag steady while the view moves under the cursor as it
            // scrolls.
            dragFrom_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            view_.setCursor(Qt::ClosedHandCursor);
        }
        break;
    case QEvent::MouseMove:
        if (watched == &view_ && dragging_) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const QPoint moved = at - dragFrom_;
            dragFrom_ = at;
            // Subtracting the movement makes the content follow the cursor. The scroll bars clamp
            // the value to their range.
            area_.horizontalScrollBar()->setValue(area_.horizontalScrollBar()->value() - moved.x());
            area_.verticalScrollBar()->setValue(area_.verticalScrollBar()->value() - moved.y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == &view_) {
            // Any button release ends the drag.
            dragging_ = false;
            view_.unsetCursor();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace morvek::app
