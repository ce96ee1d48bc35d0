// Inputs for the memory and time limits of hostile entries.
//   limits_bench xmg-memory MIB   the XMG reader's peak memory per input byte
//                                 for an entry of one-byte runs
//   limits_bench tm-archive PATH COUNT   an archive with one texture of
//                                 COUNT one-pixel images, for `convert`
//   limits_bench tm-same-names PATH COUNT   the same, every image with one
//                                 name (convert numbers the copies)

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "_MyFunc/Streams.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xmg/Xmg.h"

namespace {

using namespace morvek::fixtures;

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int XmgMemory(long mebibytes)
{
    XmgHeaderFields header;
    header.width = header.height = 16384;
    const std::string bytes = XmgHeader(header) + std::string(static_cast<std::size_t>(mebibytes) << 20, '\x40');
    const long before = PeakKiB();
    morvek::TXMGFile xmg;
    morvek::Notices notices;
    morvek::ReadXMG(morvek::AsBytes(bytes), xmg, notices);
    const double perByte = static_cast<double>(PeakKiB() - before) * 1024 / static_cast<double>(bytes.size());
    std::printf("%.2f\n", perByte);
    return xmg.Tiles.empty() ? 1 : 0;
}

int TmArchive(const char* path, int count, bool sameNames)
{
    TmFileSpec tm;
    tm.chunks = {PaletteChunk({{1, 2, 3}})};
    for (int i = 0; i < count; ++i)
        tm.chunks.push_back(
            ImageChunk(sameNames ? "same" : "i" + std::to_string(i), 1, 1, 1, [](int, int, int) { return 0; }));
    const std::string archive = BuildXArc({{"many.tm", BuildTm(tm)}});
    morvek::TFileStream::Create(path).Write(archive.data(), archive.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "xmg-memory" && argc == 3)
        return XmgMemory(std::atol(argv[2]));
    if ((mode == "tm-archive" || mode == "tm-same-names") && argc == 4)
        return TmArchive(argv[2], std::atoi(argv[3]), mode == "tm-same-names");
    std::fprintf(stderr, "usage: limits_bench xmg-memory MIB | tm-archive PATH COUNT | tm-same-names PATH COUNT\n");
    return 2;
}
