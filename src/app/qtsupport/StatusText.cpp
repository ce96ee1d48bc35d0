/*
 * Implements the status bar segment: SetText is the one path that changes the text and keeps tool
 * tip, minimum width and screen reader in step, while the size hint and paint event let an eliding
 * segment be squeezed and drawn shortened.
 */
#include "StatusText.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>

#include "Accessibility.h"

namespace morvek::app {

StatusText::StatusText(const QString& name, int leastWidth, Fit fit, QWidget* parent)
    : QLabel(parent),
      fit_(fit),
      leastWidth_(leastWidth)
{
    setAccessibleName(name);
    setMinimumWidth(leastWidth);
    // An eliding segment may shrink to its least width; a growing one never
    // below its text.
    setSizePolicy(fit == Fit::Elide ? QSizePolicy::Preferred : QSizePolicy::Minimum, QSizePolicy::Preferred);
}

void StatusText::SetText(const QString& text)
{
    // An unchanged text returns early, so a repeated status refresh sends the screen reader no
    // value-change event.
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

void InstallAccessibleStatusText()
{
    InstallAccessibleValue<StatusText>([](const StatusText& label) { return label.text(); });
}

}  // namespace morvek::app
