// Writes the demo archive that `make run` opens: a handful of entries of
// every kind the tool knows, built by the fixture writers.

#include <cstdio>

#include "_MyFunc/Streams.h"
#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"

namespace {

using namespace morvek::fixtures;

constexpr std::uint8_t kSky[3] = {40, 90, 200};
constexpr std::uint8_t kGrass[3] = {30, 140, 40};

// A texture container: one palette and three images with their mipmaps,
// the last one nested below an inner chunk.
std::string DemoTexture()
{
    TmFileSpec tm;
    tm.unknown1 = 0x1A;
    TmChunkSpec group;
    group.type = 42;
    group.children = {EncodeTmImage("bark", TestCard(32, 32, kGrass))};
    tm.chunks = {ColourCubePalette(), EncodeTmImage("stone", TestCard(128, 128, kSky)),
                 EncodeTmImage("moss", TestCard(48, 24, kGrass)), group};
    return BuildTm(tm);
}

// A small mesh file with materials, bones and two meshes.
std::string DemoMesh()
{
    CirFixture cir;
    cir.materials = {{"hull", "textures\\hull.tm", 0}, {"glass", "textures\\glass.tm", 1}};
    for (std::uint32_t i = 0; i < 6; ++i)
        cir.bones.push_back({0x3F800000u, i, 0xFFFFFFFFu, 0x40490FDBu});
    cir.meshes = {LargeMesh(240, 80, 5), LargeMesh(36, 12, 3)};
    cir.meshes[1].materInd = 1;
    return BuildCir(cir);
}

std::string BrokenMesh()
{
    CirFixture cir;
    cir.materials = {{"rust", "rust.tm", 3}};
    cir.signature = "-noselgroup_";
    return BuildCir(cir);
}

// Every byte value twice over: no text, so the window shows it in hex.
std::string AllByteValues()
{
    std::string bytes;
    for (int i = 0; i < 512; ++i)
        bytes += static_cast<char>(i & 0xFF);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_archive OUT.xarc\n");
        return 2;
    }
    const std::vector<XArcFixtureEntry> entries = {
        {"readme.txt",
         "Morvek extractor demo archive.\r\nEvery entry here was written by tools/make_demo_archive.\r\n"},
        {"data\\levels\\level01.dat", std::string(4096, '\x5A')},
        {"data\\levels\\level02.dat", std::string(2048, '\xA5')},
        {"data\\empty.bin", ""},
        {"data\\bytes.bin", AllByteValues()},
        {"CONFIG.INI", "[game]\r\nlanguage=en\r\n"},
        {"pictures\\sky.xmg", EncodeXmg(TestCard(160, 120, kSky), kSky)},
        {"pictures\\GRASS.XMG", EncodeXmg(TestCard(96, 64, kGrass), kGrass, morvek::XmgEncoding::Lossy)},
        {"textures\\forest.tm", DemoTexture()},
        {"models\\ship.cir", DemoMesh()},
        {"models\\broken.CIR", BrokenMesh()},
    };
    const std::string archive = BuildXArc(entries);
    morvek::TFileStream::Create(argv[1]).Write(archive.data(), archive.size());
    return 0;
}
