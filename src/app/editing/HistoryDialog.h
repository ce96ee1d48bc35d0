#pragma once
// Edit -> "History ...": the changes not saved, one line each, under a first
// line for the archive as it was opened. The changes taken back follow,
// greyed. The line chosen is where the archive goes: back or forth to just
// after that change.

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace morvek::app {

struct HistoryChoice {
    int undo = 0;  // steps to take back
    int redo = 0;  // steps to make again
};

// `done` oldest first; `undone` the next to make again first. None when the
// person cancels or stays where the archive is.
std::optional<HistoryChoice> ChooseFromHistory(const std::vector<std::string>& done,
                                               const std::vector<std::string>& undone, QWidget* parent);

}  // namespace morvek::app
