#pragma once
// What commands print on stdout. A full disk or a closed pipe must not pass
// for success: the first failed write is remembered, and once the command is
// done its status becomes 1 with "morvek: write error: REASON".

#include <string_view>

namespace morvek::cli {

// Writes to stdout; after a failure further writes are dropped.
void WriteOut(std::string_view bytes);
bool StandardOutputFailed();

// Flushes stdout after a command; false after reporting a failed write
// (its own, or of anyone who wrote to stdout directly).
bool FinishStandardOutput();

}  // namespace morvek::cli
