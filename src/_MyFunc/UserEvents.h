#pragma once
// The person in front of the program, as the window and the command line
// reach them: a beep, a modal message, a Yes/No question and the state of a
// modifier key. The window answers with real dialogs, the command line on
// stderr, the tests with a recorder. The core never calls it: it hands back
// Notices and takes the replace question as a rule, and the edges present
// and ask through whichever sink is installed. (PopDir, which beeps on an
// empty folder stack, is the one helper below them that calls it.)

#include <string>
#include <string_view>

#include "Notices.h"

namespace morvek {

enum class Key { Shift, Control };

class UserEvents {
public:
    virtual ~UserEvents() = default;
    virtual void Beep() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool Confirm(const std::string& title, const std::string& question) = 0;
    // The same question asked in a run over many files; a sink that cannot
    // offer more than Yes and No asks it as Confirm does.
    virtual ReplaceAnswer AskReplace(const std::string& title, const std::string& question)
    {
        return Confirm(title, question) ? ReplaceAnswer::Yes : ReplaceAnswer::No;
    }
    // A Yes/No/Cancel question; a sink that cannot offer Cancel asks it as
    // Confirm does.
    virtual YesNoCancel AskYesNoCancel(const std::string& title, const std::string& question)
    {
        return Confirm(title, question) ? YesNoCancel::Yes : YesNoCancel::No;
    }
    virtual bool IsKeyDown(Key key) = 0;
};

// Installs a sink for the lifetime of this object and restores the previous
// one afterwards. Without any, events go nowhere and questions answer No.
class ScopedUserEvents {
public:
    explicit ScopedUserEvents(UserEvents& sink);
    ~ScopedUserEvents();
    ScopedUserEvents(const ScopedUserEvents&) = delete;
    ScopedUserEvents& operator=(const ScopedUserEvents&) = delete;

private:
    UserEvents* previous_;
};

// The sink events go to now.
UserEvents& CurrentUserEvents();

// What a label or message box shows of a text: everything before its first
// zero byte.
std::string_view ShownText(std::string_view text);

// Presents collected notices to the installed sink (or to `sink`), in
// order; the window and the command line call it, never the core.
void Present(const Notices& notices);
void Present(const Notices& notices, UserEvents& sink);

// Puts each replace question to whichever sink is installed when it is
// asked, or always to `sink`, which must outlive the rule.
AskReplaceQuestion AskInstalledSink();
AskReplaceQuestion AskThrough(UserEvents& sink);

void Beep();
// Shown texts end at their first zero byte.
void ShowMessage(std::string_view text);
bool ConfirmYesNo(std::string_view title, std::string_view question);
ReplaceAnswer AskReplace(std::string_view title, std::string_view question);
YesNoCancel AskYesNoCancel(std::string_view title, std::string_view question);
bool IsKeyDown(Key key);

}  // namespace morvek
