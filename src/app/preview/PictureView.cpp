#include "PictureView.h"

#include <QImage>
#include <QPainter>

namespace morvek::app {

void PictureView::SetPicture(std::unique_ptr<Bitmap> picture)
{
    picture_ = std::move(picture);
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

void PictureView::paintEvent(QPaintEvent*)
{
    if (!picture_ || picture_->Width() == 0 || picture_->Height() == 0)
        return;
    // A view of the bitmap's own bytes: rows of R, G, B.
    const QImage image(picture_->Bytes(), picture_->Width(), picture_->Height(),
                       static_cast<qsizetype>(picture_->RowBytes()), QImage::Format_RGB888);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    if (stretch_)
        painter.drawImage(rect(), image);
    else
        painter.drawImage(QPoint(0, 0), image);
}

}  // namespace morvek::app
