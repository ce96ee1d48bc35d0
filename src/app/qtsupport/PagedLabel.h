#pragma once
// A label in a scrolling area that shows a long text a page at a time: once
// the view comes near the end of what is shown, the next page joins it, so
// a text of millions of lines is never laid out at once.

#include <functional>
#include <string>

#include <QObject>

class QLabel;
class QScrollArea;

namespace morvek::app {

class PagedLabel : public QObject {
public:
    // `morePages` gives the next page, empty once the text is over.
    using PageSource = std::function<std::string()>;

    PagedLabel(QLabel* label, QScrollArea* area);

    // Shows `text` up to its first zero byte; a text of its own ends the
    // pages of an earlier one.
    void Show(const std::string& text, PageSource morePages = {});

private:
    void Scrolled(int position);

    QLabel* label_;
    QScrollArea* area_;
    PageSource morePages_;
};

}  // namespace morvek::app
