#pragma once
// What screen readers and small screens need of the window: descriptions
// that follow what a control shows (told to assistive technology when they
// change), and a placement that fits the screen it is on.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRect>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace morvek::app {

// "Picture, 96 × 96 pixels, bark, zoom 150%" (the name only when there is
// one); "No picture" for 0 × 0.
QString PictureDescription(int width, int height, const std::string& imageName, double scale);

// Sets the widget's accessible description and, when it changed, tells the
// screen reader.
void SetDescription(QWidget& widget, const QString& description);

// Static text whose name says what it is and whose value is what it shows
// now, read through `value`.
class AccessibleValueText final : public QAccessibleWidget {
public:
    AccessibleValueText(QWidget* widget, std::function<QString()> value)
        : QAccessibleWidget(widget, QAccessible::StaticText),
          value_(std::move(value))
    {}
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? value_() : QAccessibleWidget::text(kind);
    }

private:
    std::function<QString()> value_;
};

// Lets screen readers read `valueOf(widget)` as the value of every `Widget`;
// installed once per widget class. Our widgets carry no meta-object of their
// own, so Qt asks by their Qt base class's name; the object itself tells
// which one it is.
template <class Widget, class ValueOf> void InstallAccessibleValue(ValueOf valueOf)
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* widget = dynamic_cast<Widget*>(object);
            if (!widget)
                return nullptr;
            return new AccessibleValueText(widget, [widget] { return ValueOf{}(*widget); });
        });
        return true;
    }();
    (void)installed;
    (void)valueOf;
}

// `frame` moved and shrunk as little as needed to lie wholly within
// `available`.
QRect FitOnScreen(const QRect& frame, const QRect& available);

// Fits the window's frame onto the available area of the screen it is on
// (the primary screen when it is on none, say after a monitor went).
void FitWindowOnScreen(QWidget& window);

// Fits the frame now and once more when the window manager has put its
// title bar and borders around the window: until then the frame is only
// the window itself, and a window that just fits would lose its title bar
// off the screen's edge.
void KeepFrameOnScreen(QWidget& window);

}  // namespace morvek::app
