// morvek find and morvek grep, run as the real program over a folder of
// archives.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/XArcBuilder.h"
#include "support/MorvekProgram.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;

// A game folder: two archives below it (one in a subfolder, its extension
// in capitals) and a file beside them that is no archive at all.
class SearchCliTest : public ::testing::Test {
protected:
    SearchCliTest()
    {
        fs::create_directories(dir_.Path() / "game/sub");
        WriteFile(dir_ / "game/base.xarc",
                  BuildXArc({{"docs\\readme.txt", "Stone walls, stone floors"}, {"tab\there.txt", "no match here"}}));
        // stone.tm holds STONE as UTF-16LE, each letter followed by a zero byte, which only
        // --utf16 finds; the other name carries a byte above 0x7F.
        WriteFile(dir_ / "game/sub/Mod.XARC",
                  BuildXArc({{"stone.tm", std::string("S\0T\0O\0N\0E\0", 10)}, {"caf\xe9.txt", "STONE"}}));
    }
    std::string Game() const { return dir_ / "game"; }
    std::string Base() const { return dir_ / "game/base.xarc"; }
    std::string Mod() const { return dir_ / "game/sub/Mod.XARC"; }
    TempDir dir_;
};

TEST_F(SearchCliTest, FindListsEveryEntryOrTheMatchingOnesArchiveByArchive)
{
    // One line per entry, archive path and name separated by a tab. The tab inside "tab\there.txt"
    // is printed as a backslash and a t, while the backslash in docs\readme.txt is printed as it
    // is.
    const auto all = Morvek({"find", Game()});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, Base() + "\tdocs\\readme.txt\n" + Base() + "\ttab\\there.txt\n" + Mod() + "\tstone.tm\n" +
                           Mod() + "\tcaf\xe9.txt\n");
    // STONE* matches stone.tm, so the name match ignores case; readme.txt does not match.
    const auto named = Morvek({"find", "--name", "STONE*", Mod(), Base()});
    EXPECT_EQ(named.out, Mod() + "\tstone.tm\n") << "archives in the order given, the pattern as the filter's";

    // The name with a byte above 0x7F comes as name_base64, while grep's JSON below gives a plain
    // name as name. The size is 5, the length of "STONE".
    const auto json = Morvek({"find", "--json", "--name", ".txt", Mod()});
    EXPECT_EQ(json.out,
              "[\n{\"archive\":\"" + Mod() + "\",\"name_base64\":\"Y2Fm6S50eHQ=\",\"index\":1,\"size\":5}\n]\n");
}

TEST_F(SearchCliTest, GrepPrintsEachMatchWithItsOffsetOrEachEntryOnce)
{
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    // "Stone walls, stone floors" is 25 bytes, and its lowercase "stone" starts at offset 13. -i
    // adds offset 0 and the uppercase text in Mod, -l prints each entry once, and --utf16 also
    // reaches stone.tm.
    const std::vector<Case> cases = {
        {{}, Base() + "\tdocs\\readme.txt\t13\n"},
        {{"-i"},
         Base() + "\tdocs\\readme.txt\t0\n" + Base() + "\tdocs\\readme.txt\t13\n" + Mod() + "\tcaf\xe9.txt\t0\n"},
        {{"-i", "-l"}, Base() + "\tdocs\\readme.txt\n" + Mod() + "\tcaf\xe9.txt\n"},
        {{"-i", "--utf16", "-l"}, Base() + "\tdocs\\readme.txt\n" + Mod() + "\tstone.tm\n" + Mod() + "\tcaf\xe9.txt\n"},
        {{"--utf16", "--json"},
         "[\n{\"archive\":\"" + Base() +
             "\",\"name\":\"docs\\\\readme.txt\",\"index\":0,\"size\":25,\"offset\":13}\n]\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"grep"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // The text to find and the folder come after all options.
        arguments.insert(arguments.end(), {"stone", Game()});
        const auto result = Morvek(arguments);
        SCOPED_TRACE(::testing::PrintToString(c.options));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(SearchCliTest, ExitStatusSaysFoundNothingFoundOrTroubleAsGrepDoes)
{
    WriteFile(dir_ / "game/broken.xarc", XArcHeader(0, 10, 132));  // no records at all
    WriteFile(dir_ / "alone.xarc", BuildXArc({{"x.txt", "plain"}}));
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        bool troubleTold;
    };
    // Status 0 when anything is found, even if an archive fails. Status 1 when nothing is found
    // without trouble. Status 2 when nothing is found and something failed, or for an empty text;
    // every failure writes to err.
    const std::vector<Case> cases = {
        {"found", {"grep", "plain", dir_ / "alone.xarc"}, 0, false},
        {"nothing found", {"grep", "absent", dir_ / "alone.xarc"}, 1, false},
        {"nothing found, an archive unreadable", {"grep", "absent", Game()}, 2, true},
        {"found though an archive is unreadable", {"grep", "walls", Game()}, 0, true},
        {"a missing archive", {"grep", "plain", dir_ / "missing.xarc"}, 2, true},
        {"find: nothing matches", {"find", "--name", "absent", dir_ / "alone.xarc"}, 1, false},
        {"find: unreadable and nothing found", {"find", "--name", "absent", Game()}, 2, true},
        {"an empty text", {"grep", "", dir_ / "alone.xarc"}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = Morvek(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(!result.err.empty(), c.troubleTold) << result.err;
        // For runs over the game folder, the error line must name the archive that failed.
        if (c.troubleTold && c.arguments.back() == Game()) {
            EXPECT_NE(result.err.find("broken.xarc"), std::string::npos)
                << "the line names the archive: " << result.err;
        }
    }
}

TEST_F(SearchCliTest, AFolderThatCannotBeEnteredIsReportedAndTheRestSearched)
{
    // Root is not held back by permission bits, so the locked folder would be entered.
    if (geteuid() == 0)
        GTEST_SKIP() << "root enters every folder";
    fs::create_directories(dir_.Path() / "game/locked");
    WriteFile(dir_ / "game/locked/hidden.xarc", BuildXArc({{"stone.txt", "stone"}}));
    // Mode 0 denies entry. It is restored right after the run, before any expectation, so the
    // folder can be listed and removed again.
    chmod((dir_ / "game/locked").c_str(), 0);
    const auto result = Morvek({"grep", "walls", Game()});
    chmod((dir_ / "game/locked").c_str(), 0700);
    EXPECT_EQ(result.status, 0);
    // Only readme.txt holds "walls", at offset 6, so the locked archive's "stone" is not involved.
    EXPECT_EQ(result.out, Base() + "\tdocs\\readme.txt\t6\n");
    EXPECT_NE(result.err.find("locked"), std::string::npos) << result.err;
}

TEST_F(SearchCliTest, ManyArchivesComeInTheSameOrderOnAnyNumberOfThreads)
{
    // 40 archives of 30 entries each; every entry holds "key" once, after e * 10 x's, so 1200
    // lines are expected.
    fs::create_directories(dir_.Path() / "many");
    for (int a = 0; a < 40; ++a) {
        std::vector<XArcFixtureEntry> entries;
        for (int e = 0; e < 30; ++e)
            entries.push_back({"e" + std::to_string(e), std::string(static_cast<std::size_t>(e) * 10, 'x') + "key"});
        char name[16];
        // Zero-padded names a00 to a39 keep name order the same as numeric order.
        std::snprintf(name, sizeof name, "a%02d.xarc", a);
        WriteFile(dir_ / ("many/" + std::string(name)), BuildXArc(entries));
    }
    // /usr/bin/env sets MORVEK_THREADS for the program alone, once to 1 thread and once to 4.
    const auto one = RunCommand({"/usr/bin/env", "MORVEK_THREADS=1", MORVEK_CLI, "grep", "key", dir_ / "many"});
    const auto four = RunCommand({"/usr/bin/env", "MORVEK_THREADS=4", MORVEK_CLI, "grep", "key", dir_ / "many"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 40 * 30);
    // The output with 4 threads must match the single-threaded one byte for byte.
    EXPECT_EQ(four.out, one.out);
}

}  // namespace
}  // namespace morvek
