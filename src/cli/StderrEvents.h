#pragma once
// User events on the command line: messages go to stderr; with --events
// every event is logged there, one line each ("beep", "message: TEXT",
// "confirm: TEXT"), so scripts and tests can follow what happened. The
// commands' own failure reports go to stderr too.

#include <string>

#include "_MyFunc/UserEvents.h"

namespace morvek::cli {

// Reports a failure on stderr as "morvek: TEXT".
void ReportError(const std::string& text);

enum class ConfirmPolicy { AskOnTerminal, AlwaysYes, AlwaysNo };

class StderrEvents final : public UserEvents {
public:
    StderrEvents(bool logEvents, ConfirmPolicy policy) : logEvents_(logEvents), policy_(policy) {}

    void Beep() override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& question) override;
    ReplaceAnswer AskReplace(const std::string& title, const std::string& question) override;
    bool IsKeyDown(Key) override { return false; }

private:
    bool logEvents_;
    ConfirmPolicy policy_;
};

// Whether a person can answer questions: stdin and stderr are a terminal.
bool CanAskOnTerminal();

// The sink installed for the run of one command.
class CommandEvents {
public:
    CommandEvents(bool logEvents, ConfirmPolicy policy) : events_(logEvents, policy), scope_(events_) {}

private:
    StderrEvents events_;
    ScopedUserEvents scope_;
};

}  // namespace morvek::cli
