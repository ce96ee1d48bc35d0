#include <gtest/gtest.h>

#include <filesystem>

#include "support/CirBuilder.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/XArcBuilder.h"

namespace morvek {
namespace {

using namespace morvek::testing;

CommandResult Morvek(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), MORVEK_CLI);
    return RunCommand(arguments);
}

class CliTest : public ::testing::Test {
protected:
    std::string Archive(const std::vector<XArcFixtureEntry>& entries)
    {
        WriteFile(archive_, BuildXArc(entries));
        return archive_;
    }
    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
};

TEST_F(CliTest, ListPrintsOneTabSeparatedLinePerEntryWithRawNames)
{
    const auto result = Morvek({"list", Archive({{"pics\\a.XMG", "12345"}, {"caf\xE9.tm", ""}, {"noext", "x"}})});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "0\tpics\\a.XMG\t.XMG\t5\t0\n1\tcaf\xE9.tm\t.tm\t0\t10\n2\tnoext\t\t1\t20\n");
}

TEST_F(CliTest, PackThenExtractRoundTripsAFolderTree)
{
    const std::filesystem::path in = dir_.Path() / "in";
    std::filesystem::create_directories(in / "b" / "deep");
    WriteFile((in / "z.txt").string(), "last");
    WriteFile((in / "b" / "deep" / "x.bin").string(), std::string("\0\1\2", 3));
    WriteFile((in / "a.txt").string(), "first");

    ASSERT_EQ(Morvek({"pack", "-o", archive_, in.string()}).status, 0);
    EXPECT_EQ(Morvek({"list", archive_}).out, "0\ta.txt\t.txt\t5\t0\n1\tb\\deep\\x.bin\t.bin\t3\t0\n2\tz.txt\t.txt\t4\t0\n");

    const std::string out = dir_ / "out";
    const auto result = Morvek({"extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(out + "/b/deep/x.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(ReadFile(out + "/z.txt"), "last");
}

TEST_F(CliTest, ExtractRefusesUnsafeNamesButWritesTheRest)
{
    Archive({{"..\\evil.txt", "bad"}, {"good.txt", "ok"}});
    const std::string out = dir_ / "out";
    const auto result = Morvek({"--events", "extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(out + "/good.txt"), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "evil.txt"));
    EXPECT_NE(result.err.find("beep\nmessage: "), std::string::npos) << result.err;
}

TEST_F(CliTest, ExistingFilesAreKeptReplacedOrReportedAsAsked)
{
    Archive({{"f.txt", "new"}});
    const std::string out = dir_ / "out";
    std::filesystem::create_directories(out);
    WriteFile(out + "/f.txt", "old");

    auto result = Morvek({"--events", "extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("confirm: File 'f.txt' is already exist. Replace it ?\n"), std::string::npos);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "old");

    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "--skip-existing"}).status, 0);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "old");

    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "--overwrite"}).status, 0);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "new");
}

TEST_F(CliTest, ExtractChoosesEntriesByNameOrIndex)
{
    Archive({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    const std::string out = dir_ / "out";
    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "c", "--index", "0"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(out + "/a"));
    EXPECT_FALSE(std::filesystem::exists(out + "/b"));
    EXPECT_TRUE(std::filesystem::exists(out + "/c"));

    const auto result = Morvek({"extract", archive_, "-o", out, "missing", "--index", "9", "--overwrite"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no entry named 'missing'"), std::string::npos);
    EXPECT_NE(result.err.find("no entry at index 9"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsExitTwoAndAMissingArchiveIsAClearError)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"list"}, {"frobnicate"}, {"extract", "x.xarc"}, {"extract", "a", "-o", "b", "--overwrite", "--skip-existing"}}) {
        const auto result = Morvek(arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    const auto result = Morvek({"list", dir_ / "absent.xarc"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("absent.xarc"), std::string::npos);
    EXPECT_NE(result.err.find("No such file"), std::string::npos);
}

TEST_F(CliTest, EventsAreLoggedOneLineEachInOrder)
{
    WriteFile(archive_, XArcHeader(0, 3, 0) + XArcRecord("only", 0, 0));
    const auto result = Morvek({"--events", "list", archive_});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "message: Error. Wrong FilesCount. FilesCount: 3 Real files count 1\n");
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

using namespace morvek::testing;

class CliTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CirFixture good;
        good.materials = {{"m", "m.tm", 4}};
        good.bones = {{1, 2, 3, 0xFFFFFFFFu}};
        good.meshes = {{0, {{0, 2}, {2, 2}}, 1}};
        CirFixture broken = good;
        broken.signature = "-noselgroupX";
        WriteFile(archive_, BuildXArc({{"good.cir", BuildCir(good)}, {"BAD.CIR", BuildCir(broken)}, {"empty.cir", ""}}));
    }
    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
};

TEST_F(CliTextTest, ACirShowsTheSummaryAnEmptyLineAndTheMeshLines)
{
    const auto result = Morvek({"text", archive_, "good.cir"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "Bones Count: 1 [ 1 ]\r\nBone1: min: 0 max 2\r\nUnused bones: 1 \r\nBone2: min: 2 max 2\r\nUnused bones: \r\n"
              "\r\n0 m :: m.tm :: 4\r\n\r\n0)   MaterInd:0  Vertix:2  Triangles:1\r\n");
    const std::string hexRows = Morvek({"text", archive_, "--index", "0", "--level", "2"}).out;
    EXPECT_EQ(hexRows.substr(hexRows.find("0) ")), "0) 00000001 00000002 00000003 FFFFFFFF\r\n");
}

TEST_F(CliTextTest, ReaderAndEntryProblemsAreShownAsEvents)
{
    auto result = Morvek({"--events", "text", archive_, "BAD.CIR"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "beep\nmessage: Wrong signature 1\n");
    EXPECT_NE(result.out.find("0 m :: m.tm :: 4\r\n\r\n"), std::string::npos);

    result = Morvek({"--events", "text", archive_, "empty.cir"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "beep\nmessage: Error. Size of file = 0.\n");
}

}  // namespace
}  // namespace morvek
