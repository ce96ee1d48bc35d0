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

std::string AnswerOnTerminal(const std::string& question, const char* choices)
{
    std::fprintf(stderr, "%s %s ", question.c_str(), choices);
    std::fflush(stderr);
    std::string answer;
    std::getline(std::cin, answer);
    return answer;
}

bool AskOnTerminal(const std::string& question)
{
    if (!CanAskOnTerminal())
        return false;
    const std::string answer = AnswerOnTerminal(question, "[y/N]");
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Upper-case "A" and "N" stand for all remaining files, as the prompt says.
ReplaceAnswer AskReplaceOnTerminal(const std::string& question)
{
    if (!CanAskOnTerminal())
        return ReplaceAnswer::No;
    for (;;) {
        const std::string answer = AnswerOnTerminal(question, "[y]es/[n]o/[A]ll/[N]one/[q]uit");
        if (answer == "y" || answer == "yes")
            return ReplaceAnswer::Yes;
        if (answer == "n" || answer == "no" || answer.empty())
            return ReplaceAnswer::No;
        if (answer == "A" || answer == "all")
            return ReplaceAnswer::YesToAll;
        if (answer == "N" || answer == "none")
            return ReplaceAnswer::NoToAll;
        if (answer == "q" || answer == "quit" || !std::cin)
            return ReplaceAnswer::Quit;
    }
}

}  // namespace

bool CanAskOnTerminal()
{
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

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

ReplaceAnswer StderrEvents::AskReplace(const std::string&, const std::string& question)
{
    if (logEvents_)
        std::fprintf(stderr, "confirm: %s\n", OneLine(question).c_str());
    switch (policy_) {
    case ConfirmPolicy::AlwaysYes:
        return ReplaceAnswer::Yes;
    case ConfirmPolicy::AlwaysNo:
        return ReplaceAnswer::No;
    case ConfirmPolicy::AskOnTerminal:
        return AskReplaceOnTerminal(question);
    }
    return ReplaceAnswer::No;
}

}  // namespace morvek::cli
