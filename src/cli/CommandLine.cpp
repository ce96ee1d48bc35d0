/*
 * Builds the one CLI11 parser for morvek. It sets the program's name, description and --version
 * flag, requires exactly one subcommand, and binds --events into the GlobalOptions held beside the
 * parser. Each Add…Command function then registers its subcommand and returns a runner, and that
 * runner is paired with the subcommand's CLI::App pointer.
 */
#include "CommandLine.h"

#include <string>

#include "Version.h"

namespace morvek::cli {

std::unique_ptr<CommandLine> BuildCommandLine()
{
    auto line = std::make_unique<CommandLine>();
    CLI::App& app = line->app;
    app.description("morvek: list, check, extract, show, render, convert, pack, modify, mount, search and compare .xarc game archives");
    app.name("morvek");
    const std::string version = std::string("morvek ") + morvek::kVersion;
    app.set_version_flag("--version", version, "Show the version and exit");
    app.require_subcommand(1);
    app.add_flag("--events", line->global.logEvents, "Log every beep, message and question on stderr, one line each");
    for (auto add : {AddListCommand, AddCheckCommand, AddExtractCommand, AddTextCommand, AddRenderCommand,
                     AddCatCommand, AddConvertCommand, AddPackCommand, AddAddCommand, AddRemoveCommand,
                     AddRenameCommand, AddReplaceCommand, AddImportCommand, AddMountCommand, AddFindCommand,
                     AddGrepCommand, AddDiffCommand, AddThumbnailCommand, AddHelpCommand}) {
        CommandRunner runner = add(app, line->global);
        // The subcommand just added is the last in the app's list, so back() pairs each runner
        // with its own command. The pairing is right only while each Add function adds exactly one
        // subcommand.
        line->commands.emplace_back(app.get_subcommands({}).back(), std::move(runner));
    }
    // This runs after every subcommand exists, so that `morvek list --version` prints the version
    // as well as `morvek --version`.
    for (const auto& [command, run] : line->commands)
        command->set_version_flag("--version", version, "Show the version and exit");
    return line;
}

}  // namespace morvek::cli
