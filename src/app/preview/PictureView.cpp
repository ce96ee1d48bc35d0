#include "PictureView.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/Brightness.h"

namespace morvek::app {

void PictureView::SetPicture(std::shared_ptr<const Bitmap> decoded)
{
    decoded_ = std::move(decoded);
    adjusted_.reset();
    update();
}

void PictureView::SetBrightness(float factor)
{
    const ToneTable table = BrightnessTable(factor);
    bool changesNothing = true;
    for (std::size_t value = 0; value < table.size(); ++value)
        changesNothing = changesNothing && table[value] == value;
    if (!decoded_ || changesNothing) {
        adjusted_.reset();
    } else {
        // The copy of a picture shown before at another factor is written over.
        if (!adjusted_ || adjusted_->Width() != decoded_->Width() || adjusted_->Height() != decoded_->Height())
            adjusted_ = Bitmap::CreateUnpainted(decoded_->Width(), decoded_->Height());
        std::memcpy(adjusted_->Bytes(), decoded_->Bytes(), decoded_->ByteCount());
        ApplyToneTable(std::span(adjusted_->Bytes(), adjusted_->ByteCount()), table);
    }
    update();
}

void PictureView::SetStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void PictureView::SetSmooth(bool smooth)
{
    smooth_ = smooth;
    update();
}

void PictureView::paintEvent(QPaintEvent* event)
{
    const Bitmap* picture = Picture();
    if (!picture || picture->Width() == 0 || picture->Height() == 0)
        return;
    const QSizeF drawn = stretch_ ? QSizeF(size()) : QSizeF(picture->Width(), picture->Height());
    const double scaleX = drawn.width() / picture->Width();
    const double scaleY = drawn.height() / picture->Height();
    const QRectF exposed = QRectF(event->rect()) & QRectF(QPointF(0, 0), drawn);
    if (exposed.isEmpty())
        return;
    // Only the part of the picture under the exposed area goes to the
    // painter, which converts what it is given for the screen: a large
    // picture costs a screenful, not its whole size. Two pixels more on
    // each side keep smoothing at the edges what it is for the whole.
    const auto within = [](double value, int limit) { return std::clamp(static_cast<int>(value), 0, limit); };
    const int left = within(std::floor(exposed.left() / scaleX) - 2, picture->Width());
    const int top = within(std::floor(exposed.top() / scaleY) - 2, picture->Height());
    const int right = within(std::ceil(exposed.right() / scaleX) + 2, picture->Width());
    const int bottom = within(std::ceil(exposed.bottom() / scaleY) + 2, picture->Height());
    // A view of the bitmap's own bytes: rows of R, G, B.
    const QImage part(picture->Row(top) + static_cast<std::size_t>(left) * 3, right - left, bottom - top,
                      static_cast<qsizetype>(picture->RowBytes()), QImage::Format_RGB888);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    painter.drawImage(QRectF(left * scaleX, top * scaleY, (right - left) * scaleX, (bottom - top) * scaleY), part);
}

}  // namespace morvek::app
