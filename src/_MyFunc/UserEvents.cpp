#include "UserEvents.h"

namespace morvek {

namespace {

class SilentEvents final : public UserEvents {
public:
    void Beep() override {}
    void ShowMessage(const std::string&) override {}
    bool Confirm(const std::string&, const std::string&) override { return false; }
    bool IsKeyDown(Key) override { return false; }
};

SilentEvents silent;
UserEvents* current = &silent;

std::string UpToFirstZero(std::string_view text)
{
    return std::string(ShownText(text));
}

}  // namespace

UserEvents& CurrentUserEvents()
{
    return *current;
}

std::string_view ShownText(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

ScopedUserEvents::ScopedUserEvents(UserEvents& sink) : previous_(current)
{
    current = &sink;
}

ScopedUserEvents::~ScopedUserEvents()
{
    current = previous_;
}

void Beep()
{
    current->Beep();
}

void ShowMessage(std::string_view text)
{
    current->ShowMessage(UpToFirstZero(text));
}

bool ConfirmYesNo(std::string_view title, std::string_view question)
{
    return current->Confirm(UpToFirstZero(title), UpToFirstZero(question));
}

ReplaceAnswer AskReplace(std::string_view title, std::string_view question)
{
    return current->AskReplace(UpToFirstZero(title), UpToFirstZero(question));
}

bool IsKeyDown(Key key)
{
    return current->IsKeyDown(key);
}

}  // namespace morvek
