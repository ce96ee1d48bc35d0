#pragma once
// Edit -> "History ...": the changes made since the archive was opened, one
// line each, under a first line for the archive as it was opened. The
// changes taken back follow, greyed; after a save, the line where the
// archive on disk stands says so. The line chosen is where the archive goes:
// back or forth to just after that change.

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace morvek::app {

struct HistoryChoice {
    int undo = 0;  // steps to take back
    int redo = 0;  // steps to make again
};

struct History {
    std::vector<std::string> done;    // oldest first
    std::vector<std::string> undone;  // the next to make again first
    // After a save: how many of the changes, counted from the first, the
    // saved archive holds.
    std::optional<std::size_t> savedAfter;
};

// None when the person cancels or stays where the archive is.
std::optional<HistoryChoice> ChooseFromHistory(const History& history, QWidget* parent);

}  // namespace morvek::app
