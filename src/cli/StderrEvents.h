#pragma once
// User events on the command line: messages go to stderr as
// "morvek: ENTRY: TEXT" (ENTRY while one is being worked on); with --events
// every event is logged there instead, one line each ("beep",
// "message: TEXT", "confirm: TEXT"), so scripts and tests can follow what
// happened. The commands' own failure reports go to stderr too. Every text
// shown passes through EscapeControlBytes: names in it come from archives.

#include <string>
#include <string_view>

#include "_MyFunc/UserEvents.h"

namespace morvek::cli {

// Reports a failure on stderr as "morvek: TEXT".
void ReportError(const std::string& text);

// Whether a message has been shown in this run: every message a reader or
// the copy of an entry shows reports damage, so the command cannot exit 0.
bool MessagesWereShown();

// The entry messages are about from now on ("" for none).
void SetMessageEntry(std::string_view name);

// The entry messages are about while this lives.
class ScopedMessageEntry {
public:
    explicit ScopedMessageEntry(std::string_view name) { SetMessageEntry(name); }
    ~ScopedMessageEntry() { SetMessageEntry({}); }
    ScopedMessageEntry(const ScopedMessageEntry&) = delete;
    ScopedMessageEntry& operator=(const ScopedMessageEntry&) = delete;
};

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
    void LogQuestion(const std::string& question);

    bool logEvents_;
    ConfirmPolicy policy_;
};

// Whether a person can answer questions: stdin and stderr are a terminal.
bool CanAskOnTerminal();

// The report for a file kept because nobody could be asked about it.
std::string KeptWithoutAskingText(std::string_view path);

// The sink installed for the run of one command.
class CommandEvents {
public:
    CommandEvents(bool logEvents, ConfirmPolicy policy) : events_(logEvents, policy), scope_(events_) {}

private:
    StderrEvents events_;
    ScopedUserEvents scope_;
};

}  // namespace morvek::cli
