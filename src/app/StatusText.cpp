#include "StatusText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>

#include "HexView.h"

namespace morvek::app {

StatusText::StatusText(const QString& name, int leastWidth, Fit fit, QWidget* parent)
    : QLabel(parent), fit_(fit), leastWidth_(leastWidth)
{
    setAccessibleName(name);
    setMinimumWidth(leastWidth);
    // An eliding segment may shrink to its least width; a growing one never
    // below its text.
    setSizePolicy(fit == Fit::Elide ? QSizePolicy::Preferred : QSizePolicy::Minimum, QSizePolicy::Preferred);
}

void StatusText::SetText(const QString& text)
{
    if (text == QLabel::text())
        return;
    setText(text);
    setToolTip(fit_ == Fit::Elide ? text : QString());
    if (fit_ == Fit::Grow)
        setMinimumWidth(std::max(leastWidth_, sizeHint().width()));
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, text);
        QAccessible::updateAccessibility(&changed);
    }
}

QSize StatusText::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return fit_ == Fit::Elide ? QSize(leastWidth_, hint.height()) : hint;
}

void StatusText::paintEvent(QPaintEvent* event)
{
    if (fit_ == Fit::Grow)
        return QLabel::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

namespace {

// Static text whose name says what it is and whose value what it shows.
class AccessibleStatusText final : public QAccessibleWidget {
public:
    explicit AccessibleStatusText(StatusText* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const StatusText*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// The hex view's value is the lines on screen: offset, bytes, characters.
class AccessibleHexView final : public QAccessibleWidget {
public:
    explicit AccessibleHexView(HexView* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<HexView*>(widget())->LinesOnScreen();
        return QAccessibleWidget::text(kind);
    }
};

// Our widgets carry no meta-object of their own, so Qt asks by their Qt base
// class's name; the object itself tells which one it is.
QAccessibleInterface* AccessibleViewFor(const QString&, QObject* object)
{
    if (auto* status = dynamic_cast<StatusText*>(object))
        return new AccessibleStatusText(status);
    if (auto* hex = dynamic_cast<HexView*>(object))
        return new AccessibleHexView(hex);
    return nullptr;
}

}  // namespace

void InstallAccessibleViews()
{
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleViewFor);
        return true;
    }();
    (void)installed;
}

}  // namespace morvek::app
