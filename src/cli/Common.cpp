#include <cstdio>
#include <stdexcept>

#include "Commands.h"
#include "_MyFunc/Streams.h"
#include "_MyFunc/UserEvents.h"
#include "formats/xarc/Extract.h"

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

bool ReadEntry(const TXArc& archive, const std::string& archivePath, std::int32_t index, TMemoryStream& bytes)
{
    if (!ExtractToStream(index, archive, archivePath, bytes)) {
        ReportError("cannot read entry " + std::to_string(index));
        return false;
    }
    bytes.SetPosition(0);
    if (bytes.Size() == 0) {
        Beep();
        ShowMessage("Error. Size of file = 0.");
        return false;
    }
    return true;
}

}  // namespace morvek::cli
