// morvek: the command-line companion of Morvek extractor, for batch work on
// .xarc archives.

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveInput.h"
#include "CommandLine.h"
#include "Completion.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "TerminalText.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/SafeFiles.h"

namespace {

using namespace morvek::cli;

constexpr int kUsageError = 2;

std::string CommandNames(CLI::App& app)
{
    std::string names;
    for (const CLI::App* command : app.get_subcommands({}))
        names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

// The command the parse reached, if any.
const CLI::App* ParsedCommand(CLI::App& app)
{
    for (const CLI::App* command : app.get_subcommands({}))
        if (command->parsed())
            return command;
    return nullptr;
}

// What went wrong, and where to read more, as GNU tools say it.
int ReportUsageError(CLI::App& app, const CLI::ParseError& error)
{
    const CLI::App* command = ParsedCommand(app);
    const std::vector<std::string> rest = app.remaining();
    if (!command && rest.empty()) {
        std::fprintf(stderr, "Usage: morvek [--events] COMMAND ARCHIVE [ARGUMENTS...]\nCommands: %s\n",
                     CommandNames(app).c_str());
    } else if (!rest.empty()) {
        // What the top level leaves over is either an option nobody knows
        // or the name of a command that does not exist.
        const std::string& word = rest.front();
        ReportError(std::string(word.rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") + word + "'");
    } else {
        ReportError(error.what());
    }
    const bool aboutCommand = command && rest.empty();
    const std::string help = aboutCommand ? "morvek " + command->get_name() + " --help" : "morvek --help";
    std::fprintf(stderr, "Try '%s' for more information.\n", help.c_str());
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv)
{
    morvek::IgnoreFileSizeSignal();
    morvek::RemoveTemporariesOnSignals();

    const std::unique_ptr<CommandLine> line = BuildCommandLine();
    CLI::App& app = line->app;
    const auto& commands = line->commands;

    if (argc >= 2 && std::string(argv[1]) == kCompleteCommand) {
        WriteOut(CompletionAnswer(app, std::vector<std::string>(argv + 2, argv + argc)));
        return FinishStandardOutput() ? 0 : 1;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version: their text must reach stdout like any other.
        if (error.get_exit_code() == 0) {
            std::ostringstream text;
            app.exit(error, text, text);
            WriteOut(text.str());
            return FinishStandardOutput() ? 0 : 1;
        }
        return ReportUsageError(app, error);
    }

    int status = 1;
    try {
        SpoolPipedArchives();
        for (const auto& [command, run] : commands)
            if (command->parsed())
                status = run();
    } catch (const std::exception& error) {
        ReportError(morvek::ErrorReportText(error));
        status = 1;
    }
    if (MessagesWereShown())
        status = std::max(status, 1);
    return FinishStandardOutput() ? status : 1;
}
