/*
 * Window helpers: a spoken description of the shown picture, and an accessible description that
 * notifies assistive tools when it changes. It also keeps a window inside the available area of
 * its screen. FitWindowOnScreen works in frame coordinates through FitOnScreen, then converts the
 * result back to client geometry by the border widths.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>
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
    // The scale rounds to a whole percent: 0.5 shows zoom 50%, 1.5 shows 150%.
    return text + QStringLiteral(", zoom %1%").arg(std::lround(scale * 100));
}

void SetDescription(QWidget& widget, const QString& description)
{
    // Returning on an unchanged text avoids a DescriptionChanged event on each repeated call.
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
    // The size shrinks first, so the clamp bounds below never cross. A 1200-wide frame at x 900 on
    // a 0-1919 area gets a highest left of 1919 + 1 - 1200 = 720 and moves there.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

void FitWindowOnScreen(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    // screenAt gives null when the frame's centre lies on no screen.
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
    window.setGeometry(fitted.marginsRemoved(borders));
}

}  // namespace morvek::app
