#pragma once
// Ends the run as a finding when a target's check does not hold: the message
// names the target that failed and why, and libFuzzer keeps the input.

#include <errno.h>  // program_invocation_short_name

#include <cstdio>
#include <cstdlib>
#include <string>

namespace morvek::fuzz {

[[noreturn]] inline void Fail(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::abort();
}

}  // namespace morvek::fuzz
