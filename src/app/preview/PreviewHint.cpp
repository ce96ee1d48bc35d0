/*
 * Draws the hint line over the preview area and copies it into the area's accessible description
 * while shown, clearing that description when hidden. Mouse events pass through to the area, and
 * the hint never takes focus.
 */
#include "PreviewHint.h"

#include <QPainter>

#include "qtsupport/Accessibility.h"

namespace morvek::app {

PreviewHint::PreviewHint(QWidget& area) : QWidget(&area), area_(area)
{
    setObjectName(QStringLiteral("PreviewHint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QString PreviewHint::Text()
{
    return QStringLiteral("Select an entry to preview it \u2014 pictures, textures, meshes, text or bytes");
}

void PreviewHint::Show()
{
    show();
    raise();
    SetDescription(area_, Text());
}

void PreviewHint::Hide()
{
    // Returns early when already hidden, so a repeated Hide leaves the area's description alone.
    if (isHidden())
        return;
    hide();
    SetDescription(area_, QString());
}

void PreviewHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Insets 8 pixels on each side and elides to the remaining width, so a narrow area shows the
    // line cut with an ellipsis rather than wrapped.
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     fontMetrics().elidedText(Text(), Qt::ElideRight, width() - 16));
}

}  // namespace morvek::app
