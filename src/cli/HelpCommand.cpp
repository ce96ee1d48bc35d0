/*
 * Adds the help subcommand. With no name it prints the whole program's usage through the app's
 * formatter. With a subcommand's name it prints that subcommand's help. With any other name it
 * reports an error on stderr and returns 2.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "Commands.h"
#include "StandardOutput.h"
#include "StderrEvents.h"

namespace morvek::cli {

namespace {

int RunHelp(const CLI::App& app, const std::string& commandName)
{
    if (commandName.empty()) {
        // app.help() would explain the parsed command: this one.
        WriteOut(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
        return 0;
    }
    // An empty filter makes get_subcommands return every subcommand, so "help help" finds this
    // command too.
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->get_name() == commandName) {
            WriteOut(command->help(app.get_name()));
            return 0;
        }
    }
    ReportError("unknown command '" + commandName + "'");
    std::fputs("Try 'morvek --help' for more information.\n", stderr);
    return 2;
}

}  // namespace

CommandRunner AddHelpCommand(CLI::App& app, const GlobalOptions&)
{
    // This is held in a shared_ptr because CLI11 writes the parsed value into this string while
    // parsing, and the returned runner reads it afterwards, long after this function has returned.
    auto commandName = std::make_shared<std::string>();
    auto* command = app.add_subcommand("help", "Show the usage of morvek, or of COMMAND as 'COMMAND --help' does");
    command->add_option("command", *commandName, "The command to explain")->type_name("COMMAND");
    return [commandName, &app] { return RunHelp(app, *commandName); };
}

}  // namespace morvek::cli
