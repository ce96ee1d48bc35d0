/*
 * Decides whether the side pane fits beside the list at the list's full column width, and
 * otherwise hides the pane behind a checkable toggle. Arrange is the single decision step. It runs
 * again on splitter resizes, column resizes, toggle clicks and SetWanted. StandBeside sets the
 * splitter sizes. Dragging the splitter while the pane stands unfolded records its width.
 */
#include "FoldingPane.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace morvek::app {

FoldingPane::FoldingPane(QSplitter& panes, QWidget& side, QTableView& list, QToolButton& toggle)
    : QObject(&panes),
      panes_(panes),
      side_(side),
      list_(list),
      toggle_(toggle)
{
    toggle_.setCheckable(true);
    panes_.installEventFilter(this);
    list_.horizontalHeader()->installEventFilter(this);
    connect(&toggle_, &QToolButton::toggled, this, [this] { Arrange(); });
    connect(&panes_, &QSplitter::splitterMoved, this, [this] {
        // The width is only remembered while the pane is unfolded and visible, and never below
        // kLeastWidth, so a folded pane dragged narrow keeps the width it returns at.
        if (!folded_ && side_.isVisible())
            width_ = std::max(kLeastWidth, panes_.sizes().value(0));
    });
    connect(list_.horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Arrange(); });
    Arrange();
}

void FoldingPane::SetWanted(bool wanted)
{
    wanted_ = wanted;
    Arrange();
}

void FoldingPane::SetWidth(int width)
{
    width_ = std::max(kLeastWidth, width);
    if (!folded_)
        StandBeside();
}

bool FoldingPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &panes_ && event->type() == QEvent::Resize)
        Arrange();
    return QObject::eventFilter(watched, event);
}

int FoldingPane::ListNeeds() const
{
    const int scrollBar = list_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list_);
    // The header length is the sum of the column widths. A scroll bar's width and both frame edges
    // are added so that no column is cut off.
    return list_.horizontalHeader()->length() + scrollBar + 2 * list_.frameWidth();
}

void FoldingPane::Arrange()
{
    // For example, a 1000-wide splitter with a 5-wide handle and a list that needs 700 leaves 295,
    // which is enough for a 240-wide pane.
    const bool fits = panes_.width() - panes_.handleWidth() - ListNeeds() >= width_;
    const bool wasFolded = folded_;
    folded_ = wanted_ && !fits;
    toggle_.setVisible(folded_);
    if (!folded_ && toggle_.isChecked()) {
        // Signals are blocked so that unchecking the toggle does not run Arrange again through
        // toggled.
        const QSignalBlocker quiet(&toggle_);
        toggle_.setChecked(false);
    }
    const bool shown = wanted_ && (fits || toggle_.isChecked());
    const bool appears = shown && side_.isHidden();
    side_.setVisible(shown);
    // Sizes are only set when the pane appears or switches between folded and unfolded, so a
    // splitter the person has dragged is not reset on every resize.
    if (shown && (appears || wasFolded != folded_))
        StandBeside();
}

void FoldingPane::StandBeside()
{
    const int total = panes_.width() - panes_.handleWidth();
    // A folded pane opened by the toggle takes at most half the splitter: with a total of 400 and
    // a width of 240, it gets 200.
    const int width = folded_ ? std::min(width_, total / 2) : width_;
    panes_.setSizes({width, std::max(1, total - width)});
}

}  // namespace morvek::app
