#pragma once
// What a new user sees first, checked the same way at every screen density:
// every column of the list whole without scrolling, and every status
// segment's text readable (whole, or shortened with the whole text as its
// tool tip), no segment over another.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>

#include "WindowAccess.h"

namespace morvek::testing {

inline void ExpectEveryColumnInView(const app::TForm1::TestAccess& ui)
{
    QTableView* list = ui.ListView1();
    const QHeaderView* header = list->horizontalHeader();
    const int widths[] = {300, 50, 70, 70};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(header->sectionSize(column), widths[column]) << column;
        const int left = header->sectionViewportPosition(column);
        EXPECT_GE(left, 0) << column;
        EXPECT_LE(left + header->sectionSize(column), header->viewport()->width()) << "column " << column;
        // And on the screenshot of the window, not only in the header.
        const QRect shown(header->viewport()->mapTo(ui.form.window(), QPoint(left, 0)),
                          QSize(header->sectionSize(column), header->height()));
        EXPECT_TRUE(ui.form.window()->rect().contains(shown)) << "column " << column;
    }
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(ui.form.grab().isNull());
}

inline void ExpectStatusTextsReadable(QStatusBar& bar)
{
    std::vector<QLabel*> segments;
    for (QLabel* label : bar.findChildren<QLabel*>())
        if (label->isVisible() && label->parentWidget() == &bar)
            segments.push_back(label);
    std::sort(segments.begin(), segments.end(),
              [](QLabel* a, QLabel* b) { return a->geometry().left() < b->geometry().left(); });
    for (std::size_t i = 0; i < segments.size(); ++i) {
        QLabel* label = segments[i];
        const std::string text = label->text().toStdString();
        const bool whole = label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_TRUE(whole || label->toolTip() == label->text()) << "\"" << text << "\" is cut";
        if (i + 1 < segments.size()) {
            EXPECT_LE(label->geometry().right(), segments[i + 1]->geometry().left())
                << "\"" << text << "\" lies under \"" << segments[i + 1]->text().toStdString() << "\"";
        }
    }
}

}  // namespace morvek::testing
