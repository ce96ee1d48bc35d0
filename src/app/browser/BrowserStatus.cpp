/*
 * Builds the entry browser's status text from a BrowserFacts snapshot and shows it in one
 * StatusText segment, elided to fit, that the constructor adds to the bar as a permanent widget
 * with stretch 1. Text and CountText are static and read only the facts, so the text can be built
 * without a segment; Show only hands the result on.
 */
#include "BrowserStatus.h"

#include <QStatusBar>
#include <QStringList>

#include "qtsupport/StatusText.h"

namespace morvek::app {

BrowserStatus::BrowserStatus(QStatusBar& bar)
    : segment_(new StatusText(QStringLiteral("Selection and order"), 80, StatusText::Fit::Elide, &bar))
{
    segment_->setObjectName(QStringLiteral("BrowserStatus"));
    bar.addPermanentWidget(segment_, 1);
}

QString BrowserStatus::CountText(const BrowserFacts& facts)
{
    if (facts.filtering && !facts.folder.isEmpty())
        return QStringLiteral("%1 of %2 entries in %3").arg(facts.shown).arg(facts.total).arg(facts.folder);
    if (facts.filtering)
        return QStringLiteral("%1 of %2 entries").arg(facts.shown).arg(facts.total);
    return QStringLiteral("%1 entries").arg(facts.total);
}

QString BrowserStatus::Text(const BrowserFacts& facts)
{
    static const char* const columns[] = {"File name", "Type", "Size", "Unknown"};
    QStringList parts;
    // MiB to one decimal: 1258291 selected bytes / 1048576 gives 1.2. With nothing selected, no
    // filter and no sort, every part is left out and the text is empty.
    if (facts.selected > 0)
        parts << QStringLiteral("%1 selected, %2 MiB")
                     .arg(facts.selected)
                     .arg(static_cast<double>(facts.selectedBytes) / 1048576.0, 0, 'f', 1);
    if (facts.filtering)
        parts << CountText(facts);
    // Only the four catalogue columns get a part; a sort by the Status column (index 4) or a
    // column outside 0..3 adds no order part.
    if (facts.sortedColumn && *facts.sortedColumn >= 0 && *facts.sortedColumn < 4)
        parts << QStringLiteral("sorted by %1, %2")
                     .arg(QLatin1String(columns[*facts.sortedColumn]),
                          facts.descending ? QStringLiteral("descending") : QStringLiteral("ascending"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void BrowserStatus::Show(const BrowserFacts& facts)
{
    segment_->SetText(Text(facts));
}

}  // namespace morvek::app
