#pragma once
// The "Compare" tab of a changed picture: the counts of its differing pixels
// above one of three views of the picture before (in the other archive) and
// now (in the archive opened): side by side, a swipe (the picture before
// left of a divider that the mouse drags and the arrow keys move, the one
// now right of it) and the difference of every pixel.

#include <QWidget>

#include <memory>
#include <string>

#include "DifferencePicture.h"
#include "imaging/Bitmap.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;

namespace morvek::app {

class ComparisonCanvas;

class PictureComparison final : public QWidget {
public:
    enum class Mode { SideBySide, Swipe, Difference };

    explicit PictureComparison(QWidget* parent = nullptr);
    ~PictureComparison() override;

    // Shows the two pictures; a side that could not be drawn is none, and
    // its problem is said in place of the counts.
    void Show(std::unique_ptr<Bitmap> before, std::unique_ptr<Bitmap> after, const std::string& problem);
    void Clear();
    void SetMode(Mode mode);
    Mode CurrentMode() const;

    // --- controls, for the window's tests ----------------------------------
    QLabel* Counts() const { return counts_; }
    QAbstractButton* ModeButton(Mode mode) const;
    ComparisonCanvas* Canvas() const { return canvas_; }

private:
    QLabel* counts_;
    QButtonGroup* modes_;
    QScrollArea* scroll_;
    ComparisonCanvas* canvas_;
};

// Draws the two pictures as the mode asks.
class ComparisonCanvas final : public QWidget {
public:
    explicit ComparisonCanvas(QWidget* parent = nullptr);
    ~ComparisonCanvas() override;

    void Show(std::unique_ptr<Bitmap> before, std::unique_ptr<Bitmap> after);
    void SetMode(PictureComparison::Mode mode);
    PictureComparison::Mode Mode() const { return mode_; }
    // The swipe's divider, in pixels of the pictures from their left edge.
    int Divider() const { return divider_; }
    void SetDivider(int x);
    const Bitmap* Before() const { return before_.get(); }
    const Bitmap* After() const { return after_.get(); }
    const Bitmap* Difference() const { return difference_.picture.get(); }
    const DifferencePicture& Counted() const { return difference_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int SwipeWidth() const;
    void Describe();

    std::unique_ptr<Bitmap> before_;
    std::unique_ptr<Bitmap> after_;
    DifferencePicture difference_;
    PictureComparison::Mode mode_ = PictureComparison::Mode::SideBySide;
    int divider_ = 0;
};

}  // namespace morvek::app
