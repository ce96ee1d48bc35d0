/*
 * Provides the Compare tab: a counts label, three radio buttons for the view mode and a scrolling
 * canvas. PictureComparison builds the widgets and passes pictures and modes to ComparisonCanvas.
 * The canvas owns both bitmaps and their DifferencePicture, and paints one of three views: side by
 * side, a swipe with a movable divider, or the difference image. After every change of content or
 * mode, adjustSize resizes the canvas to its sizeHint, so the scroll area can scroll the whole
 * view.
 */
#include "PictureComparison.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "qtsupport/Accessibility.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {

// Between the two pictures side by side.
constexpr int kGap = 8;
// An arrow key moves the swipe's divider by this part of the width.
constexpr int kDividerSteps = 20;

QImage ImageOf(const Bitmap& picture)
{
    // Wraps the bitmap's own bytes without copying them, as RGB888 rows of RowBytes each. The
    // bitmap must therefore outlive the image, which here lasts for one drawImage call.
    return QImage(picture.Bytes(), picture.Width(), picture.Height(), static_cast<qsizetype>(picture.RowBytes()),
                  QImage::Format_RGB888);
}

int WidthOf(const Bitmap* picture)
{
    // A missing picture counts as zero wide, so the size and layout sums still work.
    return picture ? picture->Width() : 0;
}

int HeightOf(const Bitmap* picture)
{
    return picture ? picture->Height() : 0;
}

}  // namespace

PictureComparison::PictureComparison(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PictureComparison"));
    setAccessibleName(QStringLiteral("Picture comparison"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("DifferenceCounts"));
    counts_->setAccessibleName(QStringLiteral("Difference counts"));
    counts_->setWordWrap(true);
    counts_->setTextFormat(Qt::PlainText);
    layout->addWidget(counts_);

    auto* row = new QHBoxLayout;
    modes_ = new QButtonGroup(this);
    const struct {
        Mode mode;
        const char* caption;
    } choices[] = {{Mode::SideBySide, "Side by side"}, {Mode::Swipe, "Swipe"}, {Mode::Difference, "Difference"}};
    // Each button's id is its Mode value, so the idClicked handler casts the id straight back to a
    // Mode.
    for (const auto& [mode, caption] : choices) {
        auto* button = new QRadioButton(QString::fromLatin1(caption), this);
        modes_->addButton(button, static_cast<int>(mode));
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);

    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(QStringLiteral("Compared pictures"));
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    canvas_ = new ComparisonCanvas(scroll_);
    scroll_->setWidget(canvas_);
    layout->addWidget(scroll_, 1);
    // Focus entering the tab lands on the first mode button.
    setFocusProxy(modes_->button(static_cast<int>(Mode::SideBySide)));

    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { SetMode(static_cast<Mode>(id)); });
    SetMode(Mode::SideBySide);
}

PictureComparison::~PictureComparison() = default;

void PictureComparison::Show(std::unique_ptr<Bitmap> before, std::unique_ptr<Bitmap> after, const std::string& problem)
{
    canvas_->Show(std::move(before), std::move(after));
    // Read back from the canvas, which now owns the bitmaps.
    const Bitmap* shownBefore = canvas_->Before();
    const Bitmap* shownAfter = canvas_->After();
    // Counts are shown only when both sides exist. Otherwise the reasons gathered while loading
    // the pictures are shown.
    counts_->setText(ToQtText(
        shownBefore && shownAfter ? DifferenceCountsText(*shownBefore, *shownAfter, canvas_->Counted()) : problem));
    // Resizes the canvas to the new pictures so the scroll area fits them.
    canvas_->adjustSize();
}

void PictureComparison::Clear()
{
    counts_->clear();
    canvas_->Show(nullptr, nullptr);
    canvas_->adjustSize();
}

void PictureComparison::SetMode(Mode mode)
{
    // Checked here too, so a mode set by code matches the radio buttons.
    modes_->button(static_cast<int>(mode))->setChecked(true);
    canvas_->SetMode(mode);
    canvas_->adjustSize();
}

PictureComparison::Mode PictureComparison::CurrentMode() const
{
    return canvas_->Mode();
}

QAbstractButton* PictureComparison::ModeButton(Mode mode) const
{
    return modes_->button(static_cast<int>(mode));
}

// --- the canvas -------------------------------------------------------------------

ComparisonCanvas::ComparisonCanvas(QWidget* parent) : QWidget(parent)
{
    // Strong focus lets the arrow keys reach keyPressEvent for the swipe divider.
    setObjectName(QStringLiteral("ComparisonCanvas"));
    setAccessibleName(QStringLiteral("Compared pictures"));
    setFocusPolicy(Qt::StrongFocus);
    Describe();
}

ComparisonCanvas::~ComparisonCanvas() = default;

void ComparisonCanvas::Show(std::unique_ptr<Bitmap> before, std::unique_ptr<Bitmap> after)
{
    before_ = std::move(before);
    after_ = std::move(after);
    // A difference is made only when both sides exist; otherwise the canvas holds an empty one.
    difference_ = before_ && after_ ? DrawDifference(*before_, *after_) : DifferencePicture{};
    // Centres the divider over the wider picture: widths 300 and 200 put it at 150.
    divider_ = SwipeWidth() / 2;
    update();
}

void ComparisonCanvas::SetMode(PictureComparison::Mode mode)
{
    mode_ = mode;
    Describe();
    update();
}

void ComparisonCanvas::SetDivider(int x)
{
    // Kept within 0 and the swipe width, so a drag past either edge stops at that edge.
    divider_ = std::clamp(x, 0, SwipeWidth());
    Describe();
    update();
}

int ComparisonCanvas::SwipeWidth() const
{
    return std::max(WidthOf(before_.get()), WidthOf(after_.get()));
}

// What a screen reader says the canvas shows now.
void ComparisonCanvas::Describe()
{
    // Rerun on every mode or divider change, so the description names the current divider
    // position.
    switch (mode_) {
    case PictureComparison::Mode::SideBySide:
        SetDescription(*this, QStringLiteral("Before on the left, now on the right"));
        break;
    case PictureComparison::Mode::Swipe:
        SetDescription(*this, QStringLiteral("Before left of the divider, now right of it; the divider at %1 of %2 "
                                             "pixels, moved by the arrow keys")
                                  .arg(divider_)
                                  .arg(SwipeWidth()));
        break;
    case PictureComparison::Mode::Difference:
        SetDescription(*this, QStringLiteral("The difference of every pixel, brightened; black where equal"));
        break;
    }
}

QSize ComparisonCanvas::sizeHint() const
{
    const int height = std::max(HeightOf(before_.get()), HeightOf(after_.get()));
    switch (mode_) {
    case PictureComparison::Mode::SideBySide:
        // The two pictures' widths plus the gap: widths 300 and 200 need 508 pixels.
        return {WidthOf(before_.get()) + kGap + WidthOf(after_.get()), height};
    case PictureComparison::Mode::Swipe:
        return {SwipeWidth(), height};
    case PictureComparison::Mode::Difference:
        break;
    }
    // Difference mode takes the difference picture's size, which is that of the area both pictures
    // cover.
    return {WidthOf(difference_.picture.get()), HeightOf(difference_.picture.get())};
}

void ComparisonCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    switch (mode_) {
    case PictureComparison::Mode::SideBySide:
        if (before_)
            painter.drawImage(0, 0, ImageOf(*before_));
        if (after_)
            painter.drawImage(WidthOf(before_.get()) + kGap, 0, ImageOf(*after_));
        return;
    case PictureComparison::Mode::Swipe:
        // The after picture is drawn whole. The before picture is then clipped to the left of the
        // divider and drawn over it.
        if (after_)
            painter.drawImage(0, 0, ImageOf(*after_));
        if (before_) {
            painter.setClipRect(0, 0, divider_, height());
            painter.drawImage(0, 0, ImageOf(*before_));
            // Clipping is turned off so the divider line can be drawn over the full height.
            painter.setClipping(false);
        }
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawLine(divider_, 0, divider_, height());
        return;
    case PictureComparison::Mode::Difference:
        if (difference_.picture)
            painter.drawImage(0, 0, ImageOf(*difference_.picture));
        return;
    }
}

void ComparisonCanvas::mousePressEvent(QMouseEvent* event)
{
    if (mode_ == PictureComparison::Mode::Swipe && event->button() == Qt::LeftButton)
        SetDivider(event->position().toPoint().x());
}

void ComparisonCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (mode_ == PictureComparison::Mode::Swipe && (event->buttons() & Qt::LeftButton))
        SetDivider(event->position().toPoint().x());
}

void ComparisonCanvas::keyPressEvent(QKeyEvent* event)
{
    // A twentieth of the swipe width per key press, at least one pixel: 300 wide moves 15, 10 wide
    // moves 1.
    const int step = std::max(1, SwipeWidth() / kDividerSteps);
    if (mode_ == PictureComparison::Mode::Swipe && event->key() == Qt::Key_Left)
        return SetDivider(divider_ - step);
    if (mode_ == PictureComparison::Mode::Swipe && event->key() == Qt::Key_Right)
        return SetDivider(divider_ + step);
    // Other keys, and arrow keys outside swipe mode, go to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

}  // namespace morvek::app
