#pragma once
// Runs a program with arguments (no shell) and collects its exit status,
// stdout and stderr.

#include <string>
#include <vector>

namespace morvek::testing {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

CommandResult RunCommand(const std::vector<std::string>& argv);

}  // namespace morvek::testing
