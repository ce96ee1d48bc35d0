#pragma once
// The command line of morvek: every command registered with its options on
// one CLI11 parser, each with what runs it once the line is parsed.

#include <memory>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "Commands.h"

namespace morvek::cli {

struct CommandLine {
    CLI::App app;
    GlobalOptions global;
    std::vector<std::pair<CLI::App*, CommandRunner>> commands;
};

// The runners refer to the options inside, so it stays where it is made.
std::unique_ptr<CommandLine> BuildCommandLine();

}  // namespace morvek::cli
