#pragma once
// A user-events sink for tests: records every event in order as one line
// ("beep", "message: TEXT", "confirm: TEXT") and answers questions from a
// script (No once the script runs out).

#include <deque>
#include <string>
#include <vector>

#include "_MyFunc/UserEvents.h"

namespace morvek::testing {

class RecordingEvents final : public UserEvents {
public:
    RecordingEvents() : scope_(*this) {}

    void Beep() override { events.push_back("beep"); }
    void ShowMessage(const std::string& text) override { events.push_back("message: " + text); }
    bool Confirm(const std::string& title, const std::string& question) override
    {
        events.push_back("confirm: " + title + ": " + question);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Answers from `replaceAnswers` while it lasts, then as Confirm does.
    ReplaceAnswer AskReplace(const std::string& title, const std::string& question) override
    {
        if (replaceAnswers.empty())
            return Confirm(title, question) ? ReplaceAnswer::Yes : ReplaceAnswer::No;
        events.push_back("confirm: " + title + ": " + question);
        const ReplaceAnswer answer = replaceAnswers.front();
        replaceAnswers.pop_front();
        return answer;
    }
    // Answers from `yesNoCancelAnswers` while it lasts, then as Confirm does.
    YesNoCancel AskYesNoCancel(const std::string& title, const std::string& question) override
    {
        if (yesNoCancelAnswers.empty())
            return Confirm(title, question) ? YesNoCancel::Yes : YesNoCancel::No;
        events.push_back("confirm: " + title + ": " + question);
        const YesNoCancel answer = yesNoCancelAnswers.front();
        yesNoCancelAnswers.pop_front();
        return answer;
    }
    bool IsKeyDown(Key key) override { return key == Key::Shift ? shiftDown : controlDown; }

    std::vector<std::string> events;
    std::deque<bool> answers;
    std::deque<ReplaceAnswer> replaceAnswers;
    std::deque<YesNoCancel> yesNoCancelAnswers;
    bool shiftDown = false;
    bool controlDown = false;

private:
    ScopedUserEvents scope_;
};

// Notices for a routine of the core, presented to the installed sink as soon
// as the call returns: `ReadTM(bytes, tm, PresentAfterCall{})` puts what the
// reader told in a recorder's log at the place the window would show it.
class PresentAfterCall {
public:
    PresentAfterCall() = default;
    PresentAfterCall(const PresentAfterCall&) = delete;
    PresentAfterCall& operator=(const PresentAfterCall&) = delete;
    ~PresentAfterCall() { Present(notices_); }
    operator Notices&() { return notices_; }

private:
    Notices notices_;
};

}  // namespace morvek::testing

namespace morvek {
// Named where the tests of the core call the core.
using testing::PresentAfterCall;
}  // namespace morvek
