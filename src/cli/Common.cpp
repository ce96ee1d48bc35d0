#include <cstdio>
#include <stdexcept>

#include "Commands.h"
#include "_MyFunc/Streams.h"

namespace morvek::cli {

void ReportError(const std::string& text)
{
    std::fprintf(stderr, "morvek: %s\n", text.c_str());
}

TXArc LoadArchive(const std::string& path)
{
    // Opening first turns a missing or unreadable file into an error that
    // names the reason.
    TFileStream::OpenRead(path);
    TXArc archive;
    if (!ReadXArc(path, archive))
        throw std::runtime_error("cannot read the catalogue of '" + path + "'");
    return archive;
}

}  // namespace morvek::cli
