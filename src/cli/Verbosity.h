#pragma once
// The options of the commands that write many files into a folder: -o DIR,
// -q/--quiet and -v/--verbose.

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace morvek::cli {

struct Verbosity {
    bool quiet = false;    // no progress bar, no summary
    bool verbose = false;  // one line per written file on stdout
};

// -o DIR, required; "-" is refused: files cannot go to standard output.
void AddOutputFolderOption(CLI::App& command, std::string& folder);

void AddVerbosityOptions(CLI::App& command, Verbosity& verbosity);

// Lists a written file when verbose: its path, shown safely, on a line.
void ListWrittenFile(const Verbosity& verbosity, std::string_view path);

}  // namespace morvek::cli
