#pragma once
// User events raised on a worker thread, answered on the window's thread:
// every call is carried over and waited for, so message boxes and questions
// appear in the order the work raised them and the work goes on with the
// answer. Calls made on the window's thread itself go straight through.

#include <functional>

#include "_MyFunc/UserEvents.h"

class QObject;

namespace morvek::app {

class GuiThreadEvents final : public UserEvents {
public:
    // Told when a message or question of the work comes up on the window's
    // thread (true) and when it has been answered (false).
    using Asking = std::function<void(bool asking)>;

    // `guiObject` lives on the window's thread; `target` answers there.
    GuiThreadEvents(UserEvents& target, QObject* guiObject, Asking asking = {})
        : target_(target),
          guiObject_(guiObject),
          asking_(std::move(asking))
    {}

    void Beep() override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& question) override;
    ReplaceAnswer AskReplace(const std::string& title, const std::string& question) override;
    bool IsKeyDown(Key key) override;

private:
    template <class Call> auto OnGuiThread(Call call);
    // The same for a call that waits for the person.
    template <class Call> auto AskOnGuiThread(Call call);

    UserEvents& target_;
    QObject* guiObject_;
    Asking asking_;
};

}  // namespace morvek::app
