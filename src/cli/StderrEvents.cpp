#include "StderrEvents.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace morvek::cli {

namespace {

// Keeps a logged event on one line.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n')
            line += "\\n";
        else
            line += text[i];
    }
    return line;
}

bool AskOnTerminal(const std::string& question)
{
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO))
        return false;
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

void ReportError(const std::string& text)
{
    std::fprintf(stderr, "morvek: %s\n", text.c_str());
}

void StderrEvents::Beep()
{
    if (logEvents_)
        std::fputs("beep\n", stderr);
}

void StderrEvents::ShowMessage(const std::string& text)
{
    if (logEvents_)
        std::fprintf(stderr, "message: %s\n", OneLine(text).c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

bool StderrEvents::Confirm(const std::string&, const std::string& question)
{
    if (logEvents_)
        std::fprintf(stderr, "confirm: %s\n", OneLine(question).c_str());
    switch (policy_) {
    case ConfirmPolicy::AlwaysYes:
        return true;
    case ConfirmPolicy::AlwaysNo:
        return false;
    case ConfirmPolicy::AskOnTerminal:
        return AskOnTerminal(question);
    }
    return false;
}

}  // namespace morvek::cli
