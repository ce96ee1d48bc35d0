// make_picture_archive ARCHIVE FOLDER COUNT SIDE: COUNT test cards of SIDE x
// SIDE as luma/chroma XMG entries of one archive, and the same pictures (as
// they decode) as BMP files in FOLDER, for convert against other tools.

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "_MyFunc/Streams.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/PictureWriters.h"

int main(int argc, char** argv)
{
    using namespace morvek;
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_picture_archive ARCHIVE FOLDER COUNT SIDE\n");
        return 2;
    }
    const std::filesystem::path folder(argv[2]);
    const int count = std::atoi(argv[3]);
    const int side = std::atoi(argv[4]);
    std::filesystem::create_directories(folder);
    std::vector<fixtures::XArcFixtureEntry> entries;
    for (int i = 0; i < count; ++i) {
        // A different flat colour and size of band each time.
        const std::uint8_t fill[3] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                                      static_cast<std::uint8_t>(i * 11)};
        const std::string xmg =
            fixtures::EncodeXmg(fixtures::TestCard(side, side + i % 3, fill), fill, XmgEncoding::Lossy);
        const std::string name = "pictures\\card" + std::to_string(i);
        entries.push_back({name + ".xmg", xmg});
        TXMGFile parsed;
        Notices notices;
        ReadXMG(AsBytes(xmg), parsed, notices);
        WritePicture(*XMGToBitmap(parsed, notices), (folder / ("card" + std::to_string(i) + ".bmp")).string(),
                     PictureFormat::Bmp);
    }
    const std::string archive = fixtures::BuildXArc(entries);
    TFileStream::Create(argv[1]).Write(archive.data(), archive.size());
    return 0;
}
