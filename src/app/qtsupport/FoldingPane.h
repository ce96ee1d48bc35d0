#pragma once
// The folder pane beside the entry list, when there is room for it: the
// list's columns come first. A window too narrow for both folds the pane
// away behind a toggle button (beside the filter box) that opens it on
// demand; once the window is wide enough again, the pane stands beside the
// list at the width it had. View → Folder pane hides pane and toggle alike.

#include <QObject>

class QSplitter;
class QTableView;
class QToolButton;
class QWidget;

namespace morvek::app {

class FoldingPane final : public QObject {
public:
    static constexpr int kDefaultWidth = 240;
    static constexpr int kLeastWidth = 120;

    // `panes` holds `side` first and `list` second; `toggle` opens a folded
    // pane.
    FoldingPane(QSplitter& panes, QWidget& side, QTableView& list, QToolButton& toggle);

    void SetWanted(bool wanted);
    bool Wanted() const { return wanted_; }
    // The width the pane stands at beside the list.
    void SetWidth(int width);
    int Width() const { return width_; }
    bool Folded() const { return folded_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Arrange();
    // The list's width with every column whole.
    int ListNeeds() const;
    void StandBeside();

    QSplitter& panes_;
    QWidget& side_;
    QTableView& list_;
    QToolButton& toggle_;
    bool wanted_ = true;
    bool folded_ = false;
    int width_ = kDefaultWidth;
};

}  // namespace morvek::app
