#pragma once
// The status bar segment that describes the shown picture: its size, what it
// is made of, and how long the preview took.

#include "qtsupport/StatusText.h"

#include <string>

namespace morvek::app {

class PreviewFacts final : public StatusText {
public:
    explicit PreviewFacts(QWidget* parent = nullptr);

    // Empty facts (no picture) empty the segment.
    void ShowFacts(const std::string& facts, double milliseconds);
    void Clear() { SetText(QString()); }
    // Says first that the entry shown is a change not saved yet.
    void MarkNotSaved();
};

}  // namespace morvek::app
