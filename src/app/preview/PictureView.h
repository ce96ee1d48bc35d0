#pragma once
// The picture control: shows the window's current picture, stretched to the
// control's size when stretching is on (pixel blocks, no smoothing unless
// asked for). The picture is kept as decoded and shown through the
// brightness factor: another factor needs no decode, and factor 1 no copy.

#include <QWidget>

#include <memory>

#include "imaging/Bitmap.h"

namespace morvek::app {

class PictureView final : public QWidget {
public:
    explicit PictureView(QWidget* parent = nullptr) : QWidget(parent) {}

    // The picture as shown, brightness and all.
    const Bitmap* Picture() const { return adjusted_ ? adjusted_.get() : decoded_.get(); }
    // Shows `decoded` as it is, until SetBrightness says otherwise.
    void SetPicture(std::shared_ptr<const Bitmap> decoded);
    void SetBrightness(float factor);
    void SetStretch(bool stretch);
    // Smoothing for pictures drawn smaller than their own size.
    void SetSmooth(bool smooth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Bitmap> decoded_;
    std::unique_ptr<Bitmap> adjusted_;  // none while the factor changes nothing
    bool stretch_ = false;
    bool smooth_ = false;
};

}  // namespace morvek::app
