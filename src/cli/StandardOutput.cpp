/*
 * Tracks stdout writes through one file-scope errno: WriteOut drops everything after the first
 * failure, StandardOutputFailed lets loops stop early, StandardOutputStream turns a failure into
 * EWriteError, and FinishStandardOutput flushes at the end and reports the remembered error.
 */
#include "StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "StderrEvents.h"
#include "_MyFunc/Errors.h"

namespace morvek::cli {

namespace {

// errno of the first failed write, 0 while none failed.
int firstWriteError = 0;

// Only the first error is kept; a failure that left errno at 0 is stored as EIO, because 0 means
// no failure.
void Remember(int error)
{
    if (firstWriteError == 0)
        firstWriteError = error != 0 ? error : EIO;
}

}  // namespace

void WriteOut(std::string_view bytes)
{
    if (firstWriteError != 0 || bytes.empty())
        return;
    // Cleared so that a stale errno is not taken for this write's cause.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        Remember(errno);
}

bool StandardOutputFailed()
{
    return firstWriteError != 0;
}

bool BinaryOutputAllowed(const char* what)
{
    if (!::isatty(STDOUT_FILENO))
        return true;
    ReportError(std::string("not writing ") + what +
                " to a terminal: give -o FILE, or send standard output to a file or pipe");
    return false;
}

void StandardOutputStream::Write(const void* buffer, std::size_t count)
{
    WriteOut({static_cast<const char*>(buffer), count});
    if (StandardOutputFailed())
        throw EWriteError();
}

bool FinishStandardOutput()
{
    errno = 0;
    // The flush catches buffered bytes that fail late, and ferror catches failures of code that
    // wrote to stdout directly.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Remember(errno);
    if (firstWriteError == 0)
        return true;
    ReportError("write error: " + std::string(std::strerror(firstWriteError)));
    return false;
}

}  // namespace morvek::cli
