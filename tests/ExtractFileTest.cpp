/*
 * Checks single-entry extraction from an archive into a destination folder: what lands there, what
 * is refused and what the user is asked. Each fixture test writes an archive, reads its catalogue
 * and snapshots the temporary tree. It then extracts entries through ToldExtractor or
 * ExtractToFile and checks outcomes, reasons and recorded events. TearDown proves nothing outside
 * out changed, the working folder stayed put and no temporary file was left. Tests needing another
 * identity or a file-size limit extract in a child process through InChild. The EntryNames tests
 * check the name rules without touching the disk.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "fixtures/XArcBuilder.h"
#include "formats/xarc/Extract.h"
#include "support/InChild.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"
#include "support/ToldExtractor.h"
#include "support/TreeSnapshot.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;

// Each test works in one temporary tree: the archive, the destination
// "out" and a folder "outside" with a file that no extraction may touch.
// After every test the whole tree outside "out" must be as it was.
class ExtractFileTest : public ::testing::Test {
protected:
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process, yet the
    // size-limit test expects a "File too large" reason. The victim file sits outside out, so any
    // write that escapes the destination shows in TearDown's snapshot.
    void SetUp() override
    {
        IgnoreFileSizeSignal();
        fs::create_directories(out_);
        fs::create_directories(root_.Path() / "outside");
        WriteFile(root_ / "outside/victim.txt", "precious");
        startFolder_ = fs::current_path();
    }

    void TearDown() override
    {
        // before_ is taken in UseArchive, after the archive and every prepared file exist, so only
        // extraction's changes count. out is left out of the comparison because writing there is
        // expected.
        EXPECT_EQ(WithoutFolder(SnapshotTree(root_.Path()), out_), WithoutFolder(before_, out_))
            << "something outside the destination changed";
        EXPECT_EQ(fs::current_path(), startFolder_) << "working folder moved";
        // rfind at position 0 can only match at the start, so npos means the file name does not
        // begin with the ".morvek-" temporary prefix.
        for (const auto& [path, what] : SnapshotTree(out_))
            EXPECT_EQ(fs::path(path).filename().string().rfind(".morvek-", 0), std::string::npos)
                << "temporary file left: " << path;
    }

    // Each fixture test calls this after preparing out and before extracting, because it fills
    // archive and takes the baseline snapshot.
    void UseArchive(const std::string& bytes)
    {
        WriteFile(archivePath_, bytes);
        ASSERT_TRUE(ReadXArc(archivePath_, archive, PresentAfterCall{}));
        before_ = SnapshotTree(root_.Path());
    }

    // Returns a new extractor on each call, so an answer for all or a cancellation never carries
    // from one ExtractOne to the next.
    ToldExtractor Extractor(ExtractSettings settings = {})
    {
        return ToldExtractor(archive, archivePath_, out_, settings);
    }
    ExtractOutcome ExtractOne(std::int32_t index, ExtractSettings settings = {})
    {
        return Extractor(settings).Extract(index).outcome;
    }

    TempDir root_;
    // root_ is declared first, so it is already built when this initialiser and out_'s use it.
    // Members are built in declaration order.
    const std::string archivePath_ = root_ / "a.xarc";
    const fs::path out_ = root_.Path() / "out";
    TreeSnapshot before_;
    fs::path startFolder_;
    // Tests script answers in events and afterwards read back, from events.events, what was asked
    // or told.
    RecordingEvents events;
    TXArc archive;
};

TEST_F(ExtractFileTest, WritesEntriesUnderTheirNamesWithTheFoldersTheyNeed)
{
    // sub exists beforehand, so entry 1 needs no new folder. Only entry 2, whose name mixes both
    // separators, needs createFolders.
    fs::create_directory(out_ / "sub");
    UseArchive(BuildXArc({{"one.txt", "first"}, {"sub\\two.txt", "second"}, {"new/deep\\three.txt", "third"}}));
    EXPECT_EQ(ExtractOne(0), ExtractOutcome::Written);
    EXPECT_EQ(ExtractOne(1), ExtractOutcome::Written);
    EXPECT_EQ(ExtractOne(2, {.createFolders = true}), ExtractOutcome::Written);
    EXPECT_EQ(ReadFile(out_ / "one.txt"), "first");
    EXPECT_EQ(ReadFile(out_ / "sub/two.txt"), "second");
    EXPECT_EQ(ReadFile(out_ / "new/deep/three.txt"), "third");
    EXPECT_EQ(fs::status(out_ / "one.txt").permissions() & fs::perms::owner_read, fs::perms::owner_read);
    EXPECT_TRUE(events.events.empty());
}

// An archive that spreads a folder's entries over the whole catalogue, in
// more folders than a run keeps open at once, twice round.
TEST_F(ExtractFileTest, EntriesOfManyFoldersInTurnEachLandInTheirOwn)
{
    constexpr int kFolders = 300;
    std::vector<XArcFixtureEntry> entries;
    // Entries run round by round, so folder n is met at entry n and again 300 entries later.
    for (int round = 0; round < 2; ++round)
        for (int folder = 0; folder < kFolders; ++folder)
            entries.push_back({"f" + std::to_string(folder) + "\\deep/r" + std::to_string(round),
                               std::to_string(folder) + "." + std::to_string(round)});
    UseArchive(BuildXArc(entries));
    ToldExtractor extractor = Extractor({.createFolders = true, .replace = ReplacePolicy::ReplaceAll});
    for (std::int32_t i = 0; i < archive.Count(); ++i)
        ASSERT_EQ(extractor.Extract(i).outcome, ExtractOutcome::Written) << i;
    for (int folder = 0; folder < kFolders; ++folder)
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(ReadFile(out_ / ("f" + std::to_string(folder)) / "deep" / ("r" + std::to_string(round))),
                      std::to_string(folder) + "." + std::to_string(round));
    EXPECT_EQ(SnapshotTree(out_).size(), std::size_t{kFolders} * 4);  // folder, deep, two files
}

// Tests run as root, whom no permission binds; an ordinary user must be
// able to write and replace files just the same.
TEST_F(ExtractFileTest, AnOrdinaryUserWritesAndReplacesFilesAsWell)
{
    WriteFile(out_ / "old.txt", "old");
    UseArchive(BuildXArc({{"new.txt", "new"}, {"old.txt", "replaced"}, {"sub\\in.txt", "in"}}));
    // As root, hands out and everything in it to uid and gid 65534, using lchown so no link is
    // followed. It also lets others pass through root_, so that identity can reach out.
    const bool root = ::geteuid() == 0;
    const auto nobody = std::pair<uid_t, gid_t>{65534, 65534};
    if (root) {
        for (const auto& [path, what] : SnapshotTree(out_))
            ASSERT_EQ(::lchown(path.c_str(), nobody.first, nobody.second), 0);
        ASSERT_EQ(::chown(out_.c_str(), nobody.first, nobody.second), 0);
        fs::permissions(root_.Path(), fs::perms::others_exec, fs::perm_options::add);
    }
    // The child drops to that identity and returns 2 if it cannot. It returns 10 + i for the first
    // entry i not written and 0 when all are written; a non-root user runs as it is.
    const int status = InChild([&] {
        if (root && (::setgid(nobody.second) != 0 || ::setuid(nobody.first) != 0))
            return 2;
        ToldExtractor extractor = Extractor({.createFolders = true, .replace = ReplacePolicy::ReplaceAll});
        for (std::int32_t i = 0; i < archive.Count(); ++i)
            if (extractor.Extract(i).outcome != ExtractOutcome::Written)
                return 10 + i;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(out_ / "new.txt"), "new");
    EXPECT_EQ(ReadFile(out_ / "old.txt"), "replaced");
    EXPECT_EQ(ReadFile(out_ / "sub/in.txt"), "in");
}

TEST_F(ExtractFileTest, WithoutFolderCreationAMissingFolderIsTheCreateErrorNamingTheFullPath)
{
    UseArchive(BuildXArc({{"nowhere\\f.txt", "x"}}));
    // Called without settings, so folder creation is off. The missing folder is reported by the
    // full target path and is not made.
    const ExtractResult result = ExtractToFile(0, archive, archivePath_, out_.string());
    EXPECT_EQ(result.outcome, ExtractOutcome::Failed);
    EXPECT_EQ(result.reason,
              "Cannot create file \"" + (out_ / "nowhere/f.txt").string() + "\". No such file or directory");
    EXPECT_FALSE(fs::exists(out_ / "nowhere"));
}

TEST_F(ExtractFileTest, ReplacingAsksAndANoLeavesTheFileUntouched)
{
    WriteFile(out_ / "f.txt", "old");
    UseArchive(BuildXArc({{"f.txt", "new"}}));
    // The first confirmation is answered no and the second yes, so the same question is recorded
    // twice.
    events.answers = {false, true};
    EXPECT_EQ(ExtractOne(0), ExtractOutcome::Declined);
    EXPECT_EQ(ReadFile(out_ / "f.txt"), "old");
    EXPECT_EQ(ExtractOne(0), ExtractOutcome::Written);
    EXPECT_EQ(ReadFile(out_ / "f.txt"), "new");
    EXPECT_EQ(events.events,
              std::vector<std::string>(2, "confirm: Confirm: File 'f.txt' is already exist. Replace it ?"));
}

TEST_F(ExtractFileTest, TheSecondOfTwoEntriesWithOneNameAsksAsForAnyExistingFile)
{
    // The first entry creates twin.txt, so the second finds an existing file and asks. It is
    // declined and the first bytes stay.
    UseArchive(BuildXArc({{"twin.txt", "first"}, {"twin.txt", "second"}}));
    ToldExtractor extractor = Extractor();
    EXPECT_EQ(extractor.Extract(0).outcome, ExtractOutcome::Written);
    EXPECT_EQ(extractor.Extract(1).outcome, ExtractOutcome::Declined);
    EXPECT_EQ(ReadFile(out_ / "twin.txt"), "first");
    EXPECT_EQ(events.events.size(), 1u);
}

TEST_F(ExtractFileTest, AnAnswerForAllEndsTheQuestionsAndQuitEndsTheRun)
{
    std::vector<XArcFixtureEntry> entries;
    for (int i = 0; i < 10000; ++i) {
        entries.push_back({std::to_string(i), "new"});
        WriteFile(out_ / std::to_string(i), "old");
    }
    UseArchive(BuildXArc(entries));
    // No declines one file and NoToAll declines the rest, so the 10000 existing files cost only 2
    // questions.
    events.replaceAnswers = {ReplaceAnswer::No, ReplaceAnswer::NoToAll};
    ToldExtractor extractor = Extractor();
    for (std::int32_t i = 0; i < archive.Count(); ++i)
        EXPECT_EQ(extractor.Extract(i).outcome, ExtractOutcome::Declined);
    EXPECT_EQ(events.events.size(), 2u);
    EXPECT_EQ(ReadFile(out_ / "9999"), "old");

    events.events.clear();
    events.replaceAnswers = {ReplaceAnswer::YesToAll};
    // A new extractor asks again despite the earlier NoToAll. Its YesToAll, given after one
    // question, writes all 100 entries.
    ToldExtractor replacing = Extractor();
    for (std::int32_t i = 0; i < 100; ++i)
        EXPECT_EQ(replacing.Extract(i).outcome, ExtractOutcome::Written);
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(ReadFile(out_ / "99"), "new");

    // Quit cancels entry 500 and leaves the run cancelled, so entry 501 is not asked about and
    // keeps its old bytes.
    events.replaceAnswers = {ReplaceAnswer::Quit};
    ToldExtractor quitting = Extractor();
    EXPECT_EQ(quitting.Extract(500).outcome, ExtractOutcome::Cancelled);
    EXPECT_EQ(quitting.Extract(501).outcome, ExtractOutcome::Cancelled);
    EXPECT_TRUE(quitting.Cancelled());
    EXPECT_EQ(ReadFile(out_ / "501"), "old");
}

TEST_F(ExtractFileTest, ACancelledRunWritesNothingMore)
{
    UseArchive(BuildXArc({{"a", "1"}}));
    ToldExtractor extractor = Extractor();
    // Cancelling before any Extract call is enough: nothing is created for the entry.
    extractor.Cancel();
    EXPECT_EQ(extractor.Extract(0).outcome, ExtractOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(out_ / "a"));
}

// Names that are refused whole: nothing is created for them, in either
// separator style.
TEST_F(ExtractFileTest, HostileAndUnusableNamesAreRefusedWithABeepAndAMessage)
{
    const std::vector<std::string> names = {"..\\escape.txt",
                                            "../escape.txt",
                                            "a\\..\\..\\escape.txt",
                                            "a/../../escape.txt",
                                            "\\abs.txt",
                                            "/tmp/abs.txt",
                                            "C:\\win.txt",
                                            "c:rel.txt",
                                            "..",
                                            "",
                                            "a\\\\b",
                                            "a//b",
                                            "a\\",
                                            "a/",
                                            ".\\x",
                                            "./x",
                                            "a\\.\\b",
                                            "a/./b",
                                            ".",
                                            "esc\x1b[2J.txt",
                                            "tab\there",
                                            "del\x7f",
                                            "new\nline"};
    std::vector<XArcFixtureEntry> entries;
    for (const std::string& name : names)
        entries.push_back({name, "bad"});
    UseArchive(BuildXArc(entries));
    // Folder creation and ReplaceAll are on, so each refusal comes from the name alone. Each must
    // yield exactly a beep, then a message quoting the name.
    ToldExtractor extractor = Extractor({.createFolders = true, .replace = ReplacePolicy::ReplaceAll});
    for (std::int32_t i = 0; i < archive.Count(); ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        events.events.clear();
        EXPECT_EQ(extractor.Extract(i).outcome, ExtractOutcome::Refused) << name;
        ASSERT_EQ(events.events.size(), 2u) << name;
        EXPECT_EQ(events.events[0], "beep");
        EXPECT_NE(events.events[1].find("not extracted: '" + name + "'"), std::string::npos) << events.events[1];
    }
    // Nothing is made even for names that would have needed a folder first, such as "a\\" or
    // "a/./b".
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ExtractFileTest, NoLinkBelowTheDestinationIsFollowed)
{
    // Sets traps at out: a folder link and a file link into outside, a link to a missing file
    // there, a hard link to the victim, and a plain file standing where a folder is wanted.
    fs::create_directory_symlink(root_.Path() / "outside", out_ / "link");
    fs::create_symlink(root_.Path() / "outside/victim.txt", out_ / "target.txt");
    fs::create_symlink(root_.Path() / "outside/dangling.txt", out_ / "dangling.txt");
    fs::create_hard_link(root_.Path() / "outside/victim.txt", out_ / "hard.txt");
    WriteFile(out_ / "plain", "a file, not a folder");
    UseArchive(BuildXArc({{"link\\file.txt", "x"},
                          {"link/file.txt", "x"},
                          {"plain\\inner.txt", "x"},
                          {"target.txt", "replaced"},
                          {"dangling.txt", "replaced"},
                          {"hard.txt", "replaced"}}));

    ToldExtractor extractor = Extractor({.createFolders = true, .replace = ReplacePolicy::ReplaceAll});
    // Entries 0 to 2 would pass through the folder link, in either separator style, or through the
    // plain file, so each is refused.
    for (std::int32_t i = 0; i < 3; ++i) {
        events.events.clear();
        EXPECT_EQ(extractor.Extract(i).outcome, ExtractOutcome::Refused);
        ASSERT_EQ(events.events.size(), 2u);
        EXPECT_NE(events.events[1].find("is a symbolic link or not a folder"), std::string::npos) << events.events[1];
    }
    // A link or a second hard link at the target's name is replaced, never
    // written through.
    for (std::int32_t i = 3; i < 6; ++i)
        EXPECT_EQ(extractor.Extract(i).outcome, ExtractOutcome::Written);
    for (const char* name : {"target.txt", "dangling.txt", "hard.txt"}) {
        // symlink_status looks at the name itself, so a regular file here means the link was
        // replaced. TearDown's snapshot shows the victim, which shares its data with hard.txt,
        // still holds "precious".
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out_ / name))) << name;
        EXPECT_EQ(ReadFile(out_ / name), "replaced");
    }
}

TEST_F(ExtractFileTest, ASkippedDanglingLinkCreatesNothingAtItsTarget)
{
    fs::create_symlink(root_.Path() / "outside/dangling.txt", out_ / "dangling.txt");
    UseArchive(BuildXArc({{"dangling.txt", "x"}}));
    // SkipAll declines the entry, so the link stays and TearDown finds no dangling.txt created
    // under outside.
    EXPECT_EQ(ExtractOne(0, {.replace = ReplacePolicy::SkipAll}), ExtractOutcome::Declined);
    EXPECT_TRUE(fs::is_symlink(out_ / "dangling.txt"));
}

TEST_F(ExtractFileTest, OnlyRegularFilesAreReplacedAndNeverTheArchiveItself)
{
    ASSERT_EQ(::mkfifo((out_ / "pipe").c_str(), 0600), 0);
    fs::create_directory(out_ / "folder");
    const std::string archiveBytes = BuildXArc({{"pipe", "x"}, {"folder", "x"}, {"self.xarc", "x"}});
    WriteFile(out_ / "self.xarc", archiveBytes);
    // The same bytes are also written at out/self.xarc, which becomes the archive read below, so
    // the third entry targets the very file being read.
    UseArchive(archiveBytes);
    // The archive read from inside the destination, under an entry's name.
    const std::string inside = (out_ / "self.xarc").string();
    ASSERT_TRUE(ReadXArc(inside, archive, PresentAfterCall{}));
    ToldExtractor extractor(archive, inside, out_, {.replace = ReplacePolicy::ReplaceAll});
    // A FIFO, a folder and the archive itself are all refused even under ReplaceAll. The archive
    // keeps its bytes and the FIFO stays a FIFO.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(extractor.Extract(i).outcome, ExtractOutcome::Refused) << i;
    EXPECT_EQ(ReadFile(inside), archiveBytes);
    EXPECT_TRUE(fs::is_fifo(out_ / "pipe"));
}

TEST_F(ExtractFileTest, ANameTooLongForTheFileSystemIsRefusedBeforeAnythingIsMade)
{
    // 300 bytes is over the limit both as a file name and as a folder part. Each entry gets a new
    // extractor, and out stays empty even with createFolders on.
    UseArchive(BuildXArc({{std::string(300, 'n'), "x"}, {std::string(300, 'd') + "\\f", "x"}}));
    for (std::int32_t i = 0; i < 2; ++i) {
        const ExtractResult result = ToldExtractor(archive, archivePath_, out_, {.createFolders = true}).Extract(i);
        EXPECT_EQ(result.outcome, ExtractOutcome::Refused);
        EXPECT_NE(result.reason.find("a name part longer than 255 bytes"), std::string::npos) << result.reason;
    }
    EXPECT_TRUE(fs::is_empty(out_));
}

// Damaged entries are checked before anything is created, so an existing
// file keeps its bytes and a missing one stays missing.
TEST_F(ExtractFileTest, DamagedEntriesLeaveTheTargetAsItWas)
{
    WriteFile(out_ / "cut.bin", "old bytes");
    UseArchive(XArcHeader(0, 3, 60) + XArcRecord("cut.bin", 100, 0) + XArcRecord("neg.bin", -5, 0) +
               XArcRecord("late.bin", 4, 0) + "abc");
    // The header says 3 entries. cut.bin claims 100 bytes of which only "abc" exist, and neg.bin
    // has size -5. cut.bin's failure adds no event, so events holds only the two messages of the
    // refused entries.
    ToldExtractor extractor = Extractor({.replace = ReplacePolicy::ReplaceAll});
    const ExtractResult cut = extractor.Extract(0);
    EXPECT_EQ(cut.outcome, ExtractOutcome::Failed);
    EXPECT_EQ(cut.reason, "Stream read error");
    EXPECT_EQ(ReadFile(out_ / "cut.bin"), "old bytes");
    EXPECT_EQ(extractor.Extract(1).outcome, ExtractOutcome::Refused);
    EXPECT_EQ(extractor.Extract(2).outcome, ExtractOutcome::Refused);
    EXPECT_FALSE(fs::exists(out_ / "neg.bin"));
    EXPECT_FALSE(fs::exists(out_ / "late.bin"));
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"message: Error. Negative size of entry: -5",
                                        "message: Error 155 " + std::to_string(fs::file_size(archivePath_))}));
}

TEST_F(ExtractFileTest, ACopyStoppedByTheFileSizeLimitKeepsTheOldFile)
{
    WriteFile(out_ / "big.bin", "old bytes");
    UseArchive(BuildXArc({{"big.bin", std::string(1 << 20, 'b')}}));
    const int status = InChild([&] {
        // The 64 KiB limit is set only in the child, so the 1 MiB copy stops there while the
        // parent is unaffected. The child returns 0 only when the reason names the target and
        // "File too large".
        const rlimit limit{64 << 10, 64 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const ExtractResult result = Extractor({.replace = ReplacePolicy::ReplaceAll}).Extract(0);
        const bool saysWhy =
            result.reason == "Cannot write file \"" + (out_ / "big.bin").string() + "\". File too large";
        return result.outcome == ExtractOutcome::Failed && saysWhy ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(out_ / "big.bin"), "old bytes");
}

TEST_F(ExtractFileTest, AReadOnlyDestinationIsACreateError)
{
    UseArchive(BuildXArc({{"f.txt", "x"}}));
    // Others may pass through root but not write in out, so the dropped identity reaches out and
    // is refused when it creates f.txt.
    fs::permissions(root_.Path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(out_,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    const int status = InChild([&] {
        // Permissions do not bind root: take an ordinary identity first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 2;
        const ExtractResult result = ExtractToFile(0, archive, archivePath_, out_.string());
        return result.outcome == ExtractOutcome::Failed && result.reason.find("Permission denied") != std::string::npos
                   ? 0
                   : 1;
    });
    // Write access comes back right after the child ends, whatever it returned, before any
    // expectation runs.
    fs::permissions(out_, fs::perms::owner_all);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(out_ / "f.txt"));
}

TEST_F(ExtractFileTest, ADestinationThatCannotBeEnteredIsAnErrorAndNothingIsWrittenElsewhere)
{
    UseArchive(BuildXArc({{"f.txt", "x"}}));
    // One destination is missing and the other is the archive, a file rather than a folder. Both
    // must fail with a reason that starts with the full target path.
    for (const fs::path& destination : {out_ / "missing", root_.Path() / "a.xarc"}) {
        const ExtractResult result = ExtractToFile(0, archive, archivePath_, destination.string());
        EXPECT_EQ(result.outcome, ExtractOutcome::Failed);
        EXPECT_EQ(result.reason.rfind("Cannot create file \"" + (destination / "f.txt").string() + "\". ", 0), 0u)
            << result.reason;
    }
    // Nothing may fall back to the working folder: f.txt must not appear there.
    EXPECT_FALSE(fs::exists(startFolder_ / "f.txt"));
}

TEST(EntryNames, SafeNamesAreThoseThatStayBelowTheFolderAsFileNames)
{
    // Dots inside a part, a colon outside the first part and a byte that is not valid UTF-8 are
    // all accepted.
    for (const char* name : {"a.txt", "a\\b\\c.xmg", "a..b", "..a", "dir\\file:1", "caf\xc3\xa9.txt", "\xff"})
        EXPECT_FALSE(IsUnsafeEntryName(name)) << name;
    EXPECT_EQ(EntryRelativePath("a\\b\\c.xmg"), "a/b/c.xmg");
    // Names split at both separators, and EntryRelativePath turns each backslash into a slash.
    EXPECT_EQ(EntryNameParts("a\\b/c"), (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(EntryNames, ARefusedNameIsToldItsFirstProblem)
{
    const std::string outside = "leads outside the destination folder";
    // When a name has several problems, leaving the destination is told first. In "a", two
    // backslashes, "..", the empty part comes before ".." yet "outside" is reported. A leading
    // backslash likewise outranks the control character after it, and a "." part outranks a later
    // control character.
    const struct {
        std::string name;
        std::string problem;
    } kCases[] = {
        {"..\\x", outside},
        {"a/..", outside},
        {"\\x", outside},
        {"/x", outside},
        {"C:x", outside},
        {"a\\\\..", outside},
        {"\\\x01", outside},
        {"", "(empty name)"},
        {"a\\\\b", "(empty name part)"},
        {"a/", "(empty name part)"},
        {".\\a", "(\".\" as a name part)"},
        {"a\\.\\\x01", "(\".\" as a name part)"},
        {"a\x01", "(control character)"},
        {"a\\\x7f", "(control character)"},
    };
    for (const auto& c : kCases) {
        const std::optional<std::string> problem = EntryNameProblem(c.name);
        ASSERT_TRUE(problem) << c.name;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        EXPECT_TRUE(IsUnsafeEntryName(c.name));
    }
    EXPECT_EQ(EntryNameProblem("a\\b.txt"), std::nullopt);
}

TEST(EntryNames, ANameIsSafeExactlyWhenEachPartIsUsableAndNoDriveLeads)
{
    // A name is unsafe exactly when it starts with a drive prefix or some part, split on either
    // separator, is unusable. "x\\C:" checks that a drive-like text further on is judged only as a
    // part.
    for (const char* name : {"a.txt", "a\\b\\c.xmg", "a..b", "..a", "dir\\file:1", "..\\x", "a/..", "\\x", "C:x",
                             "c:\\x", "1:x", "", "a\\\\b", "a/", ".\\a", "a\\.\\b", "a\x01", "a\\\x7f", "x\\C:"}) {
        bool partsSafe = !HasDrivePrefix(name);
        for (const std::string_view part : EntryNameParts(name))
            partsSafe = partsSafe && IsUsableNamePart(part);
        EXPECT_EQ(IsUnsafeEntryName(name), !partsSafe) << name;
    }
}

}  // namespace
}  // namespace morvek
