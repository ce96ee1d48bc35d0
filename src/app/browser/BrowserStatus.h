#pragma once
// The status bar segment of the entry browser, after the window's three
// panels: the selection's size, how many entries the filter lets through,
// and the order of the list.

#include <QString>

#include <cstdint>
#include <optional>

class QStatusBar;

namespace morvek::app {

class StatusText;

struct BrowserFacts {
    int selected = 0;
    std::int64_t selectedBytes = 0;
    int shown = 0;
    int total = 0;
    bool filtering = false;
    QString folder = {};                   // the chosen folder, empty for all entries
    std::optional<int> sortedColumn = {};  // none in catalogue order
    bool descending = false;
};

class BrowserStatus {
public:
    explicit BrowserStatus(QStatusBar& bar);

    // "3 selected, 1.2 MiB · 40 of 1000 entries · sorted by Size, descending"
    static QString Text(const BrowserFacts& facts);
    // "40 of 1000 entries" while filtering, "40 of 1000 entries in data"
    // while a folder is chosen, else "1000 entries".
    static QString CountText(const BrowserFacts& facts);
    void Show(const BrowserFacts& facts);
    StatusText* Segment() const { return segment_; }

private:
    StatusText* segment_;
};

}  // namespace morvek::app
