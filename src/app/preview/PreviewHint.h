#pragma once
// One line over the empty preview area that says what will show there, in
// the palette's placeholder colour, until the first entry is previewed. It
// is drawn, not a label: a screen reader hears it as the preview area's
// description, never as the content of an entry.

#include <QWidget>

namespace morvek::app {

class PreviewHint final : public QWidget {
public:
    // Lies over `area` (in its stacked layout) and describes it.
    explicit PreviewHint(QWidget& area);

    // Shown while nothing has been previewed since the archive opened.
    void Show();
    void Hide();

    static QString Text();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget& area_;
};

}  // namespace morvek::app
