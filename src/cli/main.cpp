// morvek: the command-line companion of Morvek extractor, for batch work on
// .xarc archives.

#include <cstdio>
#include <vector>

#include "Commands.h"
#include "StderrEvents.h"
#include "Version.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/SafeFiles.h"

int main(int argc, char** argv)
{
    using namespace morvek::cli;
    morvek::IgnoreFileSizeSignal();

    CLI::App app("morvek: list, extract, show, render, convert, pack and modify .xarc game archives", "morvek");
    app.set_version_flag("--version", morvek::kVersion);
    app.require_subcommand(1);
    GlobalOptions global;
    app.add_flag("--events", global.logEvents, "Log every beep, message and question on stderr, one line each");

    const std::vector<std::pair<CLI::App*, CommandRunner>> commands = [&] {
        std::vector<std::pair<CLI::App*, CommandRunner>> all;
        for (auto add : {AddListCommand, AddExtractCommand, AddPackCommand, AddTextCommand, AddRenderCommand,
                          AddConvertCommand, AddAddCommand, AddRemoveCommand, AddRenameCommand, AddReplaceCommand,
                          AddImportCommand}) {
            CommandRunner runner = add(app, global);
            all.emplace_back(app.get_subcommands({}).back(), std::move(runner));
        }
        return all;
    }();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0)
            return app.exit(error);
        std::fprintf(stderr, "morvek: %s\n", error.what());
        return 2;
    }

    try {
        for (const auto& [command, run] : commands)
            if (command->parsed())
                return run();
    } catch (const std::exception& error) {
        ReportError(morvek::ErrorReportText(error));
        return 1;
    }
    return 2;
}
