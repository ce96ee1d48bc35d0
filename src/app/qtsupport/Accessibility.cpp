/*
 * Builds spoken descriptions for pictures, passes changed descriptions on to assistive technology,
 * and keeps a window's frame on its screen. FitOnScreen is the plain geometry step.
 * FitWindowOnScreen applies it to the window's frame and turns the result back into client
 * geometry. KeepFrameOnScreen fits once, then leaves a FrameWatch child object that fits again a
 * few more times during the first five seconds, as the window manager's decorations arrive.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "QtText.h"

namespace morvek::app {

QString PictureDescription(int width, int height, const std::string& imageName, double scale)
{
    if (width <= 0 || height <= 0)
        return QStringLiteral("No picture");
    QString text = QStringLiteral("Picture, %1 \u00D7 %2 pixels").arg(width).arg(height);
    if (!imageName.empty())
        text += QStringLiteral(", ") + ToQtText(imageName);
    // The zoom is rounded to whole percent, so a scale of 1.254 reads as "zoom 125%".
    return text + QStringLiteral(", zoom %1%").arg(std::lround(scale * 100));
}

void SetDescription(QWidget& widget, const QString& description)
{
    // An unchanged description returns here, so setting the same text again sends no
    // DescriptionChanged event to the screen reader.
    if (widget.accessibleDescription() == description)
        return;
    widget.setAccessibleDescription(description);
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(&widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QRect FitOnScreen(const QRect& frame, const QRect& available)
{
    // The size is first shrunk to the available size, so the upper bound of each clamp below is
    // never less than its lower bound.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // right() + 1 is the first column past the area. With an area of 0..1919, a width of 800 and a
    // left edge of 1500, the left edge becomes 1120.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

void FitWindowOnScreen(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect fitted = FitOnScreen(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // The frame's borders and title stay as they are; the rest is the window.
    const QMargins borders(window.geometry().left() - frame.left(), window.geometry().top() - frame.top(),
                           frame.right() - window.geometry().right(), frame.bottom() - window.geometry().bottom());
    // setGeometry takes the client area, so the border margins are taken off the fitted frame; the
    // decorated frame then lies at `fitted`.
    window.setGeometry(fitted.marginsRemoved(borders));
}

namespace {

// Watches the first seconds of the window, when the window manager puts
// its frame around it (seen as a move or resize, or at the next look), and
// fits the window again while the frame does not lie on the screen.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
        // Checks spread over four seconds catch a frame that arrives late without any move or
        // resize event.
        for (int ms : {50, 250, 500, 1000, 2000, 4000})
            QTimer::singleShot(ms, this, [this] { Check(); });
        // The watcher is a child of the window, so it goes with the window; otherwise it removes
        // itself after five seconds.
        QTimer::singleShot(5000, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Check waits for a zero-delay timer, so it runs after the move or resize has been handled
        // and frameGeometry is current.
        if (watched == &window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { Check(); });
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kMostFits = 3;

    void Check()
    {
        const QRect frame = window_.frameGeometry();
        // At most three refits, so a window manager that keeps putting the frame off screen cannot
        // cause endless moves. A frame equal to the geometry means there are no decorations yet,
        // and a maximized window is left as it is.
        if (fits_ >= kMostFits || frame == window_.geometry() || window_.isMaximized() || !window_.screen())
            return;
        if (window_.screen()->availableGeometry().contains(frame))
            return;
        ++fits_;
        FitWindowOnScreen(window_);
    }

    QWidget& window_;
    int fits_ = 0;
};

}  // namespace

void KeepFrameOnScreen(QWidget& window)
{
    FitWindowOnScreen(window);
    // The watcher is owned through its parent window and its own deleteLater, so the pointer is
    // not kept.
    new FrameWatch(window);
}

}  // namespace morvek::app
