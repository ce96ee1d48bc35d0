#pragma once
// The core's user events answered by the desktop: message boxes, the Yes/No
// question, the system beep and the keyboard's modifier state. A damaged
// entry can raise an event per pixel or per run, so storms are folded: the
// bell rings at most once per 100 ms, and during one user action a message
// text (its numbers aside) is shown once, the repeats counted in the status
// bar. Each folded event costs a counter increment.

#include <QString>

#include <functional>
#include <map>

#include "_MyFunc/UserEvents.h"

class QWidget;

namespace morvek::app {

class QtUserEvents final : public UserEvents {
public:
    using MessageBox = std::function<void(const QString& text)>;

    // `showBox` shows one modal message; by default an information box.
    explicit QtUserEvents(QWidget* parent, MessageBox showBox = {});
    void Beep() override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& question) override;
    // The question with a check box "Do the same for all remaining files".
    ReplaceAnswer AskReplace(const std::string& title, const std::string& question) override;
    YesNoCancel AskYesNoCancel(const std::string& title, const std::string& question) override;
    bool IsKeyDown(Key key) override;

private:
    QWidget* BoxParent() const;
    void RingAgainIfBeepedMeanwhile();
    void EndActionSoon();
    void EndAction();

    QWidget* parent_;
    MessageBox showBox_;
    bool bellResting_ = false;
    long long beepsWhileResting_ = 0;
    std::map<std::string, long long> repeats_;  // messages shown in this action
    int boxesOpen_ = 0;
    bool actionEndPending_ = false;
};

}  // namespace morvek::app
