#pragma once
// A segment of the status bar. It never cuts its text off unseen: a segment
// that grows is always as wide as its text; one that elides shows the middle
// as "…" when squeezed, with the whole text as its tool tip. A screen reader
// reads the segment's name (what it is) and its value (what it says now),
// and is told when the value changes.

#include <QLabel>

namespace morvek::app {

class StatusText : public QLabel {
public:
    enum class Fit { Grow, Elide };

    // `name` is what a screen reader calls the segment; `leastWidth` the
    // width it never goes below.
    StatusText(const QString& name, int leastWidth, Fit fit, QWidget* parent = nullptr);

    void SetText(const QString& text);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fit fit_;
    int leastWidth_;
};

// Lets screen readers read what a status segment shows as its value; the
// window installs it once, before it builds its status bar.
void InstallAccessibleStatusText();

}  // namespace morvek::app
