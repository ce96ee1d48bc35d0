#pragma once
// The picture control: shows the window's current picture, stretched to the
// control's size when stretching is on (pixel blocks, no smoothing unless
// asked for).

#include <QWidget>

#include <memory>

#include "imaging/Bitmap.h"

namespace morvek::app {

class PictureView final : public QWidget {
public:
    explicit PictureView(QWidget* parent = nullptr) : QWidget(parent) {}

    const Bitmap* Picture() const { return picture_.get(); }
    Bitmap* Picture() { return picture_.get(); }
    void SetPicture(std::unique_ptr<Bitmap> picture);
    void SetStretch(bool stretch);
    // Smoothing for pictures drawn smaller than their own size.
    void SetSmooth(bool smooth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Bitmap> picture_;
    bool stretch_ = false;
    bool smooth_ = false;
};

}  // namespace morvek::app
