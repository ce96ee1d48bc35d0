/*
 * Builds the texts of the file and assertion errors, and the text of the default error report.
 */
#include "Errors.h"

#include <cstdio>
#include <cstring>

namespace morvek {

namespace {
std::string FileErrorText(const char* verb, const std::string& path, int errnoValue)
{
    // errnoValue becomes the system's message, as in: Cannot open file "a.txt". No such file or
    // directory
    return std::string("Cannot ") + verb + " file \"" + path + "\". " + std::strerror(errnoValue);
}
}  // namespace

EFOpenError::EFOpenError(const std::string& path, int errnoValue)
    : PlatformError(FileErrorText("open", path, errnoValue))
{}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : PlatformError(std::string("Cannot open file \"").append(path).append("\". ").append(reason))
{}

EFCreateError::EFCreateError(const std::string& path, int errnoValue)
    : PlatformError(FileErrorText("create", path, errnoValue))
{}

EFWriteError::EFWriteError(const std::string& path, int errnoValue)
    : PlatformError(FileErrorText("write", path, errnoValue))
{}

EAssertionFailed::EAssertionFailed(const std::string& message, const std::string& unit, int line)
    : PlatformError(message + " (" + unit + ", line " + std::to_string(line) + ")")
{}

std::string ErrorReportText(const std::exception& error)
{
    return ErrorReportText(std::string(error.what()));
}

std::string ErrorReportText(std::string text)
{
    // The last byte, taken unsigned, decides: "Integer overflow" ends in 'w' and gains a dot. Text
    // ending in '.', ')' or '!' sorts at or below '.' and is left as it is. An empty text stays
    // empty.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

}  // namespace morvek
