// write_big_pictures DIR: the 4096 x 4096 test card as big.ppm and as an
// archive big.xarc holding it as big.xmg, for the command-level benchmarks.

#include <cstdio>
#include <filesystem>

#include "BigPictures.h"
#include "_MyFunc/Streams.h"
#include "formats/xarc/XArcWriter.h"

int main(int argc, char** argv)
{
    using namespace morvek;
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_big_pictures DIR\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const auto& card = bench::BigCard();
    TFileStream ppm = TFileStream::Create((folder / "big.ppm").string());
    const std::string header = "P6\n" + std::to_string(card.width) + " " + std::to_string(card.height) + "\n255\n";
    ppm.Write(header.data(), header.size());
    ppm.Write(card.rgb.data(), card.rgb.size());

    const std::string& xmg = bench::BigLumaChromaXmg();
    TFileStream archive = TFileStream::Create((folder / "big.xarc").string());
    WriteXArcCatalogue(archive, {{"big.xmg", static_cast<std::int32_t>(xmg.size())}});
    archive.Write(xmg.data(), xmg.size());
    return 0;
}
