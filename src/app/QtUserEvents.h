#pragma once
// The core's user events answered by the desktop: message boxes, the Yes/No
// question, the system beep and the keyboard's modifier state.

#include "_MyFunc/UserEvents.h"

class QWidget;

namespace morvek::app {

class QtUserEvents final : public UserEvents {
public:
    explicit QtUserEvents(QWidget* parent) : parent_(parent) {}
    void Beep() override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& question) override;
    // The question with a check box "Do the same for all remaining files".
    ReplaceAnswer AskReplace(const std::string& title, const std::string& question) override;
    bool IsKeyDown(Key key) override;

private:
    QWidget* parent_;
};

}  // namespace morvek::app
