#pragma once
// The error kinds of file, stream and arithmetic operations. Commands do not
// catch them: they end the running command and reach the window's (or the
// command line's) error report.

#include <stdexcept>
#include <string>

namespace morvek {

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EReadError : public PlatformError {
public:
    EReadError() : PlatformError("Stream read error") {}
};

class EWriteError : public PlatformError {
public:
    EWriteError() : PlatformError("Stream write error") {}
};

class EIntOverflow : public PlatformError {
public:
    EIntOverflow() : PlatformError("Integer overflow") {}
};

// Text: Cannot open file "PATH". REASON
class EFOpenError : public PlatformError {
public:
    EFOpenError(const std::string& path, int errnoValue);
    EFOpenError(const std::string& path, const std::string& reason);
};

// The reason given for a path that names a pipe, a device or a socket.
inline constexpr const char* kNotARegularFile = "It is not a regular file";

// Text: Cannot create file "PATH". REASON
class EFCreateError : public PlatformError {
public:
    EFCreateError(const std::string& path, int errnoValue);
};

// Text: Cannot write file "PATH". REASON
class EFWriteError : public PlatformError {
public:
    EFWriteError(const std::string& path, int errnoValue);
};

// A broken precondition; reported as "MESSAGE (UNIT, line N)".
class EAssertionFailed : public PlatformError {
public:
    EAssertionFailed(const std::string& message, const std::string& unit, int line);
};

// The text of the default error report: the error's text, with "." added
// when its last character sorts after ".".
std::string ErrorReportText(const std::exception& error);
std::string ErrorReportText(std::string text);

}  // namespace morvek
