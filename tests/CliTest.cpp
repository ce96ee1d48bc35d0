/*
 * Tests the morvek command line by running the built program through the Morvek helper and
 * comparing its status, stdout and stderr exactly. Archives are built byte for byte by the fixture
 * builders into each test's own temporary folder, some of them cut short or holding awkward names.
 * Status 0 means success, 1 means something could not be read, written or decoded, and 2 means a
 * usage error. With --events, problems arrive on stderr as "beep", "message:" and "confirm:" lines
 * in order. The groups cover listing, extraction and name patterns, check, the reader text of cir,
 * tm and xmg entries, picture output, threads and planted links.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <png.h>

#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/Brightness.h"
#include "support/RecordingEvents.h"
#include "support/MorvekProgram.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;

// Passed both to TestCard and to EncodeXmg, so the sound archive of the check test decodes
// cleanly.
constexpr std::uint8_t kCheckFill[3] = {0, 64, 128};

class CliTest : public ::testing::Test {
protected:
    // Overwrites the one archive file on each call and returns its path, so a test can build the
    // archive inside the command line it runs.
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
    // Each line holds the index, the raw name, the extension as stored (case kept), the size, and
    // a last value that the builder gives as 0, 10, 20 in entry order. A missing extension leaves
    // the third column empty, as "noext" shows.
    const auto result = Morvek({"list", Archive({{"pics\\a.XMG", "12345"}, {"caf\xE9.tm", ""}, {"noext", "x"}})});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "0\tpics\\a.XMG\t.XMG\t5\t0\n1\tcaf\xE9.tm\t.tm\t0\t10\n2\tnoext\t\t1\t20\n");
}

// Names an archive may hold that break line-based reading or the terminal.
const std::vector<XArcFixtureEntry> kAwkwardNames = {
    {"tab\there.txt", "1"},
    {"two\nlines.tm", ""},
    {"esc\x1b[2J\x7f\xc2\x9b.xmg", "333"},
    {"caf\xe9.XMG", "22"},
    {"q\"uote\\d\xc3\xbc.cir", "4444"},
};

// Tab and newline become \t and \n and other control bytes become \x escapes. The test also
// expects \xc2\x9b escaped, while \xe9 and \xc3\xbc pass through untouched. The quote and
// backslash in the last name stay as they are.
TEST_F(CliTest, ListLinesShowControlBytesEscapedSoEachEntryIsOneLine)
{
    const auto result = Morvek({"list", Archive(kAwkwardNames)});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "0\ttab\\there.txt\t.txt\t1\t0\n"
                          "1\ttwo\\nlines.tm\t.tm\t0\t10\n"
                          "2\tesc\\x1b[2J\\x7f\\xc2\\x9b.xmg\t.xmg\t3\t20\n"
                          "3\tcaf\xe9.XMG\t.XMG\t2\t30\n"
                          "4\tq\"uote\\d\xc3\xbc.cir\t.cir\t4\t40\n");
}

TEST_F(CliTest, ListNullGivesTheExactNamesEachEndedByANulByte)
{
    // Nothing is escaped here: each name is written exactly and ended by one NUL, so any byte but
    // NUL survives.
    const auto result = Morvek({"list", "--null", Archive(kAwkwardNames)});
    EXPECT_EQ(result.status, 0);
    std::string expected;
    for (const XArcFixtureEntry& entry : kAwkwardNames)
        expected += entry.name + '\0';
    EXPECT_EQ(result.out, expected);
    // -0 is the short form of --null and gives the same bytes.
    EXPECT_EQ(Morvek({"list", "-0", archive_}).out, expected);
}

TEST_F(CliTest, ListJsonGivesTheExactNamesAsTextOrAsBase64Bytes)
{
    const auto result = Morvek({"list", "--json", Archive(kAwkwardNames)});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "[\n"
              "{\"index\":0,\"name\":\"tab\\u0009here.txt\",\"type\":\".txt\",\"size\":1,\"unknown\":0},\n"
              "{\"index\":1,\"name\":\"two\\u000alines.tm\",\"type\":\".tm\",\"size\":0,\"unknown\":10},\n"
              "{\"index\":2,\"name\":\"esc\\u001b[2J\x7f\xc2\x9b.xmg\",\"type\":\".xmg\",\"size\":3,\"unknown\":20},\n"
              "{\"index\":3,\"name_base64\":\"Y2Fm6S5YTUc=\",\"type\":\".XMG\",\"size\":2,\"unknown\":30},\n"
              "{\"index\":4,\"name\":\"q\\\"uote\\\\d\xc3\xbc.cir\",\"type\":\".cir\",\"size\":4,\"unknown\":40}\n"
              "]\n");
    // An archive without entries still gives a well-formed empty array.
    EXPECT_EQ(Morvek({"list", "--json", Archive({})}).out, "[\n]\n");
}

TEST_F(CliTest, PackThenExtractRoundTripsAFolderTree)
{
    const std::filesystem::path in = dir_.Path() / "in";
    std::filesystem::create_directories(in / "b" / "deep");
    WriteFile((in / "z.txt").string(), "last");
    WriteFile((in / "b" / "deep" / "x.bin").string(), std::string("\0\1\2", 3));
    WriteFile((in / "a.txt").string(), "first");

    // The tree is written in the order z, x, a, yet listed a, b\deep\x.bin, z: entries are stored
    // in sorted path order with backslash separators, and packed entries carry 0 in the last
    // column.
    ASSERT_EQ(Morvek({"pack", "-o", archive_, in.string()}).status, 0);
    EXPECT_EQ(Morvek({"list", archive_}).out,
              "0\ta.txt\t.txt\t5\t0\n1\tb\\deep\\x.bin\t.bin\t3\t0\n2\tz.txt\t.txt\t4\t0\n");

    const std::string out = dir_ / "out";
    const auto result = Morvek({"extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(out + "/b/deep/x.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(ReadFile(out + "/z.txt"), "last");
}

TEST_F(CliTest, ExtractRefusesUnsafeNamesButWritesTheRest)
{
    // The first name climbs out of the destination. If it were written, it would land in dir_,
    // beside out.
    Archive({{"..\\evil.txt", "bad"}, {"good.txt", "ok"}});
    const std::string out = dir_ / "out";
    const auto result = Morvek({"--events", "extract", archive_, "-o", out});
    // Status 1 even though good.txt was written: one refused entry fails the run.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(out + "/good.txt"), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "evil.txt"));
    // With --events, the refusal shows as a beep followed by a message line.
    EXPECT_NE(result.err.find("beep\nmessage: "), std::string::npos) << result.err;
}

TEST_F(CliTest, ExistingFilesAreKeptReplacedOrReportedAsAsked)
{
    Archive({{"f.txt", "new"}});
    const std::string out = dir_ / "out";
    std::filesystem::create_directories(out);
    WriteFile(out + "/f.txt", "old");

    // Without a terminal the question is logged as a confirm event and the file is kept, which
    // counts as a failure.
    auto result = Morvek({"--events", "extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "confirm: File 'f.txt' is already exist. Replace it ?\nmorvek: '" + out +
                              "/f.txt' exists and was kept: no terminal can answer whether to replace it (use "
                              "--overwrite or --skip-existing)\n");
    EXPECT_EQ(ReadFile(out + "/f.txt"), "old");

    // --skip-existing keeps the file without asking, so the run succeeds.
    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "--skip-existing"}).status, 0);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "old");

    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "--overwrite"}).status, 0);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "new");
}

TEST_F(CliTest, ExtractChoosesEntriesByNameOrIndex)
{
    Archive({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    const std::string out = dir_ / "out";
    // A name and an index combine: "c" and index 0 choose a and c, leaving b out.
    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "c", "--index", "0"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(out + "/a"));
    EXPECT_FALSE(std::filesystem::exists(out + "/b"));
    EXPECT_TRUE(std::filesystem::exists(out + "/c"));

    // --overwrite stops a and c, already written above, from raising questions. Both bad selectors
    // are then reported in one run rather than only the first.
    const auto result = Morvek({"extract", archive_, "-o", out, "missing", "--index", "9", "--overwrite"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no entry named 'missing'"), std::string::npos);
    EXPECT_NE(result.err.find("no entry at index 9"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsSayWhatIsWrongAndWhereHelpIsAndExitTwo)
{
    Archive({{"a", "A"}, {"b", "B"}});
    const std::string tryMain = "Try 'morvek --help' for more information.\n";
    // One usage error: its arguments, the expected start of stderr and the expected end of stderr.
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;  // empty: any
        std::string lastLine;
    };
    const std::vector<Case> cases = {
        {{}, "Usage: morvek [--events] COMMAND ARCHIVE [ARGUMENTS...]\n", tryMain},
        {{"bogus"}, "morvek: unknown command 'bogus'\n", tryMain},
        {{"--bogus"}, "morvek: unknown option '--bogus'\n", tryMain},
        {{"--bogus", "list", archive_}, "morvek: unknown option '--bogus'\n", tryMain},
        {{"list"}, "", "Try 'morvek list --help' for more information.\n"},
        {{"list", archive_, "--bogus"}, "", "Try 'morvek list --help' for more information.\n"},
        {{"extract", "x.xarc"}, "", "Try 'morvek extract --help' for more information.\n"},
        {{"extract", archive_, "-o", dir_ / "o", "--overwrite", "--skip-existing"},
         "",
         "Try 'morvek extract --help' for more information.\n"},
        {{"convert", archive_, "-o", dir_ / "o", "--overwrite", "--skip-existing"},
         "",
         "Try 'morvek convert --help' for more information.\n"},
        {{"extract", archive_, "-o", dir_ / "o", "-q", "-v"},
         "",
         "Try 'morvek extract --help' for more information.\n"},
        {{"text", archive_},
         "morvek: name exactly one entry: ENTRY or --index N\n",
         "Try 'morvek text --help' for more information.\n"},
        {{"text", archive_, "a", "b"}, "", "Try 'morvek text --help' for more information.\n"},
        {{"text", archive_, "a", "--index", "1"}, "", "Try 'morvek text --help' for more information.\n"},
        {{"text", archive_, "--index", "0", "--index", "1"}, "", "Try 'morvek text --help' for more information.\n"},
        {{"cat", archive_},
         "morvek: name exactly one entry: ENTRY or --index N\n",
         "Try 'morvek cat --help' for more information.\n"},
        {{"render", archive_, "a", "-o", "-", "--format", "1"},
         "",
         "Try 'morvek render --help' for more information.\n"},
        {{"render", archive_, "a", "-o", "-", "--format", "gif"},
         "",
         "Try 'morvek render --help' for more information.\n"},
        {{"list", "--json", "-0", archive_}, "", "Try 'morvek list --help' for more information.\n"},
        {{"extract", archive_, "-o", "-"},
         "morvek: --output: extract writes files into a folder, not to standard output: "
         "use 'morvek cat ARCHIVE ENTRY' for one entry's bytes (a folder named '-': -o ./-)\n",
         "Try 'morvek extract --help' for more information.\n"},
        {{"convert", archive_, "--output", "-"},
         "morvek: --output: convert writes files into a folder",
         "Try 'morvek convert --help' for more information.\n"},
    };
    // An empty firstLine matches any start, because substr(0, 0) is empty.
    for (const Case& c : cases) {
        const auto result = Morvek(c.arguments);
        const std::string what = ::testing::PrintToString(c.arguments) + "\n" + result.err;
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_TRUE(result.out.empty()) << what;
        EXPECT_EQ(result.err.substr(0, c.firstLine.size()), c.firstLine) << what;
        // Guards the subtraction below: if stderr were shorter than lastLine, size() -
        // lastLine.size() would wrap around.
        ASSERT_GE(result.err.size(), c.lastLine.size()) << what;
        EXPECT_EQ(result.err.substr(result.err.size() - c.lastLine.size()), c.lastLine) << what;
    }
    // A missing archive is not a usage error: it gives status 1 and the system's reason with the
    // path.
    const auto result = Morvek({"list", dir_ / "absent.xarc"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("absent.xarc"), std::string::npos);
    EXPECT_NE(result.err.find("No such file"), std::string::npos);
}

TEST_F(CliTest, VersionAndHelpAnswerBeforeAndAfterACommand)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"list", "--version"}, {"render", "--version"}}) {
        const auto result = Morvek(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "morvek 0.1.0\n");
    }
    // text, render and cat take exactly one entry, so their help names --index N without marking
    // it repeatable and without a list of entries.
    for (const std::string command : {"text", "render", "cat"}) {
        const std::string help = Morvek({command, "--help"}).out;
        EXPECT_NE(help.find("--index N "), std::string::npos) << help;
        EXPECT_EQ(help.find("repeatable"), std::string::npos) << help;
        EXPECT_EQ(help.find("ENTRY ..."), std::string::npos) << help;
    }
    EXPECT_NE(Morvek({"render", "--help"}).out.find("--format bmp|jpeg|png"), std::string::npos);
    EXPECT_NE(Morvek({"convert", "--help"}).out.find("--format bmp|jpeg|png"), std::string::npos);
    EXPECT_NE(Morvek({"extract", "--help"}).out.find("repeatable"), std::string::npos);
    // "help COMMAND" must print exactly what "COMMAND --help" prints.
    for (const std::string command : {"list", "check", "extract", "cat", "pack"})
        EXPECT_EQ(Morvek({"help", command}).out, Morvek({command, "--help"}).out) << command;
    EXPECT_EQ(Morvek({"help"}).out, Morvek({"--help"}).out);
    const auto unknown = Morvek({"help", "bogus"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "morvek: unknown command 'bogus'\nTry 'morvek --help' for more information.\n");
    const std::string commands = Morvek({"--help"}).out;
    // Each command appears on its own line, indented by two spaces and followed by a space.
    for (const std::string command : {"list", "check", "extract", "text", "render", "cat", "convert", "pack", "help"})
        EXPECT_NE(commands.find("\n  " + command + " "), std::string::npos) << command;
}

TEST_F(CliTest, ControlBytesOfNamesReachStderrEscapedInMessagesPromptsAndEvents)
{
    // The first name both leaves the destination and carries a terminal control sequence. The
    // second already exists in out, so the run raises a question about it.
    Archive({{"..\\e\x1b]0;owned\x07.txt", "x"}, {"c1\xc2\x9b.txt", "new"}});
    const std::string out = dir_ / "out";
    std::filesystem::create_directories(out);
    WriteFile(out + "/c1\xc2\x9b.txt", "old");

    // Escaping holds for every path to stderr: the beep message, the confirm prompt and the final
    // keep message.
    const auto logged = Morvek({"--events", "extract", archive_, "-o", out});
    EXPECT_EQ(logged.status, 1);
    EXPECT_EQ(logged.err, "beep\nmessage: Error. Entry name leads outside the destination folder, not extracted: "
                          "'..\\e\\x1b]0;owned\\x07.txt'\n"
                          "confirm: File 'c1\\xc2\\x9b.txt' is already exist. Replace it ?\n"
                          "morvek: '" +
                              out +
                              "/c1\\xc2\\x9b.txt' exists and was kept: no terminal can answer whether to replace it "
                              "(use --overwrite or --skip-existing)\n");

    // --skip-existing silences the question, leaving only the unsafe-name error. Without --events
    // that error is prefixed by the escaped name.
    const auto plain = Morvek({"extract", archive_, "-o", out, "--skip-existing"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "morvek: ..\\e\\x1b]0;owned\\x07.txt: Error. Entry name leads outside the destination folder, "
                         "not extracted: '..\\e\\x1b]0;owned\\x07.txt'\n");

    // A name given on the command line is escaped as well when it is echoed back in an error.
    const auto missing = Morvek({"text", archive_, "no\x1b[2Jthing"});
    EXPECT_EQ(missing.err, "morvek: no entry named 'no\\x1b[2Jthing'\n");
}

TEST_F(CliTest, VerboseListsEveryWrittenFileAndQuietPrintsNothing)
{
    const std::filesystem::path in = dir_.Path() / "in";
    std::filesystem::create_directories(in / "sub");
    WriteFile((in / "a.txt").string(), "A");
    WriteFile((in / "sub" / "b.txt").string(), "B");
    // pack's verbose lines are the stored names, with a backslash separator.
    auto result = Morvek({"pack", "-v", "-o", archive_, in.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "a.txt\nsub\\b.txt\n");
    EXPECT_EQ(Morvek({"pack", "--quiet", "-o", archive_, in.string()}).out, "");

    const std::string out = dir_ / "out";
    result = Morvek({"extract", archive_, "-o", out, "--verbose"});
    EXPECT_EQ(result.status, 0);
    // extract's verbose lines are the written paths under out, with slashes.
    EXPECT_EQ(result.out, out + "/a.txt\n" + out + "/sub/b.txt\n");
    // --overwrite is needed because the files exist from the run above; with -q nothing is printed
    // on either stream.
    result = Morvek({"extract", archive_, "-o", out, "-q", "--overwrite"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
}

TEST_F(CliTest, CatWritesTheEntryBytesExactly)
{
    const std::string binary("\0\x01\xff\r\n\x1b", 6);
    Archive({{"readme.txt", "hello\n"}, {"bin\\blob", binary}, {"empty", ""}});
    auto result = Morvek({"cat", archive_, "bin\\blob"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, binary);
    EXPECT_EQ(Morvek({"cat", archive_, "--index", "0"}).out, "hello\n");
    result = Morvek({"cat", archive_, "empty"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    result = Morvek({"cat", archive_, "--index", "3"});
    // Index 3 is one past the last entry, and the message gives the entry count so the valid range
    // can be seen.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvek: no entry at index 3 (the archive has 3)\n");
}

TEST_F(CliTest, EventsAreLoggedOneLineEachInOrder)
{
    // The header claims 3 entries but only one record follows, so even a plain list fails with the
    // reader's message.
    WriteFile(archive_, XArcHeader(0, 3, 0) + XArcRecord("only", 0, 0));
    const auto result = Morvek({"--events", "list", archive_});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "message: Error. Wrong FilesCount. FilesCount: 3 Real files count 1\n");
}

// A command that prints what it could read still fails when a reader
// reported damage on the way, so that scripts notice.
TEST_F(CliTest, AReaderReportingDamageMakesTheCommandExitOne)
{
    WriteFile(archive_, "junk: no archive at all");
    // Bytes that are no archive at all still go through the reader, whose FilesCount error starts
    // stderr.
    auto result = Morvek({"list", archive_});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("morvek: Error. Wrong FilesCount. FilesCount: ", 0), 0u) << result.err;
    EXPECT_EQ(Morvek({"list", "--json", archive_}).status, 1);

    // The header claims 2 entries, and the one record says 5 bytes although no data follow. list
    // still prints that line but exits 1.
    WriteFile(archive_, XArcHeader(0, 2, 0) + XArcRecord("cut.txt", 5, 0));
    result = Morvek({"list", archive_});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "0\tcut.txt\t.txt\t5\t0\n");
    EXPECT_EQ(result.err, "morvek: Error. Wrong FilesCount. FilesCount: 2 Real files count 1\n");
    EXPECT_EQ(Morvek({"list", Archive({{"fine.txt", "x"}})}).status, 0);
}

TEST_F(CliTest, PatternsNameEntriesByWholeNameInAnyCaseWithEitherSeparator)
{
    // The test archive: two pictures directly under pics, one a folder deeper, and a text file at
    // the top.
    Archive({{"pics\\a.XMG", "A"}, {"pics\\b.xmg", "B"}, {"pics\\deep\\c.xmg", "C"}, {"readme.txt", "R"}});
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {{"pics/*.xmg"}, {"pics/a.XMG", "pics/b.xmg", "pics/deep/c.xmg"}},
        {{"pics\\?.xmg"}, {"pics/a.XMG", "pics/b.xmg"}},
        {{"*", "--exclude", "*.XMG"}, {"readme.txt"}},
        {{"--exclude", "pics/*"}, {"readme.txt"}},  // everything less the excluded
        {{"pics/b.xmg"}, {"pics/b.xmg"}},           // a plain name with "/"
        {{"*.xmg", "pics\\b.xmg", "--index", "1"}, {"pics/a.XMG", "pics/b.xmg", "pics/deep/c.xmg"}},  // each once
        {{"*.txt", "--exclude", "readme.txt"}, {}},
    };
    for (const Case& c : cases) {
        const fs::path out = dir_.Path() / "out";
        // Each case starts from an empty folder, so only its own files are counted.
        fs::remove_all(out);
        std::vector<std::string> arguments = {"extract", archive_, "-o", out.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = Morvek(arguments);
        const std::string what = ::testing::PrintToString(c.arguments) + "\n" + result.err;
        EXPECT_EQ(result.status, 0) << what;
        std::vector<std::string> written;
        for (const auto& [path, kind] : SnapshotTree(out))
            if (fs::is_regular_file(path))
                written.push_back(fs::relative(path, out).string());
        // The snapshot's order is not relied on: the written paths are sorted before comparing.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written) << what;
    }

    // A pattern that matches nothing makes the run fail, yet readme.txt is still extracted. An
    // exclusion that empties the selection, as in the last case above, is not an error.
    auto result = Morvek({"extract", archive_, "-o", dir_ / "none", "*.tm", "readme.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvek: no entry matches '*.tm'\n");
    EXPECT_TRUE(fs::exists(dir_ / "none/readme.txt"));

    // A pattern matching several entries makes cat write each one in archive order: "A" then "B".
    EXPECT_EQ(Morvek({"cat", archive_, "PICS/?.xmg"}).out, "AB");
    EXPECT_EQ(Morvek({"cat", archive_, "pics/*", "--exclude", "*/deep/*"}).out, "AB");
    EXPECT_EQ(Morvek({"text", archive_, "*c.xmg"}).err.find("matches"), std::string::npos);
    // text needs a single entry, so a pattern matching three is refused with the count.
    result = Morvek({"text", archive_, "pics/*"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvek: 'pics/*' matches 3 entries; name one of them\n");
    result = Morvek({"cat", archive_, "*.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvek: no entry matches '*.bin'\n");

    // Excluded entries are left out, and the remaining one keeps its archive index, 3.
    EXPECT_EQ(Morvek({"list", archive_, "--exclude", "pics\\*", "--exclude", "none"}).out,
              "3\treadme.txt\t.txt\t1\t30\n");
    EXPECT_EQ(Morvek({"list", "--json", archive_, "--exclude", "pics/*"}).out,
              "[\n{\"index\":3,\"name\":\"readme.txt\",\"type\":\".txt\",\"size\":1,\"unknown\":30}\n]\n");
}

// check reads everything and writes nothing: one line per problem naming
// the entry, a summary line per archive, and the status says whether all
// is sound.
TEST_F(CliTest, CheckFindsCutArchivesAndDamagedEntriesWithoutWritingAnything)
{
    // A cir with a changed signature and a tm whose identifier is four zero bytes, so that their
    // readers fail.
    CirFixture brokenCir;
    brokenCir.signature = "-noselgroupX";
    TmFileSpec wrongIdentifier;
    wrongIdentifier.identifier = std::string(4, '\0');
    const std::string sound = dir_ / "sound.xarc";
    WriteFile(sound, BuildXArc({{"pics\\card.xmg", EncodeXmg(TestCard(6, 4, kCheckFill), kCheckFill)},
                                {"notes.txt", "anything"}}));
    const std::string damaged = dir_ / "damaged.xarc";
    std::string bytes = BuildXArc({{"models\\bad.cir", BuildCir(brokenCir)},
                                   {"bad.tm", BuildTm(wrongIdentifier)},
                                   {"empty.xmg", ""},
                                   {"fine.txt", "ok"},
                                   {"tail.bin", "0123456789"}});
    // Cutting 4 bytes leaves tail.bin, whose 10 bytes are the last of the archive, running past
    // the end.
    WriteFile(damaged, bytes.substr(0, bytes.size() - 4));  // cut inside the last entry
    WriteFile(archive_, XArcHeader(0, 2, 0) + XArcRecord("only.txt", 0, 0));
    // Taken after all the setup writes, so the comparison at the end shows whether check itself
    // wrote anything.
    const TreeSnapshot before = SnapshotTree(dir_.Path());

    auto result = Morvek({"check", sound});
    EXPECT_EQ(result.status, 0) << result.err;
    // Only the picture is decoded; notes.txt is counted but goes through no reader.
    EXPECT_EQ(result.out, sound + ": 2 entries checked, 1 decoded, 0 damaged: sound\n");

    const std::string size = std::to_string(bytes.size() - 4);
    // tail.bin's data start 10 bytes before the end of the uncut archive.
    const std::string tailStart = std::to_string(bytes.size() - 10);
    result = Morvek({"check", sound, damaged});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    // Problems go to stdout, one line each, with stderr empty. Worked: 5 entries; 3 decoded (the
    // cir, the tm and the empty xmg); 4 damaged (all but fine.txt).
    EXPECT_EQ(result.out,
              sound + ": 2 entries checked, 1 decoded, 0 damaged: sound\n" + damaged +
                  ": models\\bad.cir: Wrong signature 1\n" + damaged + ": bad.tm: Error. Wrong identifer : '\n" +
                  damaged + ": empty.xmg: Error. Size of file = 0.\n" + damaged + ": tail.bin: its data (bytes " +
                  tailStart + " to " + std::to_string(bytes.size()) + ") run past the end of the archive (" + size +
                  " bytes)\n" + damaged + ": 5 entries checked, 3 decoded, 4 damaged\n");

    // The excludes drop bad.tm and models\bad.cir, leaving 3 entries; only empty.xmg is decoded,
    // and 2 are damaged. The problems keep their archive indexes, 2 and 4.
    result = Morvek({"check", "--json", damaged, "--exclude", "*.tm", "--exclude", "models/*"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "[\n{\"archive\":\"" + damaged +
                              "\",\"entries\":3,\"decoded\":1,\"damaged\":2,\"problems\":[\n"
                              "{\"index\":2,\"name\":\"empty.xmg\",\"problem\":\"Error. Size of file = 0.\"},\n"
                              "{\"index\":4,\"name\":\"tail.bin\",\"problem\":\"its data (bytes " +
                              tailStart + " to " + std::to_string(bytes.size()) +
                              ") run past the end of the archive (" + size + " bytes)\"}]}\n]\n");

    result = Morvek({"check", archive_});
    EXPECT_EQ(result.status, 1);
    // The header claims 2 entries while one record follows, and that record's data offset of 0
    // lies inside the catalogue. Both problems are reported before the summary.
    EXPECT_EQ(result.out, archive_ + ": Error. Wrong FilesCount. FilesCount: 2 Real files count 1\n" + archive_ +
                              ": the data begin at byte 0, inside the catalogue, which ends at byte 29\n" + archive_ +
                              ": 1 entries checked, 0 decoded, 0 damaged\n");

    result = Morvek({"check", dir_ / "absent.xarc"});
    EXPECT_EQ(result.status, 1);
    // An archive that cannot be opened is a problem reported on stdout with status 1, not a usage
    // error.
    EXPECT_NE(result.out.find("absent.xarc: Cannot open file"), std::string::npos) << result.out;
    EXPECT_EQ(Morvek({"check"}).status, 2);
    EXPECT_EQ(Morvek({"check", sound, "--bogus"}).status, 2);
    // Nothing under dir_ changed across all the check runs.
    EXPECT_EQ(SnapshotTree(dir_.Path()), before);
}

class CliTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A model with one material, one bone row whose last value is all ones, and one mesh. The
        // broken copy differs only in its signature.
        CirFixture good;
        good.materials = {{"m", "m.tm", 4}};
        good.bones = {{1, 2, 3, 0xFFFFFFFFu}};
        good.meshes = {{0, {{0, 2}, {2, 2}}, 1}};
        CirFixture broken = good;
        broken.signature = "-noselgroupX";
        WriteFile(archive_,
                  BuildXArc({{"good.cir", BuildCir(good)}, {"BAD.CIR", BuildCir(broken)}, {"empty.cir", ""}}));
    }
    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
};

TEST_F(CliTextTest, ACirShowsTheSummaryAnEmptyLineAndTheMeshLines)
{
    const auto result = Morvek({"text", archive_, "good.cir"});
    EXPECT_EQ(result.status, 0);
    // The cir text uses CR LF line ends, with an empty line before the materials and another
    // before the mesh lines.
    EXPECT_EQ(
        result.out,
        "Bones Count: 1 [ 1 ]\r\nBone1: min: 0 max 2\r\nUnused bones: 1 \r\nBone2: min: 2 max 2\r\nUnused bones: \r\n"
        "\r\n0 m :: m.tm :: 4\r\n\r\n0)   MaterInd:0  Vertix:2  Triangles:1\r\n");
    // --level 2 adds the bone rows in hex, where 0xFFFFFFFF prints as FFFFFFFF.
    const std::string hexRows = Morvek({"text", archive_, "--index", "0", "--level", "2"}).out;
    EXPECT_EQ(hexRows.substr(hexRows.find("0) ")), "0) 00000001 00000002 00000003 FFFFFFFF\r\n");
}

TEST_F(CliTextTest, ReaderMessagesNameTheEntryTheyAreAbout)
{
    auto result = Morvek({"text", archive_, "BAD.CIR"});
    EXPECT_EQ(result.status, 1);
    // Without --events, each reader message is prefixed by the name of the entry it is about.
    EXPECT_EQ(result.err, "morvek: BAD.CIR: Wrong signature 1\n");
    result = Morvek({"text", archive_, "--index", "2"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvek: empty.cir: Error. Size of file = 0.\n");
}

TEST_F(CliTextTest, ReaderAndEntryProblemsAreShownAsEvents)
{
    auto result = Morvek({"--events", "text", archive_, "BAD.CIR"});
    EXPECT_EQ(result.status, 1);
    // With --events the same problem is a beep and a bare message, and the output read before it
    // is still printed.
    EXPECT_EQ(result.err, "beep\nmessage: Wrong signature 1\n");
    EXPECT_NE(result.out.find("0 m :: m.tm :: 4\r\n\r\n"), std::string::npos);

    result = Morvek({"--events", "text", archive_, "empty.cir"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "beep\nmessage: Error. Size of file = 0.\n");
}

constexpr std::uint8_t kFill[3] = {0, 64, 128};

class CliPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TmFileSpec tm;
        // Chunk 0 is the palette. The three images are named "stone", an empty name and "..", so
        // only the first name can become a file name.
        tm.chunks = {ColourCubePalette(), EncodeTmImage("stone", TestCard(16, 8, kFill)),
                     EncodeTmImage("", TestCard(8, 8, kFill)), EncodeTmImage("..", TestCard(4, 4, kFill))};
        TmFileSpec wrongIdentifier;
        wrongIdentifier.identifier = std::string(4, '\0');
        // Only the height is set, so the header has no width and gives no picture.
        XmgHeaderFields noWidth;
        noWidth.height = 4;
        WriteFile(archive_, BuildXArc({{"pics\\card.xmg", EncodeXmg(TestCard(10, 6, kFill), kFill)},
                                       {"tex\\wall.tm", BuildTm(tm)},
                                       {"zero.xmg", XmgHeader(noWidth)},
                                       {"bad.tm", BuildTm(wrongIdentifier)}}));
    }

    // Decodes entry bytes with the library's XMG reader and bitmap conversion, so expected pixels
    // come from the decoder rather than from the test card.
    std::unique_ptr<Bitmap> Decoded(const std::string& entryBytes)
    {
        TXMGFile xmg;
        ReadXMG(AsBytes(entryBytes), xmg, PresentAfterCall{});
        return XMGToBitmap(xmg, PresentAfterCall{});
    }

    TempDir dir_;
    std::string archive_ = dir_ / "p.xarc";
};

TEST_F(CliPictureTest, TextShowsHeadersUpToTheFirstZero)
{
    // The xmg text starts with the fill passed to EncodeXmg, in decimal and then in hex.
    EXPECT_EQ(Morvek({"text", archive_, "pics\\card.xmg"}).out.substr(0, 30), "RGB: 0 64 128  [ 00 40 80 ]\r\nW");
    EXPECT_EQ(Morvek({"text", archive_, "tex\\wall.tm"}).out,
              "Identifer: BIFF\r\nVersion  3\r\nUnknonw1 0\r\nUnknonw2 0\r\nChunks   4  piii\r\nNames : \r\n  "
              "stone\r\n  \r\n  ..\r\n");
    // With --chunks, chunk 0, the palette, shows a size of 0 by 0.
    EXPECT_EQ(Morvek({"text", archive_, "tex\\wall.tm", "--chunks"}).out.substr(0, 30),
              "0)  W:0 H:0\r\n1) stone W:16 H:8");
    const auto bad = Morvek({"--events", "text", archive_, "bad.tm"});
    // Output stops after the identifier label, and the reader's complaint goes to stderr.
    EXPECT_EQ(bad.out, "Identifer: ");
    EXPECT_EQ(bad.err, "message: Error. Wrong identifer : '\n");
}

TEST_F(CliPictureTest, RenderWritesTheDecodedPictureAtTheChosenBrightness)
{
    const std::string png = dir_ / "card.png";
    ASSERT_EQ(Morvek({"render", archive_, "pics\\card.xmg", "-o", png}).status, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    // The PNG is read back as 8-bit RGB, so its bytes line up with the bitmap's bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const auto expected = Decoded(EncodeXmg(TestCard(10, 6, kFill), kFill));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected->Bytes()));

    const std::string brighter = dir_ / "brighter.bmp";
    ASSERT_EQ(Morvek({"render", archive_, "pics\\card.xmg", "-o", brighter, "--steps", "10"}).status, 0);
    // The expected bitmap is brightened as ten presses would brighten it, matching --steps 10.
    AdjustBrightness(*expected, FactorAfterPresses(10));
    const std::string bmp = ReadFile(brighter);
    // The picture is 6 rows high, so BMP's first stored row is Row(5). Offset 2 of its first pixel
    // is the red byte of the blue-green-red order.
    EXPECT_EQ(static_cast<std::uint8_t>(bmp[54 + 2]), expected->Row(5)[0]);  // bottom row first, blue last

    const std::string disguised = dir_ / "really-a-bmp.jpg";
    // --format overrides the .jpg suffix. Index 1 is tex\wall.tm, and image 2 is its 8 by 8 chunk
    // with the empty name.
    ASSERT_EQ(Morvek({"render", archive_, "--index", "1", "-o", disguised, "--format", "bmp", "--image", "2"}).status,
              0);
    EXPECT_EQ(ReadFile(disguised).substr(0, 2), "BM");
}

TEST_F(CliPictureTest, RenderReportsPicturesThatCannotBeMade)
{
    auto result = Morvek({"--events", "render", archive_, "zero.xmg", "-o", dir_ / "z.png"});
    EXPECT_EQ(result.status, 1);
    // The reader's message comes before the beep, and the run fails.
    EXPECT_EQ(result.err, "message: Error. Size of file = 0.\nbeep\n");
    result = Morvek({"--events", "render", archive_, "bad.tm", "-o", dir_ / "b.png"});
    EXPECT_EQ(result.status, 1);
    // A tm reader failure also leaves no bitmap, and no output file is created.
    EXPECT_EQ(result.err, "message: Error. Wrong identifer : '\nmessage: Error. BitMap = 0.\nbeep\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "b.png"));
    // An unknown output suffix with no --format is a usage error.
    EXPECT_EQ(Morvek({"render", archive_, "pics\\card.xmg", "-o", dir_ / "x.gif"}).status, 2);
}

TEST_F(CliPictureTest, ConvertNamesTmImagesAfterTheirChunksWhenThatIsSafe)
{
    const std::string out = dir_ / "out";
    const auto result = Morvek({"convert", archive_, "-o", out, "--format", "bmp"});
    // Worked: card.xmg gives pics/card.bmp. Chunk 1 gives stone.bmp, while chunks 2 and 3, whose
    // names are unsafe, take the entry name plus the chunk number: wall2 and wall3.
    EXPECT_EQ(result.status, 1);  // zero.xmg gives no picture; bad.tm has no numbered image
    EXPECT_EQ(result.out, "converted 4 pictures from 4 entries into " + out + "; 1 failed\n");
    EXPECT_TRUE(std::filesystem::exists(out + "/pics/card.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/tex/stone.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/tex/wall2.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/tex/wall3.bmp"));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path()))
        files += entry.is_regular_file();
    // Counting every regular file under dir_ shows that nothing was written beyond the four
    // pictures.
    EXPECT_EQ(files, 5u);  // the archive and the four pictures
}

TEST_F(CliPictureTest, ConvertAsksBeforeReplacingAPictureAndKeepsItWithoutATerminal)
{
    const std::string out = dir_ / "out";
    std::filesystem::create_directories(out + "/pics");
    WriteFile(out + "/pics/card.png", "old");
    const std::string archive = dir_ / "one.xarc";
    WriteFile(archive, BuildXArc({{"pics\\card.xmg", EncodeXmg(TestCard(10, 6, kFill), kFill)}}));

    auto result = Morvek({"--events", "convert", archive, "-o", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "confirm: File '" + out + "/pics/card.png' is already exist. Replace it ?\nmorvek: '" + out +
                              "/pics/card.png' exists and was kept: no terminal can answer whether to replace it (use "
                              "--overwrite or --skip-existing)\n");
    // A kept picture counts both as kept and as failed, which is why the run exits 1.
    EXPECT_EQ(result.out, "converted 0 pictures from 1 entries into " + out + "; 1 kept, 1 failed\n");
    EXPECT_EQ(ReadFile(out + "/pics/card.png"), "old");

    result = Morvek({"convert", archive, "-o", out, "--skip-existing", "-q"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(ReadFile(out + "/pics/card.png"), "old");

    result = Morvek({"convert", archive, "-o", out, "--overwrite", "-v"});
    EXPECT_EQ(result.status, 0);
    // With -v the written path comes before the summary.
    EXPECT_EQ(result.out, out + "/pics/card.png\nconverted 1 pictures from 1 entries into " + out + "; 0 failed\n");
    EXPECT_EQ(ReadFile(out + "/pics/card.png").substr(1, 3), "PNG");
}

TEST_F(CliPictureTest, ConvertLeavesOutTheEntriesItsPatternsExclude)
{
    const std::string archive = dir_ / "three.xarc";
    const std::string card = EncodeXmg(TestCard(10, 6, kFill), kFill);
    WriteFile(archive, BuildXArc({{"pics\\keep.xmg", card}, {"pics\\old\\drop.XMG", card}, {"ui\\drop.xmg", card}}));
    const std::string out = dir_ / "out";
    const auto result = Morvek({"convert", archive, "-o", out, "-q", "--exclude", "PICS/OLD/*", "--exclude", "ui\\*"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> written;
    for (const auto& [path, kind] : SnapshotTree(out))
        if (std::filesystem::is_regular_file(path))
            written.push_back(std::filesystem::relative(path, out).string());
    EXPECT_EQ(written, std::vector<std::string>{"pics/keep.png"});
}

// Converting on several threads gives what one thread gives, byte for
// byte and in the same order: listed files, messages of bad entries, the
// replace question without a terminal, clashing names, the summary.
TEST_F(CliPictureTest, ConvertOnSeveralThreadsGivesWhatOneThreadGives)
{
    std::vector<XArcFixtureEntry> entries;
    XmgHeaderFields noWidth;
    noWidth.height = 4;
    // Worked: 24 cards of different sizes; a widthless xmg at i = 0, 5, 10, 15, 20 gives 5
    // failures; a bogus tm at i = 0, 7, 14, 21 gives 4 more.
    for (int i = 0; i < 24; ++i) {
        const std::string n = std::to_string(i);
        entries.push_back({"pics\\card" + n + ".xmg", EncodeXmg(TestCard(10 + i, 6 + i, kFill), kFill)});
        if (i % 5 == 0)
            entries.push_back({"zero" + n + ".xmg", XmgHeader(noWidth)});
        if (i % 7 == 0)
            entries.push_back({"pics\\card" + n + ".tm", std::string("not a texture")});
    }
    // A second pics\card3.xmg clashes with the first, so it is written as card3~2.png.
    entries.push_back({"pics\\card3.xmg", EncodeXmg(TestCard(5, 5, kFill), kFill)});
    const std::string archive = dir_ / "many.xarc";
    WriteFile(archive, BuildXArc(entries));

    struct Run {
        CommandResult result;
        TreeSnapshot tree;
    };
    // Each thread count gets its own output folder, with card9.png planted so that the keep
    // message appears in every run.
    const auto convert = [&](const char* threads) {
        const std::filesystem::path out = dir_ / (std::string("out") + threads);
        std::filesystem::create_directories(out / "pics");
        WriteFile((out / "pics/card9.png").string(), "old");
        ::setenv("MORVEK_THREADS", threads, 1);
        // MORVEK_THREADS is set in this process only around this one run and removed right after.
        Run run{Morvek({"--events", "convert", archive, "-o", out.string(), "-v"}), {}};
        ::unsetenv("MORVEK_THREADS");
        for (const auto& [path, what] : SnapshotTree(out))
            run.tree[std::filesystem::relative(path, out).string()] = what;
        // The same text whichever folder it went to.
        for (std::string* text : {&run.result.out, &run.result.err})
            for (std::size_t at; (at = text->find(out.string())) != std::string::npos;)
                text->replace(at, out.string().size(), "OUT");
        return run;
    };
    // The single-thread run is the reference that the pooled runs must equal.
    const Run alone = convert("1");
    EXPECT_EQ(alone.result.status, 1);
    EXPECT_NE(alone.result.err.find("message: "), std::string::npos);
    EXPECT_NE(alone.result.err.find("card9.png' exists and was kept"), std::string::npos);
    EXPECT_NE(alone.result.out.find("OUT/pics/card3~2.png\n"), std::string::npos) << alone.result.out;
    for (const char* threads : {"2", "4"}) {
        const Run pooled = convert(threads);
        EXPECT_EQ(pooled.result.status, alone.result.status);
        EXPECT_EQ(pooled.result.out, alone.result.out);
        EXPECT_EQ(pooled.result.err, alone.result.err);
        EXPECT_TRUE(pooled.tree == alone.tree) << threads << " threads";
    }
    // Worked: 25 card pictures, less the kept card9, give 24 written files.
    EXPECT_EQ(alone.tree.size(), 26u);  // the folder, the kept picture and 24 written
}

// Whatever is planted in the output folder, convert writes nothing outside
// it and leaves no temporary file behind.
TEST(CliConvertHostileTest, NothingOutsideTheOutputFolderChanges)
{
    namespace fs = std::filesystem;
    // Each case plants something in out, then gives the options, expected status, an expected
    // stderr fragment and an optional check of out afterwards.
    struct Case {
        std::string name;
        std::function<void(const fs::path& root, const fs::path& out)> plant;
        std::vector<std::string> options;
        int status;
        std::string errorPart;
        std::function<void(const fs::path& out)> check;
    };
    const std::vector<Case> cases = {
        {"linked folder",
         [](const fs::path& root, const fs::path& out) {
             fs::create_directories(root / "elsewhere");
             // pics becomes a link to a folder outside out, so writing through it would change the
             // tree outside.
             fs::create_directory_symlink(root / "elsewhere", out / "pics");
         },
         {"--overwrite"},
         1,
         "pics' is a symbolic link or not a folder, not written",
         nullptr},
        {"file for a folder",
         [](const fs::path&, const fs::path& out) { WriteFile((out / "pics").string(), "f"); },
         {},
         1,
         "pics' is a symbolic link or not a folder, not written",
         nullptr},
        {"link at the picture",
         [](const fs::path& root, const fs::path& out) {
             WriteFile((root / "victim.png").string(), "victim");
             fs::create_directories(out / "pics");
             // The picture's path is a link to a file outside. With --overwrite, the link itself
             // must be replaced by a regular file while victim.png stays as it was.
             fs::create_symlink(root / "victim.png", out / "pics" / "card.png");
         },
         {"--overwrite"},
         0,
         "",
         [](const fs::path& out) { EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "pics" / "card.png"))); }},
        {"dangling link at the picture",
         [](const fs::path& root, const fs::path& out) {
             fs::create_directories(out / "pics");
             // A dangling link counts as an existing file: --skip-existing keeps it, and
             // created.png must not appear.
             fs::create_symlink(root / "created.png", out / "pics" / "card.png");
         },
         {"--skip-existing"},
         0,
         "",
         [](const fs::path& out) { EXPECT_TRUE(fs::is_symlink(out / "pics" / "card.png")); }},
        {"fifo at the picture",
         [](const fs::path&, const fs::path& out) {
             fs::create_directories(out / "pics");
             // A FIFO is neither a file to replace nor one to keep, so it is refused with status
             // 1.
             ASSERT_EQ(mkfifo((out / "pics" / "card.png").c_str(), 0600), 0);
         },
         {"--overwrite"},
         1,
         "something other than a file is in the way, not written",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path out = root.Path() / "out";
        fs::create_directories(out);
        const std::string archive = root / "a.xarc";
        WriteFile(archive, BuildXArc({{"pics\\card.xmg", EncodeXmg(TestCard(4, 4, kFill), kFill)}}));
        c.plant(root.Path(), out);
        // Taken after planting, so only convert's own changes can show.
        const TreeSnapshot before = SnapshotTree(root.Path());

        std::vector<std::string> arguments = {"convert", archive, "-o", out.string(), "-q"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = Morvek(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (!c.errorPart.empty()) {
            EXPECT_NE(result.err.find(c.errorPart), std::string::npos) << result.err;
        }
        // The out subtree is dropped from both snapshots, so this compares only what lies outside
        // it.
        EXPECT_EQ(WithoutFolder(SnapshotTree(root.Path()), out), WithoutFolder(before, out));
        for (const auto& [path, what] : SnapshotTree(out))
            EXPECT_EQ(fs::path(path).filename().string().rfind(".morvek-", 0), std::string::npos) << path;
        if (c.check)
            c.check(out);
    }
}

}  // namespace
}  // namespace morvek
