// Writes a few well-formed and damaged inputs per fuzz target into
// OUT/<target>/, so that the fuzzers start from real structure.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchivePlan.h"
#include "FuzzBudget.h"
#include "PicturePlan.h"
#include "_MyFunc/Streams.h"
#include "cli/CommandLine.h"
#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "imaging/PictureWriters.h"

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

// The seeds of a small target: those that fit its inputs.
std::vector<std::string> SmallSeeds(const std::vector<std::string>& seeds)
{
    std::vector<std::string> small;
    for (const std::string& seed : seeds)
        if (seed.size() <= morvek::fuzz::kSmallInput)
            small.push_back(seed);
    return small;
}

// The seeds of a reader's two targets: the big one takes them all.
void WriteReaderSeeds(const std::filesystem::path& out, const std::string& target,
                      const std::vector<std::string>& seeds)
{
    WriteSeeds(out / target, seeds);
    WriteSeeds(out / (target + "_small"), SmallSeeds(seeds));
}

// Archives of a few entries and changes of every kind: a rename with "/",
// a replacement of the same size (its bytes are written over the copied
// ones), a name that extracts over another, indices past the end.
std::vector<std::string> ArchiveEditSeeds()
{
    using morvek::fuzz::ArchivePlan;
    using morvek::fuzz::EditKind;
    ArchivePlan three;
    three.archiveUnknown = 7;
    three.entries = {{"a.xmg", "abc", 1}, {"b\\c.tm", "defg", -1}, {"", "", 0}};
    ArchivePlan changed = three;
    changed.edits = {
        {.kind = EditKind::Rename, .index = 0, .name = "d/e.xmg"},
        {.kind = EditKind::ReplaceWithBytes, .index = 1, .bytes = "DEFG"},
        {.kind = EditKind::AddBytes, .name = "new", .bytes = "xyz", .unknown = 5},
        {.kind = EditKind::Remove, .index = 2},
        {.kind = EditKind::AddFile, .name = "f", .bytes = "file", .unknown = 9},
        {.kind = EditKind::ReplaceWithFile, .index = 3, .bytes = "longer bytes"},
    };
    ArchivePlan overItself = changed;
    overItself.overItself = true;
    overItself.lock = true;
    ArchivePlan refused = three;
    refused.edits = {
        {.kind = EditKind::AddBytes, .name = "A.XMG", .bytes = "x"},
        {.kind = EditKind::Rename, .index = 1, .name = "../up"},
        {.kind = EditKind::Remove, .index = 9},
        {.kind = EditKind::ReplaceWithBytes, .index = -1, .bytes = "z"},
        {.kind = EditKind::Remove, .index = 0},
        {.kind = EditKind::Rename, .index = 0, .name = "gone"},
    };
    ArchivePlan empty;
    empty.edits = {{.kind = EditKind::AddBytes, .name = "only", .bytes = "1"}};
    std::vector<std::string> seeds;
    for (const ArchivePlan& plan : {three, changed, overItself, refused, empty})
        seeds.push_back(morvek::fuzz::EncodeArchivePlan(plan));
    return seeds;
}

// Pictures for the encoders: a test card each way, a row long enough for
// runs of thousands of tiles, a shared palette chosen again and one kept.
std::vector<std::string> PictureEncodeSeeds()
{
    const std::uint8_t fill[3] = {0, 0, 0};
    std::vector<std::string> seeds;
    const auto add = [&](const RgbPicture& picture, bool lossy, bool version2, bool shared, std::int32_t paletteLength,
                         bool keep = false) {
        morvek::fuzz::PicturePlan plan;
        plan.picture = ToBitmap(picture);
        plan.lossy = lossy;
        plan.tmVersion2 = version2;
        plan.sharedPalette = shared;
        plan.keepPalette = keep;
        plan.paletteLength = paletteLength;
        plan.mipLevels = 3;
        plan.xmgHeader.Unknown1 = 3;
        plan.xmgHeader.ScanLineLength = picture.width * 3;
        seeds.push_back(morvek::fuzz::EncodePicturePlan(plan));
    };
    add(TestCard(12, 10, fill), false, false, false, 216);
    add(TestCard(7, 5, fill), true, true, false, 16);
    add(TestCard(3, 1, fill), false, false, true, 2);
    add(TestCard(9, 6, fill), false, false, true, 16, true);
    add(RgbPicture(512, 32), false, false, false, 256);
    return seeds;
}

// Pictures of each kind the readers take, written by the program's own
// writers.
std::vector<std::string> PictureFileSeeds()
{
    const std::uint8_t fill[3] = {200, 100, 0};
    std::vector<std::string> seeds;
    for (const RgbPicture& picture : {TestCard(12, 10, fill), TestCard(1, 1, fill), TestCard(3, 7, fill)})
        for (morvek::PictureFormat format :
             {morvek::PictureFormat::Png, morvek::PictureFormat::Jpeg, morvek::PictureFormat::Bmp})
            seeds.push_back(morvek::EncodePicture(*ToBitmap(picture), format));
    return seeds;
}

// Entry names for the list forms: plain, with folders, with every kind of
// control byte, escapes spelled out, UTF-8 and bytes that are not, split at
// zero bytes.
std::vector<std::string> ListNameSeeds()
{
    using namespace std::string_literals;
    return {"a.xmg\0b\\c.tm\0\0d.cir"s,
            "tab\there\0line\nend\0bell\a\x7f\x1b[31m"s,
            "\\t\\n\\x41 spelled\0\\"s,
            "\xc3\xa9t\xc3\xa9.tm\0\xc2\x85next\0\xe2\x80\xae"s,
            "\xff\xfe.xmg\0\xed\xa0\x80\0\xc0\xaf\0\x80"s,
            "\"quoted\"\0back\\slash.tm:x"s};
}

// A line per command: the command alone, then with each of its options
// (given a value when it takes one), before an archive; and the lines of
// help and version.
std::vector<std::string> CommandLineSeeds()
{
    using namespace std::string_literals;
    const std::unique_ptr<morvek::cli::CommandLine> line = morvek::cli::BuildCommandLine();
    std::vector<std::string> seeds{"--help"s,  "--version"s, "--events\0list\0a.xarc"s, "list\0--json\0-0\0a.xarc"s,
                                   "nothing"s, ""s};
    for (const CLI::App* command : line->app.get_subcommands({})) {
        const std::string name = command->get_name();
        seeds.push_back(name + "\0a.xarc"s);
        for (const CLI::Option* option : command->get_options()) {
            if (option->get_positional() || option->get_lnames().empty())
                continue;
            const std::string value = option->get_type_size_max() > 0 ? "\0"s + "1" : ""s;
            seeds.push_back(name + "\0--"s + option->get_lnames().front() + value + "\0a.xarc\0e"s);
        }
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds OUT\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    WriteSeeds(out / "fuzz_xarc",
               {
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
    CirFixture manyMeshes;
    manyMeshes.meshes.assign(20000, {0, {}, 0});
    CirFixture manyMaterials;
    manyMaterials.materials.assign(20000, {"m", "t", 1});
    CirFixture someMeshes;
    someMeshes.meshes.assign(200, {0, {}, 0});
    CirFixture someMaterials;
    someMaterials.materials.assign(200, {"m", "t", 1});
    WriteReaderSeeds(out, "fuzz_cir",
                     {BuildCir({}), BuildCir(mesh), BuildCir(wrongSignature), BuildCir(manyMeshes),
                      BuildCir(manyMaterials), BuildCir(someMeshes), BuildCir(someMaterials)});
    const std::uint8_t fill[3] = {1, 2, 3};
    // Large enough that the one-byte runs matter, small enough that building
    // the picture stays quick under the sanitizers.
    XmgHeaderFields large;
    large.width = large.height = 2048;
    std::string kindThreeRuns;
    for (int i = 0; i < 1000; ++i)
        kindThreeRuns += XmgRunHeader(3, 1, true);
    XmgHeaderFields small;
    small.width = small.height = 96;
    WriteReaderSeeds(out, "fuzz_xmg",
                     {EncodeXmg(TestCard(12, 10, fill), fill),
                      EncodeXmg(TestCard(7, 5, fill), fill, morvek::XmgEncoding::Lossy),
                      EncodeXmg(TestCard(32, 31, fill), fill, morvek::XmgEncoding::Lossy),
                      XmgHeader(large) + std::string(65536, '\x40'),  // one-byte runs
                      XmgHeader(large) + std::string(65536, '\x80'), XmgHeader(large) + kindThreeRuns,
                      XmgHeader(small) + std::string(2048, '\x40'), XmgHeader(small) + kindThreeRuns.substr(0, 200)});
    TmFileSpec texture;
    TmChunkSpec group;
    group.type = 5;
    group.children = {EncodeTmImage("child", TestCard(4, 4, fill))};
    texture.chunks = {ColourCubePalette(), EncodeTmImage("a", TestCard(8, 8, fill)), group};
    TmFileSpec version2 = texture;
    version2.version = 2;
    TmFileSpec noPalette;
    noPalette.chunks = {PaletteChunk({}), ImageChunk("void", 1000, 1000, 1, [](int, int, int) { return 9; })};
    TmFileSpec manyImages;
    manyImages.chunks = {PaletteChunk({{1, 2, 3}})};
    for (int i = 0; i < 2000; ++i)
        manyImages.chunks.push_back(ImageChunk("i" + std::to_string(i), 1, 1, 1, [](int, int, int) { return 0; }));
    TmFileSpec smallNoPalette;
    smallNoPalette.chunks = {PaletteChunk({}), ImageChunk("void", 40, 40, 1, [](int, int, int) { return 9; })};
    TmFileSpec someImages;
    someImages.chunks = {PaletteChunk({{1, 2, 3}, {4, 5, 6}})};
    for (int i = 0; i < 60; ++i)
        someImages.chunks.push_back(ImageChunk("i" + std::to_string(i), 2, 1, 2, [](int x, int, int) { return x; }));
    WriteReaderSeeds(out, "fuzz_tm",
                     {BuildTm(texture), BuildTm(version2), BuildTm(noPalette), BuildTm(manyImages),
                      BuildTm(smallNoPalette), BuildTm(someImages)});
    WriteSeeds(out / "fuzz_archive_edit", ArchiveEditSeeds());
    WriteReaderSeeds(out, "fuzz_picture_encode", PictureEncodeSeeds());
    WriteReaderSeeds(out, "fuzz_picture_import", PictureFileSeeds());
    WriteSeeds(out / "fuzz_list_text", ListNameSeeds());
    WriteSeeds(out / "fuzz_cli_args", CommandLineSeeds());
    WriteSeeds(out / "fuzz_settings", {"[TForm1]\nBrightness1=1e39\nLeft=10\n", "[TForm1]\r\nBrightness1=inf\r\n",
                                       "; note\n[Recent]\nFile1=/a b\n[TForm1]\nBrightness1=1,5\n",
                                       "[TForm1]\n" + std::string(200000, 'x') + "=1\n"});
    WriteSeeds(out / "fuzz_stored_number", {"1e39", "inf", "nan", "1,5", " 2", "3E-1", "-1e-45",
                                            "1.7976931348623157e308", "99999999999999999999", "   "});
    return 0;
}
