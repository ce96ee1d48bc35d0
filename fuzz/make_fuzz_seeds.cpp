// Writes a few well-formed and damaged inputs per fuzz target into
// OUT/<target>/, so that the fuzzers start from real structure.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "_MyFunc/Streams.h"
#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"

namespace {

using namespace morvek::fixtures;

void WriteSeeds(const std::filesystem::path& folder, const std::vector<std::string>& seeds)
{
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = (folder / ("seed" + std::to_string(i))).string();
        morvek::TFileStream::Create(path).Write(seeds[i].data(), seeds[i].size());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds OUT\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    WriteSeeds(out / "fuzz_xarc", {
        BuildXArc({{"a.xmg", "abc"}, {"b\\c.tm", "defg"}, {"", ""}}),
        XArcHeader(0, 4, 40) + XArcRecord("short", 100, 1),
        XArcHeader(1, 2, 2147483000) + XArcRecord("x", 2147483000, 0) + XArcRecord("y", 5, 0),
    });
    CirFixture mesh;
    mesh.materials = {{"a", "b", 1}, {"", "c", -1}};
    mesh.bones = {{0x3F800000u, 1, 2, 0xFFFFFFFFu}};
    mesh.meshes = {{0, {{1, 2}, {3, 300}, {-1, 4}}, 2}, {5, {}, 0}};
    CirFixture wrongSignature = mesh;
    wrongSignature.signature = "-NOSELGROUPx";
    WriteSeeds(out / "fuzz_cir", {BuildCir({}), BuildCir(mesh), BuildCir(wrongSignature)});
    const std::uint8_t fill[3] = {1, 2, 3};
    WriteSeeds(out / "fuzz_xmg", {EncodeXmg(TestCard(12, 10, fill), fill), EncodeXmg(TestCard(7, 5, fill), fill, morvek::XmgEncoding::Lossy)});
    TmFileSpec texture;
    TmChunkSpec group;
    group.type = 5;
    group.children = {EncodeTmImage("child", TestCard(4, 4, fill))};
    texture.chunks = {ColourCubePalette(), EncodeTmImage("a", TestCard(8, 8, fill)), group};
    TmFileSpec version2 = texture;
    version2.version = 2;
    WriteSeeds(out / "fuzz_tm", {BuildTm(texture), BuildTm(version2)});
    return 0;
}
