/*
 * A selectable label that shows picture facts followed by a timing.
 */
#include "PreviewFacts.h"

namespace morvek::app {

PreviewFacts::PreviewFacts(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("PreviewFacts"));
    setAccessibleName(QStringLiteral("Picture facts"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void PreviewFacts::ShowFacts(const std::string& facts, double milliseconds)
{
    // Empty facts clear the label instead of showing a bare time.
    if (facts.empty()) {
        Clear();
        return;
    }
    // The time gets one decimal after a middle dot: "512x512" and 3.14159 give "512x512 · 3.1 ms".
    setText(QString::fromStdString(facts) + QStringLiteral(" \u00B7 ") + QString::number(milliseconds, 'f', 1) +
            QStringLiteral(" ms"));
}

}  // namespace morvek::app
