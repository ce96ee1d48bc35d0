// morvek diff, run as the real program over pairs of archives: what each
// pair of entries is told, the forms of the output, pictures compared by
// their pixels, and archives that cannot be compared.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "_MyFunc/ContentHash.h"
#include "fixtures/RgbPicture.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "support/MorvekProgram.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

// Gives the same hex digest the JSON output shows for an entry's bytes.
std::string HashHex(std::string_view bytes)
{
    return HashBytes(AsBytes(bytes)).Hex();
}

// Each Diff call overwrites old.xarc and new.xarc in the test's own TempDir, so cases in a loop
// reuse the two paths.
class DiffCliTest : public ::testing::Test {
protected:
    // Writes both archives and compares them.
    CommandResult Diff(const std::vector<XArcFixtureEntry>& before, const std::vector<XArcFixtureEntry>& after,
                       std::vector<std::string> options = {})
    {
        WriteFile(Old(), BuildXArc(before));
        WriteFile(New(), BuildXArc(after));
        // The command comes first, then the options, then the old and the new archive, in that
        // order.
        options.insert(options.begin(), "diff");
        options.insert(options.end(), {Old(), New()});
        return Morvek(options);
    }
    std::string Old() const { return dir_ / "old.xarc"; }
    std::string New() const { return dir_ / "new.xarc"; }
    TempDir dir_;
};

TEST_F(DiffCliTest, EachPairOfArchivesIsToldEntryByEntry)
{
    struct Case {
        const char* what;
        std::vector<XArcFixtureEntry> before;
        std::vector<XArcFixtureEntry> after;
        std::string out;
    };
    // Rules these cases hold: a rename needs exactly the same bytes, and same-sized but different
    // bytes count as a removal plus an addition. Entries of one name pair up in catalogue order,
    // "/" and "\\" are one separator, and letter case matters. Lines are sorted by the entry's new
    // name: "A y.txt" comes before "R x.txt -> z.txt" because y sorts before z.
    const std::vector<Case> cases = {
        {"the same entries", {{"a.txt", "one"}, {"b.txt", "two"}}, {{"a.txt", "one"}, {"b.txt", "two"}}, ""},
        {"no entries at all", {}, {}, ""},
        {"the same entries in another order", {{"a.txt", "1"}, {"b.txt", "2"}}, {{"b.txt", "2"}, {"a.txt", "1"}}, ""},
        {"other bytes of the same size", {{"a.txt", "abc"}}, {{"a.txt", "abd"}}, "M a.txt\n"},
        {"other bytes of another size", {{"a.txt", "abc"}}, {{"a.txt", "abcd"}}, "M a.txt\n"},
        {"emptied", {{"a.txt", "abc"}}, {{"a.txt", ""}}, "M a.txt\n"},
        {"added", {{"a.txt", "1"}}, {{"a.txt", "1"}, {"b.txt", "2"}}, "A b.txt\n"},
        {"removed", {{"a.txt", "1"}, {"b.txt", "2"}}, {{"a.txt", "1"}}, "D b.txt\n"},
        {"renamed", {{"a.txt", "1"}, {"b.txt", "2"}}, {{"a.txt", "1"}, {"c.txt", "2"}}, "R b.txt -> c.txt\n"},
        {"removed and added with other bytes", {{"b.txt", "2"}}, {{"c.txt", "33"}}, "D b.txt\nA c.txt\n"},
        {"removed and added with bytes of the same size", {{"b.txt", "2"}}, {{"c.txt", "3"}}, "D b.txt\nA c.txt\n"},
        {"a rename whose bytes two added entries hold: the first in the catalogue is the rename",
         {{"x.txt", "same"}},
         {{"z.txt", "same"}, {"y.txt", "same"}},
         "A y.txt\nR x.txt -> z.txt\n"},
        {"two removed entries holding one added entry's bytes: the first in the catalogue is renamed",
         {{"w.txt", "same"}, {"v.txt", "same"}},
         {{"y.txt", "same"}},
         "D v.txt\nR w.txt -> y.txt\n"},
        {"\"/\" and \"\\\" between folders are one name", {{"dir\\a.txt", "1"}}, {{"dir/a.txt", "1"}}, ""},
        {"changed, and \"/\" in its new name", {{"dir\\a.txt", "1"}}, {{"dir/a.txt", "2"}}, "M dir/a.txt\n"},
        {"letter case makes another name", {{"A.txt", "1"}}, {{"a.txt", "1"}}, "R A.txt -> a.txt\n"},
        {"letter case, other bytes", {{"A.txt", "1"}}, {{"a.txt", "2"}}, "D A.txt\nA a.txt\n"},
        {"entries of one name pair in catalogue order",
         {{"a.txt", "1"}, {"a.txt", "2"}},
         {{"a.txt", "1"}, {"a.txt", "3"}},
         "M a.txt\n"},
        {"a second entry of one name", {{"a.txt", "1"}}, {{"a.txt", "1"}, {"a.txt", "2"}}, "A a.txt\n"},
        {"entries of one name pair in order after the catalogues part ways",
         {{"a", "1"}, {"b", "2"}, {"a", "3"}},
         {{"a", "1"}, {"c", "2"}, {"a", "4"}},
         "M a\nR b -> c\n"},
        {"entries of one name pair in order wherever they moved",
         {{"a", "1"}, {"a", "2"}},
         {{"b", "0"}, {"a", "1"}, {"a", "2"}},
         "A b\n"},
        {"empty entries renamed", {{"e1", ""}}, {{"e2", ""}}, "R e1 -> e2\n"},
        {"names with control bytes are escaped as list escapes them",
         {{"tab\there", "1"}},
         {{"new\nline", "2"}, {"esc\x1b[2J", "3"}},
         "A esc\\x1b[2J\nA new\\nline\nD tab\\there\n"},
        {"every kind at once, in order of the names",
         {{"keep", "k"}, {"edit", "e1"}, {"old", "o"}, {"move", "m"}},
         {{"moved", "m"}, {"new", "n"}, {"edit", "e2"}, {"keep", "k"}},
         "M edit\nR move -> moved\nA new\nD old\n"},
    };
    // SCOPED_TRACE names the case in any failure, since every case runs through the same Diff
    // paths.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult result = Diff(c.before, c.after);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        // The exit status is 0 only when nothing is reported and 1 when any difference is; errors
        // stay empty in both cases.
        EXPECT_EQ(result.status, c.out.empty() ? 0 : 1);
    }
}

TEST_F(DiffCliTest, StatAddsTheEntriesAndBytesOfEachKindOfChange)
{
    // Sizes: edit goes from 2 to 3 bytes, new adds 5, old removes 3, move keeps its 4 bytes under
    // a new name, and keep holds 2 unchanged.
    const std::vector<XArcFixtureEntry> before = {{"keep", "kk"}, {"edit", "e1"}, {"old", "ooo"}, {"move", "mmmm"}};
    const std::vector<XArcFixtureEntry> after = {{"moved", "mmmm"}, {"new", "nnnnn"}, {"edit", "e22"}, {"keep", "kk"}};
    const CommandResult result = Diff(before, after, {"--stat"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "M edit\nR move -> moved\nA new\nD old\n"
                          "1 changed (2 -> 3 bytes), 1 added (5 bytes), 1 removed (3 bytes), 1 renamed (4 bytes), "
                          "1 unchanged (2 bytes)\n");
    // Comparing an archive with itself leaves all four entries unchanged: 2 + 2 + 3 + 4 = 11
    // bytes.
    EXPECT_EQ(Diff(before, before, {"--stat"}).out,
              "0 changed (0 -> 0 bytes), 0 added (0 bytes), 0 removed (0 bytes), 0 renamed (0 bytes), "
              "4 unchanged (11 bytes)\n");
}

TEST_F(DiffCliTest, JsonGivesEachDifferenceAsAnObjectWithSizesAndDigests)
{
    // The digests the support layer's tests check against XXH3-128.
    const std::string one = HashHex("1");
    const std::string two = HashHex("2");
    const CommandResult result = Diff({{"caf\xe9", "1"}, {"gone", ""}, {"a\"b", "1"}},
                                      {{"caf\xe9", "2"}, {"added", "2"}, {"q\\uote", "1"}}, {"--json", "--stat"});
    EXPECT_EQ(result.status, 1);
    // Objects follow the same name order as the text output. Indices are catalogue positions, an
    // added entry has only new fields and a removed one only old fields. Removed bytes are 0
    // because "gone" was empty.
    EXPECT_EQ(result.out,
              "{\"differences\":[\n"
              "{\"status\":\"added\",\"name\":\"added\",\"new_index\":1,\"new_size\":1,\"new_xxh128\":\"" + two + "\"},\n"
              "{\"status\":\"changed\",\"name_base64\":\"Y2Fm6Q==\",\"old_index\":0,\"old_size\":1,\"old_xxh128\":\"" +
                  one + "\",\"new_index\":0,\"new_size\":1,\"new_xxh128\":\"" + two + "\"},\n"
              "{\"status\":\"removed\",\"name\":\"gone\",\"old_index\":1,\"old_size\":0,\"old_xxh128\":\"" +
                  HashHex("") + "\"},\n"
              "{\"status\":\"renamed\",\"name\":\"q\\\\uote\",\"old_name\":\"a\\\"b\",\"old_index\":2,\"old_size\":1,"
              "\"old_xxh128\":\"" + one + "\",\"new_index\":2,\"new_size\":1,\"new_xxh128\":\"" + one + "\"}\n"
              "],\n"
              "\"stat\":{\"changed\":{\"entries\":1,\"old_bytes\":1,\"new_bytes\":1},"
              "\"added\":{\"entries\":1,\"old_bytes\":0,\"new_bytes\":1},"
              "\"removed\":{\"entries\":1,\"old_bytes\":0,\"new_bytes\":0},"
              "\"renamed\":{\"entries\":1,\"old_bytes\":1,\"new_bytes\":1},"
              "\"unchanged\":{\"entries\":0,\"old_bytes\":0,\"new_bytes\":0}}}\n");
    // Without --stat, and with no differences, only an empty differences array is written.
    EXPECT_EQ(Diff({{"a", "1"}}, {{"a", "1"}}, {"--json"}).out, "{\"differences\":[]}\n");
}

TEST_F(DiffCliTest, ArchivesThatCannotBeComparedWholeExitTwoAndAreNamed)
{
    const std::string good = BuildXArc({{"a.txt", "hello"}});
    const std::string first = XArcRecord("a.txt", 1, 0);
    const std::string second = XArcRecord("b.txt", 1, 0);
    // The header is 12 bytes, so base is where the data would begin after two records; the fourth
    // case counts one record but puts the data after both.
    const auto base = static_cast<std::int32_t>(12 + first.size() + second.size());
    struct Case {
        const char* what;
        std::string bytes;
        bool missing = false;
        bool folder = false;
    };
    const std::vector<Case> cases = {
        {"missing", "", true},
        {"a folder", "", false, true},
        {"no records where ten are counted", XArcHeader(0, 10, 132)},
        {"fewer records than counted", XArcHeader(0, 2, 0) + XArcRecord("cut.txt", 5, 0)},
        {"a record left out before the data", XArcHeader(0, 1, base) + first + second + "xy"},
        {"a negative count", XArcHeader(0, -1, 12) + "junk"},
        {"an entry with a negative size", XArcHeader(0, 1, 12 + static_cast<std::int32_t>(first.size())) +
                                              XArcRecord("neg.txt", -5, 0) + "data"},
        {"the data ends inside an entry", good.substr(0, good.size() - 2)},
    };
    WriteFile(dir_ / "good.xarc", good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = dir_ / "bad.xarc";
        // The previous case's file or folder is removed first, so "missing" really leaves nothing
        // at the path.
        std::filesystem::remove(bad);
        if (c.folder)
            std::filesystem::create_directory(bad);
        else if (!c.missing)
            WriteFile(bad, c.bytes);
        // The snapshot is taken before both runs, so any file either run creates or changes shows
        // up in the check after them.
        const TreeSnapshot before = SnapshotTree(dir_.Path());
        // The bad archive is tried as the old one in text form and as the new one in JSON form;
        // both must exit 2 with no output and an error that names its path.
        for (const auto& arguments : {std::vector<std::string>{"diff", bad, dir_ / "good.xarc"},
                                      std::vector<std::string>{"diff", "--json", dir_ / "good.xarc", bad}}) {
            const CommandResult result = Morvek(arguments);
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find("morvek: '" + bad + "': "), std::string::npos) << result.err;
        }
        EXPECT_EQ(SnapshotTree(dir_.Path()), before) << "comparing changes nothing";
    }
    // When both archives fail, each problem is told, not only the first.
    const CommandResult both = Morvek({"diff", dir_ / "missing1.xarc", dir_ / "missing2.xarc"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("missing1.xarc"), std::string::npos) << both.err;
    EXPECT_NE(both.err.find("missing2.xarc"), std::string::npos) << "both problems are told: " << both.err;
    EXPECT_EQ(Morvek({"diff", dir_ / "good.xarc"}).status, 2) << "a usage error";
}

// A TM of one image, 4 x 2, in two colours; the palette may list them the
// other way round with the indices swapped, which draws the same pixels.
std::string TwoColourTm(bool paletteSwapped, bool pixelChanged, std::int32_t width = 4)
{
    std::vector<std::array<std::uint16_t, 3>> colours = {{255, 40, 0}, {0, 40, 255}};
    if (paletteSwapped)
        std::swap(colours[0], colours[1]);
    TmFileSpec tm;
    // The callback gives each pixel's palette index as a checkerboard: (x + y) % 2. At (1,1) that
    // is 0; pixelChanged flips it to 1; with the palette swapped it becomes 1 - 1 = 0, the same
    // colour as index 1 before the swap.
    tm.chunks = {PaletteChunk(colours), ImageChunk("wall", width, 2, 1, [&](int x, int y, int) {
                     int colour = (x + y) % 2;
                     if (pixelChanged && x == 1 && y == 1)
                         colour ^= 1;
                     return paletteSwapped ? 1 - colour : colour;
                 })};
    return BuildTm(tm);
}

TEST_F(DiffCliTest, PicturesCompareTheirPixelsSoAPictureEncodedAgainIsToldFromARealChange)
{
    constexpr std::uint8_t kFill[3] = {10, 20, 30};
    const RgbPicture card = TestCard(6, 4, kFill);
    RgbPicture touched = card;
    // XOR with 0x80 moves any byte by exactly 128, so one pixel differs by 128 in one channel.
    touched.At(2, 1)[0] ^= 0x80;
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        std::string facts;
    };
    const std::vector<Case> cases = {
        {"a TM whose palette is in another order", TwoColourTm(false, false), TwoColourTm(true, false),
         "4x2 -> 4x2, 0 pixels differ, largest channel difference 0"},
        {"a TM with one pixel of the other colour", TwoColourTm(false, false), TwoColourTm(true, true),
         "4x2 -> 4x2, 1 pixel differs, largest channel difference 255"},
        {"a TM drawn at another size", TwoColourTm(false, false), TwoColourTm(false, false, 2),
         "4x2 -> 2x2, sizes differ"},
        {"an XMG with one channel of one pixel changed", EncodeXmg(card, kFill), EncodeXmg(touched, kFill),
         "6x4 -> 6x4, 1 pixel differs, largest channel difference 128"},
        {"a picture that cannot be drawn", "BIFF", TwoColourTm(false, false), "not drawn ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An entry whose bytes start with "BIFF" is named pic.tm and every other one pic.xmg, so
        // each picture is read as the kind its name gives.
        const std::string name = c.before.substr(0, 4) == "BIFF" || c.after.substr(0, 4) == "BIFF" ? "pic.tm" : "pic.xmg";
        const CommandResult result =
            Diff({{name, c.before}, {"zz.txt", "a"}}, {{name, c.after}, {"zz.txt", "b"}}, {"--pictures"});
        EXPECT_EQ(result.status, 1) << result.err;
        // A prefix match on the first line lets "not drawn (" end with any reason.
        EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1).rfind("M " + name + "\t" + c.facts, 0), 0u)
            << result.out;
        EXPECT_EQ(result.out.substr(result.out.find('\n') + 1), "M zz.txt\n") << "other entries have no picture facts";
    }
    const CommandResult json = Diff({{"pic.tm", TwoColourTm(false, false)}}, {{"pic.tm", TwoColourTm(true, true)}},
                                    {"--pictures", "--json"});
    EXPECT_NE(json.out.find(",\"picture\":{\"same_size\":true,\"old_width\":4,\"old_height\":2,\"new_width\":4,"
                            "\"new_height\":2,\"differing_pixels\":1,\"largest_channel_difference\":255}}"),
              std::string::npos)
        << json.out;
    // Without --pictures, a TM whose palette order changed differs only in bytes and is reported
    // as a plain change.
    const CommandResult without = Diff({{"pic.tm", TwoColourTm(false, false)}}, {{"pic.tm", TwoColourTm(true, false)}});
    EXPECT_EQ(without.out, "M pic.tm\n") << "pictures are drawn only when asked";
}

// Writes into a 32-byte buffer and truncates anything longer; Numbered("e%05d", 42) is "e00042",
// so the zero padding makes name order match number order.
std::string Numbered(const char* format, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

TEST_F(DiffCliTest, ManyEntriesComeInTheSameOrderOnAnyNumberOfThreads)
{
    // More entries than one job takes, so both archives are hashed in
    // several pieces at once.
    std::vector<XArcFixtureEntry> before, after;
    std::string expected;
    // Seventy entries (500, 1500, ..., 69500) are removed and seventy-one (0, 997, ..., 69790)
    // changed; no number below 70000 is in both sets. Since these names come in order, expected is
    // already sorted.
    for (int i = 0; i < 70000; ++i) {
        const std::string name = Numbered("e%05d", i);
        before.push_back({name, Numbered("v%d", i)});
        if (i % 1000 == 500) {
            expected += "D " + name + "\n";
            continue;
        }
        const bool changed = i % 997 == 0;
        after.push_back({name, Numbered(changed ? "w%d" : "v%d", i)});
        if (changed)
            expected += "M " + name + "\n";
    }
    // Fourteen f names are added; they sort after every e name, so they follow at the end of
    // expected.
    for (int i = 0; i < 70000; i += 5000) {
        const std::string name = Numbered("f%05d", i);
        after.push_back({name, Numbered("new%d", i)});
        expected += "A " + name + "\n";
    }
    WriteFile(Old(), BuildXArc(before));
    WriteFile(New(), BuildXArc(after));
    for (const char* threads : {"MORVEK_THREADS=1", "MORVEK_THREADS=4"}) {
        SCOPED_TRACE(threads);
        // env sets MORVEK_THREADS for the child alone; the output must be identical with one and
        // with four threads.
        const CommandResult result = RunCommand({"/usr/bin/env", threads, MORVEK_CLI, "diff", Old(), New()});
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, expected);
    }
}

TEST_F(DiffCliTest, EntriesPastTwoGibibytesAreReadWhereTheyLie)
{
    // An old archive of a 2 GiB entry (a hole on disk) and a small one
    // after it; the new one holds the small one alone.
    const std::string head = XArcHeader(0, 2, 0);
    // huge.bin is INT32_MAX bytes, so tail.txt's data lies at base + 2147483647, past what a
    // 32-bit signed offset can hold.
    const std::string records = XArcRecord("huge.bin", INT32_MAX, 0) + XArcRecord("tail.txt", 4, 0);
    const auto base = static_cast<std::int32_t>(head.size() + records.size());
    // The header is written again with the real data offset, now that the record bytes are known.
    WriteFile(Old(), XArcHeader(0, 2, base) + records);
    {
        const int fd = ::open(Old().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The sum is taken in off_t so it does not overflow a 32-bit int; the bytes before it stay
        // a hole, and the file never needs 2 GiB of disk.
        const off_t tail = static_cast<off_t>(base) + INT32_MAX;
        ASSERT_EQ(::pwrite(fd, "tail", 4, tail), 4);
        ::close(fd);
    }
    WriteFile(New(), BuildXArc({{"tail.txt", "tail"}}));
    const CommandResult result = Morvek({"diff", Old(), New()});
    EXPECT_EQ(result.status, 1) << result.err;
    // Only huge.bin is reported, so tail.txt was read at its true offset past 2 GiB and matched
    // the new archive's bytes.
    EXPECT_EQ(result.out, "D huge.bin\n") << "the small entry is read past 2 GiB and found unchanged";
}

}  // namespace
}  // namespace morvek
