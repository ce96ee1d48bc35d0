// The commands that change archives: add, remove, rename, replace, import.

#include <gtest/gtest.h>

#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "imaging/PictureReaders.h"
#include "imaging/PictureWriters.h"
#include "support/MorvekProgram.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

const std::uint8_t kFill[3] = {200, 20, 20};

// Each test gets a fresh temporary folder holding t.xarc, with readme.txt, pics\card.xmg and
// tex\stone.tm, and two loose files to add or import: extra.bin of 8 bytes and pic.png, a 21 x 13
// test card.
class EditCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texture holds one palette chunk and one image, so "--image 2" names an image it does
        // not have.
        TmFileSpec tm;
        tm.chunks = {ColourCubePalette(), EncodeTmImage("stone", TestCard(16, 8, kFill))};
        WriteFile(archive_, BuildXArc({{"readme.txt", "hello"},
                                       {"pics\\card.xmg", EncodeXmg(TestCard(10, 6, kFill), kFill)},
                                       {"tex\\stone.tm", BuildTm(tm)}}));
        WriteFile(dir_ / "extra.bin", "12345678");
        WritePng(*ToBitmap(TestCard(21, 13, kFill)), dir_ / "pic.png");
    }
    // Runs the list command and keeps only its standard output; its status and error text are
    // dropped. Each line reads index, name, extension, size and unknown, separated by tabs, as the
    // expectations below spell out.
    std::string List(const std::string& path) { return Morvek({"list", path}).out; }

    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
};

TEST_F(EditCliTest, AddRenameAndRemoveThenListShowTheExpectedCatalogue)
{
    // The name after --as is given with a slash and is stored with a backslash, as the listing
    // shows; --unknown sets the record's unknown field, listed as 5.
    auto result = Morvek({"add", archive_, dir_ / "extra.bin", "--as", "data/extra.bin", "--unknown", "5"});
    EXPECT_EQ(result.status, 0) << result.err;
    result = Morvek({"rename", archive_, "readme.txt", "docs\\READ.ME"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The entry is stored as pics\card.xmg, so a slash in the name still matches.
    result = Morvek({"remove", archive_, "pics/card.xmg"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The data is replaced but the unknown of 5 set at the add stays, as the expected listing
    // shows.
    result = Morvek({"replace", archive_, "data\\extra.bin", dir_ / "pic.png"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The replaced entry's listed size must be pic.png's byte count, not the 8 bytes of extra.bin.
    const std::string pngSize = std::to_string(ReadFile(dir_ / "pic.png").size());
    const std::string listed = List(archive_);
    // The renamed entry keeps first place and its unknown of 0; its extension is taken from the
    // last dot, so READ.ME lists as .ME.
    EXPECT_EQ(listed.substr(0, listed.find('\n') + 1), "0\tdocs\\READ.ME\t.ME\t5\t0\n");
    // tex\stone.tm moves from index 2 to 1 once pics\card.xmg is gone; its size and unknown are
    // not checked.
    EXPECT_NE(listed.find("\n1\ttex\\stone.tm\t.tm\t"), std::string::npos);
    EXPECT_NE(listed.find("\n2\tdata\\extra.bin\t.bin\t" + pngSize + "\t5\n"), std::string::npos);
    // Three line ends mean exactly three entries: the removed one is gone and the added one comes
    // last.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3);
}

// Every command below must exit 1 with an error containing "morvek: ", and afterwards the whole
// folder must match its snapshot, so no refused command wrote any part of its change or left a
// file behind.
TEST_F(EditCliTest, AnyRefusedChangeWritesNothingAndExitsOne)
{
    const TreeSnapshot before = SnapshotTree(dir_.Path());
    // A remove of one present and one missing entry, and an add of one present and one missing
    // file, are refused whole. Also refused: a name climbing out, a rename to a taken name written
    // with a slash, a folder as replacement, an import into a text entry, a non-picture into an
    // .xmg and an image the texture lacks.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"remove", archive_, "readme.txt", "no-such-entry"},
             {"rename", archive_, "readme.txt", "..\\escape"},
             {"rename", archive_, "readme.txt", "tex/stone.tm"},
             {"add", archive_, dir_ / "extra.bin", dir_ / "missing.bin"},
             {"replace", archive_, "readme.txt", dir_.Path().string()},
             {"import", archive_, "readme.txt", dir_ / "pic.png"},
             {"import", archive_, "pics\\card.xmg", dir_ / "extra.bin"},
             {"import", archive_, "tex\\stone.tm", dir_ / "pic.png", "--image", "2"}}) {
        // Labels each failure with its verb and its last argument.
        SCOPED_TRACE(command[0] + " " + command.back());
        const auto result = Morvek(command);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("morvek: "), std::string::npos);
    }
    EXPECT_EQ(SnapshotTree(dir_.Path()), before);
    // Two files with a single --as name is a usage error, exiting 2 rather than the 1 of a refused
    // change.
    EXPECT_EQ(Morvek({"add", archive_, dir_ / "extra.bin", dir_ / "pic.png", "--as", "x"}).status, 2);
}

TEST_F(EditCliTest, OutputWritesANewArchiveAndKeepsTheOriginal)
{
    // With -o the edited archive goes to another file; the original's bytes must come through
    // untouched.
    const std::string original = ReadFile(archive_);
    const auto result = Morvek({"remove", archive_, "readme.txt", "-o", dir_ / "smaller.xarc"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(archive_), original);
    // 18 characters cover the index, a tab, pics\card.xmg, a tab and ".x": with readme.txt
    // removed, the .xmg entry is now first.
    EXPECT_EQ(List(dir_ / "smaller.xarc").substr(0, 18), "0\tpics\\card.xmg\t.x");
}

TEST_F(EditCliTest, ImportedPicturesRenderBack)
{
    // pic.png is 21 x 13 while the stored .xmg was 10 x 6, so the import changes the size as well
    // as the pixels.
    auto result = Morvek({"import", archive_, "pics\\card.xmg", dir_ / "pic.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    result = Morvek({"render", archive_, "pics\\card.xmg", "-o", dir_ / "back.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto picture = ReadPicture(dir_ / "pic.png");
    const auto back = ReadPicture(dir_ / "back.png");
    ASSERT_TRUE(back);
    // The render is compared with the source over the source's byte count, so the .xmg import must
    // be lossless.
    EXPECT_TRUE(std::equal((*picture)->Bytes(), (*picture)->Bytes() + (*picture)->ByteCount(), (*back)->Bytes()));

    // --image 1 is the texture's only image; rendering with --no-mipmaps gives just the top level,
    // whose width must be the picture's 21.
    result = Morvek({"import", archive_, "tex\\stone.tm", dir_ / "pic.png", "--image", "1"});
    EXPECT_EQ(result.status, 0) << result.err;
    result = Morvek({"render", archive_, "tex\\stone.tm", "--no-mipmaps", "-o", dir_ / "tex.png"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ((*ReadPicture(dir_ / "tex.png"))->Width(), 21);
}

// Two images drawing with one palette: importing into the first chooses the
// palette again and redraws the second, unless the palette is to be kept.
TEST_F(EditCliTest, ImportingIntoAnImageOfASharedPaletteRedrawsTheOthersUnlessItIsKept)
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("one", TestCard(16, 8, kFill)),
                 EncodeTmImage("two", TestCard(8, 8, kFill))};
    const std::string shared = dir_ / "shared.xarc";
    WriteFile(shared, BuildXArc({{"tex\\pair.tm", BuildTm(tm)}}));
    // Renders image 2 of the pair alone into two.png and returns its bytes; each call overwrites
    // the same file, so its bytes are read before the next call.
    const auto second = [&](const std::string& archive) {
        const auto result =
            Morvek({"render", archive, "tex\\pair.tm", "--image", "2", "--no-mipmaps", "-o", dir_ / "two.png"});
        EXPECT_EQ(result.status, 0) << result.err;
        return ReadFile(dir_ / "two.png");
    };
    // The second image's render before any import, the baseline every case compares with.
    const std::string before = second(shared);
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        bool secondRedrawn;
    };
    // With no flag the palette is chosen again and the second image, which shares it, must render
    // differently; with --keep-palette its render must stay byte for byte.
    for (const Case& c : {Case{"chosen again", {}, true}, Case{"kept", {"--keep-palette"}, false}}) {
        SCOPED_TRACE(c.name);
        // Each case writes its own archive through -o, so both start from the unchanged
        // shared.xarc.
        const std::string out = dir_ / (std::string(c.name) + ".xarc");
        std::vector<std::string> command = {"import", shared, "tex\\pair.tm", dir_ / "pic.png", "-o", out};
        command.insert(command.end(), c.flags.begin(), c.flags.end());
        const auto result = Morvek(command);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(second(out) != before, c.secondRedrawn);
    }
    // The import command's help text must list --keep-palette.
    EXPECT_NE(Morvek({"import", "--help"}).out.find("--keep-palette"), std::string::npos);
}

}  // namespace
}  // namespace morvek
