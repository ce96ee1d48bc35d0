/*
 * Fills the status segment with the facts followed by the preview time to one decimal, as in
 * "facts · 12.3 ms", and puts "not saved" in front on request.
 */
#include "PreviewFacts.h"

namespace morvek::app {

PreviewFacts::PreviewFacts(QWidget* parent)
    : StatusText(QStringLiteral("Picture facts"), 60, StatusText::Fit::Elide, parent)
{
    setObjectName(QStringLiteral("PreviewFacts"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void PreviewFacts::ShowFacts(const std::string& facts, double milliseconds)
{
    if (facts.empty()) {
        Clear();
        return;
    }
    SetText(QString::fromStdString(facts) + QStringLiteral(" \u00B7 ") + QString::number(milliseconds, 'f', 1) +
            QStringLiteral(" ms"));
}

void PreviewFacts::MarkNotSaved()
{
    const QString notSaved = QStringLiteral("not saved");
    const QString facts = text();
    // An empty segment shows "not saved" alone, without a separator.
    SetText(facts.isEmpty() ? notSaved : notSaved + QStringLiteral(" \u00B7 ") + facts);
}

}  // namespace morvek::app
