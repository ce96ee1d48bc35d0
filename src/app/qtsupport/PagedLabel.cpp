/*
 * Shows a text in a label and adds pages from a source as the scroll bar nears the end. Show
 * replaces both the text and the source. Scrolled, connected to the vertical bar, appends the next
 * page, and drops the source once it gives an empty page.
 */
#include "PagedLabel.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "QtText.h"
#include "_MyFunc/UserEvents.h"

namespace morvek::app {

PagedLabel::PagedLabel(QLabel* label, QScrollArea* area) : QObject(label), label_(label), area_(area)
{
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &PagedLabel::Scrolled);
}

void PagedLabel::Show(const std::string& text, PageSource morePages)
{
    morePages_ = std::move(morePages);
    label_->setText(ToQtText(ShownText(text)));
    label_->adjustSize();
}

// Within two screens of the end, the next page joins the text.
void PagedLabel::Scrolled(int position)
{
    const QScrollBar* bar = area_->verticalScrollBar();
    // For example, with a maximum of 5000 and a page step of 400, the next page loads once the
    // position reaches 4200.
    if (!morePages_ || position < bar->maximum() - 2 * bar->pageStep())
        return;
    const std::string page = morePages_();
    if (page.empty()) {
        morePages_ = {};
        return;
    }
    label_->setText(label_->text() + ToQtText(ShownText(page)));
    label_->adjustSize();
}

}  // namespace morvek::app
