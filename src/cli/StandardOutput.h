#pragma once
// What commands print on stdout. A full disk or a closed pipe must not pass
// for success: the first failed write is remembered, and once the command is
// done its status becomes 1 with "morvek: write error: REASON".

#include <string_view>

#include "_MyFunc/Streams.h"

namespace morvek::cli {

// Writes to stdout; after a failure further writes are dropped.
void WriteOut(std::string_view bytes);
bool StandardOutputFailed();

// Flushes stdout after a command; false after reporting a failed write
// (its own, or of anyone who wrote to stdout directly).
bool FinishStandardOutput();

// Whether binary output (`what`) may go to stdout: not to a terminal, where
// it would only garble the screen. False after saying so, with the hint to
// give -o FILE.
bool BinaryOutputAllowed(const char* what);

// Bytes on their way to stdout as a stream; a failed write ends the copy
// with EWriteError.
class StandardOutputStream final : public TStream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
    std::int64_t Size() override { return 0; }
};

}  // namespace morvek::cli
