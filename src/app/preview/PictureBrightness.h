#pragma once
// The brightness factor every shown picture is adjusted by, and the three
// buttons that change it: "+" (tag 0) brightens, "-" (tag 1) darkens, "esc"
// (any other tag) goes back to 1.

class QLabel;

namespace morvek::app {

class PictureView;

class PictureBrightness {
public:
    void Press(int tag);
    // Shows the picture in `view` through the factor, and the factor in
    // `label` as a percentage.
    static void Apply(float factor, PictureView& view, QLabel& label);

    float Brightness = 1;
};

}  // namespace morvek::app
