#pragma once
// The morvek program as the command-line tests run it: its path comes from
// the test target (MORVEK_CLI), the arguments as a person types them.

#include <string>
#include <vector>

#include "RunCommand.h"

namespace morvek::testing {

inline CommandResult Morvek(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), MORVEK_CLI);
    return RunCommand(arguments);
}

}  // namespace morvek::testing
