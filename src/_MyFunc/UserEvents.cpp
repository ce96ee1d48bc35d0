/*
 * Keeps one process-wide pointer to the current UserEvents sink. It starts at a silent sink that
 * ignores beeps and messages, answers every question No and reports every key as up.
 * ScopedUserEvents swaps the pointer in and restores the previous value on destruction, so nested
 * scopes must end in reverse order. The free functions forward to whatever sink is current at the
 * moment of the call, cutting each text at its first zero byte.
 */
#include "UserEvents.h"

namespace morvek {

namespace {

class SilentEvents final : public UserEvents {
public:
    void Beep() override {}
    void ShowMessage(const std::string&) override {}
    // AskReplace and AskYesNoCancel fall back to this Confirm through the base class, so they
    // answer No as well.
    bool Confirm(const std::string&, const std::string&) override { return false; }
    bool IsKeyDown(Key) override { return false; }
};

SilentEvents silent;
UserEvents* installed = &silent;
UserEvents& Sink()
{
    return *installed;
}

std::string UpToFirstZero(std::string_view text)
{
    return std::string(ShownText(text));
}

}  // namespace

UserEvents& CurrentUserEvents()
{
    return Sink();
}

std::string_view ShownText(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

ScopedUserEvents::ScopedUserEvents(UserEvents& sink) : previous_(installed)
{
    installed = &sink;
}

ScopedUserEvents::~ScopedUserEvents()
{
    installed = previous_;
}

void Present(const Notices& notices, UserEvents& sink)
{
    // Beeps and messages reach the sink in the order Notices::ForEach visits them.
    notices.ForEach([&sink] { sink.Beep(); },
                    [&sink](const std::string& text) { sink.ShowMessage(UpToFirstZero(text)); });
}

void Present(const Notices& notices)
{
    Present(notices, Sink());
}

AskReplaceQuestion AskThrough(UserEvents& sink)
{
    return [&sink](const std::string& title, const std::string& question) {
        return sink.AskReplace(UpToFirstZero(title), UpToFirstZero(question));
    };
}

AskReplaceQuestion AskInstalledSink()
{
    // Looks up the sink anew on each question, so a ScopedUserEvents installed later redirects it.
    // AskReplace strips the zero bytes.
    return [](const std::string& title, const std::string& question) { return AskReplace(title, question); };
}

void Beep()
{
    Sink().Beep();
}

void ShowMessage(std::string_view text)
{
    Sink().ShowMessage(UpToFirstZero(text));
}

bool ConfirmYesNo(std::string_view title, std::string_view question)
{
    return Sink().Confirm(UpToFirstZero(title), UpToFirstZero(question));
}

ReplaceAnswer AskReplace(std::string_view title, std::string_view question)
{
    return Sink().AskReplace(UpToFirstZero(title), UpToFirstZero(question));
}

YesNoCancel AskYesNoCancel(std::string_view title, std::string_view question)
{
    return Sink().AskYesNoCancel(UpToFirstZero(title), UpToFirstZero(question));
}

bool IsKeyDown(Key key)
{
    return Sink().IsKeyDown(key);
}

}  // namespace morvek
