#pragma once
// The Info tab beside the picture: the shown entry's header text (XMG, TM)
// or mesh summary (CIR) in a monospaced, selectable, copyable text, with a
// button that adds the TM's chunk list or the CIR's bone rows as a click on
// the header label gives them (Shift and Ctrl as there).

#include <QWidget>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace morvek::app {

class InfoTab final : public QWidget {
public:
    explicit InfoTab(QWidget* parent = nullptr);

    // `details` gives the text the button adds; none hides the button.
    void ShowText(const std::string& text, const QString& detailsCaption = {},
                  std::function<std::string()> details = {});
    void Clear() { ShowText({}); }
    void ShowDetails();

    QString Text() const;
    QPushButton* DetailsButton() const { return detailsButton_; }

private:
    QPlainTextEdit* text_;
    QPushButton* detailsButton_;
    std::string shown_;
    std::function<std::string()> details_;
};

}  // namespace morvek::app
