#pragma once
// The subcommands of morvek. Each registers its options on the parsed
// command line and hands back what runs it; a runner returns the exit status
// (0 all went well, 1 something failed; usage errors exit 2 before any runs).

#include <functional>

#include <CLI/CLI.hpp>

namespace morvek::cli {

struct GlobalOptions {
    bool logEvents = false;
};

using CommandRunner = std::function<int()>;

CommandRunner AddListCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddCheckCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddExtractCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddPackCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddTextCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddRenderCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddCatCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddConvertCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddAddCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddRemoveCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddRenameCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddReplaceCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddImportCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddMountCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddFindCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddGrepCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddDiffCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddThumbnailCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddHelpCommand(CLI::App& app, const GlobalOptions& global);

}  // namespace morvek::cli
