/*
 * Steps the picture brightness factor for its buttons, and applies a factor to the picture view
 * and its percentage label.
 */
#include "PictureBrightness.h"

#include <QLabel>

#include <cmath>

#include "PictureView.h"
#include "imaging/Brightness.h"

namespace morvek::app {

void PictureBrightness::Press(int tag)
{
    // Tag 0 steps brighter, tag 1 steps darker, and any other tag resets the factor to 1.0.
    Brightness = tag == 0 ? BrighterStep(Brightness) : tag == 1 ? DarkerStep(Brightness) : 1.0f;
}

void PictureBrightness::Apply(float factor, PictureView& view, QLabel& label)
{
    view.SetBrightness(factor);
    // The label shows the clamped factor as a whole percent, for example 1.25 gives 125%, while
    // the view receives the factor unchanged.
    const auto percent = static_cast<long long>(std::nearbyint(static_cast<double>(ClampedFactor(factor)) * 100));
    label.setText(QStringLiteral("Brightness: ") + QString::number(percent) + QStringLiteral("%"));
}

}  // namespace morvek::app
