// Catalogue reading and entry extraction on arbitrary archive bytes. The
// bytes live in an anonymous in-memory file that is opened by path, as the
// program opens archives.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"
#include "formats/xarc/Extract.h"
#include "formats/xarc/XArc.h"

namespace {
constexpr std::int32_t kEntriesToExtract = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("archive", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    morvek::TXArc archive;
    morvek::ReadXArc(path, archive);
    for (std::int32_t i = -1; i < archive.Count() && i < kEntriesToExtract; ++i) {
        morvek::TMemoryStream stream;
        try {
            morvek::ExtractToStream(i, archive, path, stream);
        } catch (const morvek::PlatformError&) {
        }
        if (i >= 0)
            (void)morvek::EntryType(archive.FileName(static_cast<std::size_t>(i)));
    }
    close(fd);
    return 0;
}
