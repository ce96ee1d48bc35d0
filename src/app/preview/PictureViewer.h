#pragma once
// Ways of looking at the shown picture besides its own size (doubled with
// "scale image x2"): fit to the window, 1:1, and zoom in
// and out (Ctrl+wheel, Ctrl++, Ctrl+-, Ctrl+0 for 1:1), with a drag panning
// a picture larger than the area. Above 100 % texels stay crisp, below it
// the picture is smoothed. The area around the picture can be plain,
// checkerboard, dark or light. Both choices persist. Only the view changes:
// the picture itself, and so what is saved, stays as decoded.

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;

namespace morvek::app {

class PictureView;
class WindowSettings;

enum class PictureZoom { OwnSize, Fit, Scaled };
enum class PictureBackground { Plain, Checkerboard, Dark, Light };

class PictureViewer final : public QObject {
public:
    // `showOwnSize` sizes the picture at its own size (doubled with
    // `scaleTwice` checked); `scaleTwice` acts only there and is greyed out
    // in the other zooms.
    PictureViewer(QScrollArea& area, PictureView& view, QWidget& scaleTwice, WindowSettings& settings,
                  std::function<void()> showOwnSize);

    // The View menu's items for the picture.
    void AddMenuItems(QMenu& menu);
    // Takes the stored choices; the window calls it once settings are read.
    void Restore();
    // Sizes the picture by the choice (its own size is already set)
    // and describes it for screen readers.
    void Resize();
    // The name the description gives the next pictures (a texture's image
    // name); empty for none.
    void SetPictureName(std::string name);

    void SetZoom(PictureZoom zoom, double scale = 1.0);
    void ZoomBy(double factor);
    void SetBackground(PictureBackground background);

    PictureZoom Zoom() const { return zoom_; }
    PictureBackground Background() const { return background_; }
    // The shown size over the picture's size (1 at its own size).
    double Scale() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Slot> QAction* AddItem(QMenu& menu, const QString& caption, Slot slot);
    void Store();
    void CheckMenuItems();

    QScrollArea& area_;
    PictureView& view_;
    QWidget& scaleTwice_;
    WindowSettings& settings_;
    std::function<void()> showOwnSize_;
    PictureZoom zoom_ = PictureZoom::OwnSize;
    double scale_ = 1.0;
    PictureBackground background_ = PictureBackground::Plain;
    std::string pictureName_;
    QPoint dragFrom_;
    bool dragging_ = false;
    QAction* ownSize_ = nullptr;
    QAction* fit_ = nullptr;
    QAction* actual_ = nullptr;
    QActionGroup* zooms_ = nullptr;  // one choice; none while zoomed in or out
    QActionGroup* backgrounds_ = nullptr;
};

}  // namespace morvek::app
