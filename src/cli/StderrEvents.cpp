/*
 * Writes every stderr line and prompt under a ProgressPause, so a running progress bar never
 * overlaps them. Messages carry "morvek: " and the current entry name, which is kept in file-scope
 * state, and messageShown records that any message appeared. Confirm and AskReplace first log the
 * question when events are logged, then answer by policy; asking on the terminal happens only when
 * stdin and stderr are both terminals, and otherwise declines.
 */
#include "StderrEvents.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "Progress.h"
#include "TerminalText.h"

namespace morvek::cli {

namespace {

// Set by SetMessageEntry; empty means messages carry no entry prefix.
std::string messageEntry;
bool messageShown = false;

void PrintLine(const std::string& line)
{
    // Clears the bar's line for the print; its destructor draws the bar again below the text.
    const ProgressPause pause;
    std::fprintf(stderr, "%s\n", line.c_str());
    // Flushed so the text is out before the pause's destructor redraws the bar.
    std::fflush(stderr);
}

std::string AnswerOnTerminal(const std::string& question, const char* choices)
{
    const ProgressPause pause;
    std::fprintf(stderr, "%s %s ", EscapeControlBytes(question).c_str(), choices);
    std::fflush(stderr);
    std::string answer;
    // An empty line or end of input leaves the answer empty, which both askers treat as no.
    std::getline(std::cin, answer);
    return answer;
}

bool AskOnTerminal(const std::string& question)
{
    if (!CanAskOnTerminal())
        return false;
    const std::string answer = AnswerOnTerminal(question, "[y/N]");
    // Only exact "y", "Y" or "yes" accept; "YES" or " y" count as no.
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Upper-case "A" and "N" stand for all remaining files, as the prompt says.
ReplaceAnswer AskReplaceOnTerminal(const std::string& question)
{
    if (!CanAskOnTerminal())
        return ReplaceAnswer::No;
    // An unrecognised answer asks again; case matters, so "a" repeats the question while "A" means
    // all.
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

std::string KeptWithoutAskingText(std::string_view path)
{
    std::string text = "'";
    return text.append(path).append(
        "' exists and was kept: no terminal can answer whether to replace it (use --overwrite or --skip-existing)");
}

void ReportError(const std::string& text)
{
    PrintLine("morvek: " + EscapeControlBytes(text));
}

bool MessagesWereShown()
{
    return messageShown;
}

void SetMessageEntry(std::string_view name)
{
    messageEntry = name;
}

void StderrEvents::Beep()
{
    if (logEvents_)
        PrintLine("beep");
}

void StderrEvents::ShowMessage(const std::string& text)
{
    messageShown = true;
    // With --events the line reads "message: TEXT" and the entry name is left out; otherwise it
    // reads "morvek: ENTRY: TEXT".
    std::string line = logEvents_ ? "message: " : "morvek: ";
    if (!logEvents_ && !messageEntry.empty())
        line.append(EscapeControlBytes(messageEntry)).append(": ");
    PrintLine(line.append(EscapeControlBytes(text)));
}

void StderrEvents::LogQuestion(const std::string& question)
{
    if (logEvents_)
        PrintLine("confirm: " + EscapeControlBytes(question));
}

bool StderrEvents::Confirm(const std::string&, const std::string& question)
{
    // Logged before the policy decides, so fixed-answer runs still show each question under
    // --events.
    LogQuestion(question);
    switch (policy_) {
    case ConfirmPolicy::AlwaysYes:
        return true;
    case ConfirmPolicy::AlwaysNo:
        return false;
    case ConfirmPolicy::AskOnTerminal:
        return AskOnTerminal(question);
    }
    // Reached only for a value outside the enum.
    return false;
}

ReplaceAnswer StderrEvents::AskReplace(const std::string&, const std::string& question)
{
    LogQuestion(question);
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
