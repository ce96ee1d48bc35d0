// What must never lose a person's data: an archive that changes on disk
// after its catalogue was read, editors of one archive at once, damaged
// catalogues, archives and settings reached through links, pack writing over
// its own inputs, and temporary files left by signals or by a killed run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "_MyFunc/SafeFiles.h"
#include "fixtures/RgbPicture.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xarc/ArchiveEditor.h"
#include "formats/xarc/Extract.h"
#include "settings/IniFile.h"
#include "support/InChild.h"
#include "support/MorvekProgram.h"
#include "support/RecordingEvents.h"
#include "support/RunCommand.h"
#include "support/Succeeded.h"
#include "support/TempDir.h"
#include "support/ToldExtractor.h"
#include "support/TreeSnapshot.h"

// Passed to posix_spawn so each run gets the test's own environment, TMPDIR included.
extern char** environ;

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The temporary files of atomic writes below `folder`.
std::vector<std::string> Temporaries(const fs::path& folder)
{
    // Walks every level below folder, so temporaries in subfolders count too.
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".morvek-"))
            found.push_back(entry.path().string());
    return found;
}

// Rewrites the file in place (same inode), as a program that patches an
// archive does; its time moves on as it would for a later write.
void RewriteInPlace(const std::string& path, const std::string& bytes)
{
    // O_TRUNC without O_CREAT keeps the inode, so only the size, the bytes and the time can show
    // the change.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    struct stat info {};
    ::fstat(fd, &info);
    // The access time is kept and the modification time moves one second on. A check by time then
    // sees the rewrite even when it lands in the same clock tick as the first write.
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ::futimens(fd, times);
    ::close(fd);
}

// Puts a new file in place by a rename, as editors do.
void ReplaceByRename(const std::string& path, const std::string& bytes)
{
    // The new file gets a new inode; a handle opened on the old one still reads the old bytes.
    WriteFile(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

void Truncate(const std::string& path, const std::string& bytes)
{
    // Only the length of bytes is used: the old file is set to half that length, and none of the
    // new bytes are written.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
}

// --- an archive changed after its catalogue was read ------------------------

struct ChangeCase {
    const char* name;
    // Called with the archive's path and the bytes of the other archive.
    void (*change)(const std::string& path, const std::string& bytes);
};

class ChangedArchiveTest : public ::testing::TestWithParam<ChangeCase> {
protected:
    void SetUp() override
    {
        WriteFile(archive_,
                  BuildXArc({{"aaa.txt", std::string("aaa.txt\0\x0f", 9) + "first entry"}, {"readme.txt", "read me"}}));
        // The catalogue is read before the change, as a run that read it earlier would hold it.
        Result<TXArc> loaded = LoadCatalogue(archive_).catalogue;
        ASSERT_TRUE(loaded);
        catalogue_ = std::move(*loaded);
        // Another program writes another archive there: the catalogue now
        // points readme.txt into other bytes.
        GetParam().change(archive_, BuildXArc({{"readme.txt", "the new read me, longer than before"}, {"z", "zz"}}));
    }

    TempDir dir_;
    std::string archive_ = dir_ / "a.xarc";
    TXArc catalogue_;
    RecordingEvents events_;
};

TEST_P(ChangedArchiveTest, APreviewCopyIsRefusedInWords)
{
    TMemoryStream stream;
    // Entry 1 is readme.txt, whose bytes the change moved. Nothing is written to the stream, and
    // one message tells why.
    EXPECT_FALSE(ExtractForPreview(archive_, 1, catalogue_, stream, PresentAfterCall{}));
    EXPECT_EQ(stream.Size(), 0);
    ASSERT_EQ(events_.events.size(), 1u) << ::testing::PrintToString(events_.events);
    EXPECT_EQ(events_.events[0], "message: " + ArchiveChangedText(archive_));
}

TEST_P(ChangedArchiveTest, ExtractionWritesNothingAndEndsTheRun)
{
    const fs::path out = dir_.Path() / "out";
    fs::create_directory(out);
    ToldExtractor extractor(catalogue_, archive_, out.string());
    // The first extraction sees the change and fails. Every later one is cancelled, so entry 0 is
    // not written either.
    const ExtractResult first = extractor.Extract(1);
    EXPECT_EQ(first.outcome, ExtractOutcome::Failed);
    EXPECT_EQ(first.reason, ArchiveChangedText(archive_));
    EXPECT_EQ(extractor.Extract(0).outcome, ExtractOutcome::Cancelled);
    EXPECT_TRUE(fs::is_empty(out));
}

// Each way of changing the file runs both tests above.
INSTANTIATE_TEST_SUITE_P(Changes, ChangedArchiveTest,
                         ::testing::Values(ChangeCase{"RewrittenInPlace", RewriteInPlace},
                                           ChangeCase{"ReplacedByRename", ReplaceByRename},
                                           ChangeCase{"Truncated", Truncate}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveStateTest, AnUntouchedArchiveReadsAsBeforeAndAFileOpenedEarlierStaysValid)
{
    TempDir dir;
    const std::string archive = dir / "a.xarc";
    WriteFile(archive, BuildXArc({{"a.txt", "one"}}));
    Result<TXArc> catalogue = LoadCatalogue(archive).catalogue;
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(StateOfArchive(archive, *catalogue), ArchiveState::AsRead);
    // A run that opened the file before it was replaced reads the file the
    // catalogue describes.
    const FileHandle opened(::open(archive.c_str(), O_RDONLY));
    ReplaceByRename(archive, BuildXArc({{"b.txt", "two"}}));
    // Checked by the handle, the archive is the one the catalogue came from; checked by the path,
    // it is the new file.
    EXPECT_EQ(StateOfArchive(opened.Fd(), *catalogue), ArchiveState::AsRead);
    EXPECT_EQ(StateOfArchive(archive, *catalogue), ArchiveState::Changed);
}

// --- editing -------------------------------------------------------------------

class EditSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(archive_, BuildXArc({{"one.txt", "111"}, {"two.txt", "2222"}}));
        WriteFile(dir_ / "a.txt", "added a");
        WriteFile(dir_ / "b.txt", "added b");
    }
    // list prints tab-separated fields, so a name between tabs is an entry of that name.
    std::string Listed(const std::string& path) { return Morvek({"list", path}).out; }

    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
};

TEST_F(EditSafetyTest, AnEditWaitsForTheEditorHoldingTheArchiveAndKeepsItsChange)
{
    // Another editor holds the archive while it writes its new version.
    const FileHandle held(::open(archive_.c_str(), O_RDONLY));
    // The lock is taken on the old inode, which the rename below takes out of the path.
    ASSERT_EQ(::flock(held.Fd(), LOCK_EX), 0);
    // The add runs beside the test and must block on the lock.
    std::thread add([&] { EXPECT_EQ(Morvek({"add", archive_, dir_ / "a.txt"}).status, 0); });
    // Gives the add time to reach the lock before the archive is replaced. With less time, it
    // could start after the rename and never wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ReplaceByRename(archive_, BuildXArc({{"one.txt", "111"}, {"two.txt", "2222"}, {"b.txt", "added b"}}));
    ::flock(held.Fd(), LOCK_UN);
    // Once the lock is freed, the add must work on the archive then lying at the path. Had it
    // written its own copy of the first archive, b.txt would be gone.
    add.join();
    const std::string listed = Listed(archive_);
    EXPECT_TRUE(Contains(listed, "\tb.txt\t")) << listed;
    EXPECT_TRUE(Contains(listed, "\ta.txt\t")) << listed;
}

TEST_F(EditSafetyTest, EditsStartedTogetherAllLand)
{
    // Six adds at once, each of a 2000-byte file. Every one must find the others' entries in place
    // when it writes.
    const std::vector<std::string> files = {"f0", "f1", "f2", "f3", "f4", "f5"};
    std::vector<std::thread> editors;
    for (const std::string& file : files) {
        WriteFile(dir_ / file, std::string(1000 * file.size(), 'x'));
        // file is copied into each thread; the other captures are by reference.
        editors.emplace_back([&, file] { EXPECT_EQ(Morvek({"add", archive_, dir_ / file}).status, 0); });
    }
    for (std::thread& editor : editors)
        editor.join();
    const std::string listed = Listed(archive_);
    for (const std::string& file : files)
        EXPECT_TRUE(Contains(listed, "\t" + file + "\t")) << listed;
}

TEST_F(EditSafetyTest, AnEditorThatCannotGetTheArchiveSaysSoAndWritesNothing)
{
    const FileHandle held(::open(archive_.c_str(), O_RDONLY));
    // The lock stays held for the whole run, so unlike the test above the add has to give up. It
    // must exit 1 without changing any file in the folder.
    ASSERT_EQ(::flock(held.Fd(), LOCK_EX), 0);
    const TreeSnapshot before = SnapshotTree(dir_.Path());
    const CommandResult result = Morvek({"add", archive_, dir_ / "a.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Contains(result.err, "is being changed by another program")) << result.err;
    EXPECT_EQ(SnapshotTree(dir_.Path()), before);
}

TEST_F(EditSafetyTest, ASaveBesideAnotherEditIsRefused)
{
    // The window's editor reads the archive, then a command-line edit lands.
    Result<ArchiveEditor> window = ArchiveEditor::Open(archive_, {}, PresentAfterCall{});
    ASSERT_TRUE(window);
    ASSERT_TRUE(Succeeded(window->AddBytes("w.txt", "from the window")));
    ASSERT_EQ(Morvek({"add", archive_, dir_ / "a.txt"}).status, 0);
    const std::string afterCli = ReadFile(archive_);
    // A save from the stale catalogue would drop a.txt. It is refused, and the archive keeps the
    // command line's bytes.
    const Result<void> problem = window->WriteTo(archive_);
    ASSERT_TRUE(problem.Failed());
    EXPECT_TRUE(Contains(problem.Reason(), "changed since it was opened")) << problem.Reason();
    EXPECT_EQ(ReadFile(archive_), afterCli);
}

struct DamageCase {
    const char* name;
    std::string archive;
    // A part of the message that the refusal must carry for this damage.
    const char* says;
};

class DamagedCatalogueTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCatalogueTest, IsNotEditedWithoutRepairAndRepairSaysWhatItDrops)
{
    TempDir dir;
    const std::string archive = dir / "d.xarc";
    WriteFile(archive, GetParam().archive);
    WriteFile(dir / "a.txt", "added");
    const TreeSnapshot before = SnapshotTree(dir.Path());
    // Without --repair the add stops before writing; the snapshot shows no file made or changed,
    // temporaries included.
    const CommandResult refused = Morvek({"add", archive, dir / "a.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "is damaged: its FilesCount is")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, GetParam().says)) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "--repair")) << refused.err;
    EXPECT_EQ(SnapshotTree(dir.Path()), before);

    const CommandResult repaired = Morvek({"add", "--repair", archive, dir / "a.txt"});
    // A reader that told of the damage makes the exit 1, also when the
    // repair is written.
    const bool readerTold = Contains(repaired.err, "Error. Wrong FilesCount");
    EXPECT_EQ(repaired.status, readerTold ? 1 : 0) << repaired.err;
    EXPECT_TRUE(Contains(repaired.err, "repairing")) << repaired.err;
    // Whatever the exit status, the repaired archive holds the added entry.
    EXPECT_TRUE(Contains(Morvek({"list", archive}).out, "\ta.txt\t"));
    // The window's editor refuses it the same way.
    WriteFile(archive, GetParam().archive);
    const Result<ArchiveEditor> editor = ArchiveEditor::Open(archive, {}, PresentAfterCall{});
    ASSERT_FALSE(editor);
    EXPECT_TRUE(Contains(editor.Reason(), GetParam().says)) << editor.Reason();
}

// Two records giving one.txt 3 bytes and two.txt 4 bytes; their data is "1112222".
const std::string kTwoRecords = XArcRecord("one.txt", 3, 0) + XArcRecord("two.txt", 4, 0);
// The data starts straight after the 12 bytes before the records and the two records themselves.
const std::int32_t kDataAt = 12 + static_cast<std::int32_t>(kTwoRecords.size());

// CountTooSmall lists one record where two lie before the data, and CountNegative lists none.
// CountTooLarge's third record would be read from the 12 bytes where the data starts.
// CountBeyondTheFile claims five records where the file ends after two, both without data.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, DamagedCatalogueTest,
    ::testing::Values(
        DamageCase{"CountTooSmall", XArcHeader(0, 1, kDataAt) + kTwoRecords + "1112222", "more records lie before"},
        DamageCase{"CountNegative", XArcHeader(0, -1, kDataAt) + kTwoRecords + "1112222", "no entry is listed"},
        DamageCase{"CountTooLargeRunsIntoData",
                   XArcHeader(0, 3, kDataAt) + kTwoRecords + std::string("abc\0\1\0\0\0\0\0\0\0", 12),
                   "run into the entries' data"},
        DamageCase{"CountBeyondTheFile",
                   XArcHeader(0, 5, kDataAt) + XArcRecord("one.txt", 0, 0) + XArcRecord("two.txt", 0, 0),
                   "holds only 2 records"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditSafetyTest, ZeroPaddingBeforeTheDataIsNoDamage)
{
    const std::string record = XArcRecord("one.txt", 3, 0);
    // The header gives one record and puts the data 16 bytes after it. The zero bytes in that gap
    // must not be taken for more records.
    WriteFile(archive_, XArcHeader(0, 1, 12 + static_cast<std::int32_t>(record.size()) + 16) + record +
                            std::string(16, '\0') + "111");
    const Result<ArchiveEditor> editor = ArchiveEditor::Open(archive_, {}, PresentAfterCall{});
    EXPECT_TRUE(editor) << editor.Reason();
}

TEST_F(EditSafetyTest, AnArchiveGivenThroughALinkIsChangedWhereItLies)
{
    const std::string link = dir_ / "link.xarc";
    // A relative link, resolved beside itself to t.xarc.
    fs::create_symlink("t.xarc", link);
    const CommandResult result = Morvek({"add", link, dir_ / "a.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The add writes into t.xarc, and the link stays a link rather than being replaced by a file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(Contains(Listed(archive_), "\ta.txt\t"));
}

TEST_F(EditSafetyTest, AStaleTemporaryFileIsRemovedAndOneInUseIsKept)
{
    // Of these three, only stale is removed: inUse is kept because a lock is held on it, and
    // notOurs is kept though nothing holds it.
    const std::string stale = dir_ / ".morvek-00000000abcd.tmp";
    const std::string inUse = dir_ / ".morvek-00000000ef01.tmp";
    const std::string notOurs = dir_ / ".morvek-notours.tmp";
    for (const std::string& path : {stale, inUse, notOurs})
        WriteFile(path, std::string(1000, 't'));
    const FileHandle held(::open(inUse.c_str(), O_RDONLY));
    ASSERT_EQ(::flock(held.Fd(), LOCK_EX), 0);
    ASSERT_EQ(Morvek({"add", archive_, dir_ / "a.txt"}).status, 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(inUse));
    EXPECT_TRUE(fs::exists(notOurs));

    // Extraction clears the folders it writes into the same way.
    const fs::path out = dir_.Path() / "out";
    fs::create_directories(out / "sub");
    // A temporary left in a folder the extraction will write into. The entry below, with its
    // backslash, lands in out/sub.
    WriteFile((out / "sub" / ".morvek-0000000000aa.tmp").string(), "left by a killed run");
    WriteFile(archive_, BuildXArc({{"sub\\x.txt", "x"}}));
    ASSERT_EQ(Morvek({"extract", archive_, "-o", out.string()}).status, 0);
    EXPECT_TRUE(Temporaries(out).empty());
}

// --- pack ------------------------------------------------------------------------

TEST_F(EditSafetyTest, PackRefusesToWriteOverItsInputsOrIntoAPackedFolder)
{
    const fs::path folder = dir_.Path() / "in";
    fs::create_directory(folder);
    WriteFile((folder / "x.txt").string(), "x");
    const std::string original = ReadFile(archive_);
    // The output is the input; the output is among the inputs; the output lies inside the packed
    // folder, given with and without a trailing slash.
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"pack", "-o", archive_, archive_},
                                               {"pack", "-o", archive_, dir_ / "a.txt", archive_},
                                               {"pack", "-o", (folder / "p.xarc").string(), folder.string()},
                                               {"pack", "-o", (folder / "p.xarc").string(), folder.string() + "/"}}) {
        SCOPED_TRACE(command.back());
        const CommandResult result = Morvek(command);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(Contains(result.err, "morvek: ")) << result.err;
    }
    // No refused run touched the archive or left a new one in the folder.
    EXPECT_EQ(ReadFile(archive_), original);
    EXPECT_FALSE(fs::exists(folder / "p.xarc"));
}

TEST_F(EditSafetyTest, PackKeepsTheOldArchiveWholeWhenWritingFails)
{
    const std::string original = ReadFile(archive_);
    WriteFile(dir_ / "big.bin", std::string(200000, 'b'));
    // The file-size limit is set in a child only, so the test process keeps its own. 100000 bytes
    // is under the 200000 that must be packed, so the write fails part way.
    const int status = InChild([&] {
        rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const CommandResult result = Morvek({"pack", "-o", archive_, dir_ / "big.bin"});
        // 0 only when the run failed and gave the system's reason for the size limit.
        return result.status == 1 && Contains(result.err, "File too large") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(archive_), original);
    // The half-written temporary is removed as well.
    EXPECT_TRUE(Temporaries(dir_.Path()).empty());
}

TEST_F(EditSafetyTest, PackStoresWhatLiesInTheFolderWithNamesExtractionTakes)
{
    const fs::path folder = dir_.Path() / "in";
    fs::create_directories(folder / "sub");
    WriteFile((folder / "sub" / "x.txt").string(), "x");
    // A link to a file outside the folder and a link to the folder above it. The listing after
    // shows that neither is stored and that the link up is not walked into.
    fs::create_symlink(dir_ / "a.txt", folder / "outside.txt");
    fs::create_directory_symlink(dir_.Path(), folder / "up");
    const std::string packed = dir_ / "p.xarc";
    const CommandResult result = Morvek({"pack", "-o", packed, folder.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Folder parts are stored with backslashes.
    EXPECT_EQ(Listed(packed), "0\tsub\\x.txt\t.txt\t1\t0\n");

    // Names that would land on one file when extracted.
    WriteFile((folder / "sub" / "X.TXT").string(), "X");
    const CommandResult clash = Morvek({"pack", "-o", packed, folder.string()});
    EXPECT_EQ(clash.status, 1);
    EXPECT_TRUE(Contains(clash.err, "would be extracted to one file")) << clash.err;
}

// --- signals ---------------------------------------------------------------------

// A morvek run whose standard output is a pipe this test reads only when
// told to: a run that lists many files blocks on it with its output open.
class BlockedRun {
public:
    explicit BlockedRun(const std::vector<std::string>& arguments)
    {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child writes its output into the pipe and drops its copy of the read end, so the
        // test's reader is the only one.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        // argv points into these strings, so they must live until posix_spawn returns. The program
        // path goes first, as argv[0].
        std::vector<std::string> all = arguments;
        all.insert(all.begin(), MORVEK_CLI);
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, MORVEK_CLI, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        reader_ = pipeFds[0];
    }
    ~BlockedRun()
    {
        // A run still going when the test ends, by failure or otherwise, is killed and reaped, so
        // no process outlives the test.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_ >= 0)
            ::close(reader_);
    }
    // Closing the only read end makes the child's next write to the pipe raise SIGPIPE.
    void CloseOutput() { ::close(std::exchange(reader_, -1)); }
    // The signal that ended the run, or -1.
    int EndedBy()
    {
        int status = 0;
        ::waitpid(std::exchange(pid_, -1), &status, 0);
        // A normal exit also gives -1.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int reader_ = -1;
};

bool WaitUntil(const std::function<bool()>& condition)
{
    // Checks every 20 ms and gives up with false after 10 seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, PackLeavesNoTemporaryFileBehind)
{
    TempDir dir;
    const fs::path folder = dir.Path() / "in";
    fs::create_directory(folder);
    // Enough listed names to fill the pipe while the archive is open.
    for (int i = 0; i < 600; ++i)
        WriteFile((folder / (std::string(200, 'n') + std::to_string(i))).string(), "x");
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    BlockedRun run({"pack", "-v", "-o", (out / "p.xarc").string(), folder.string()});
    // A temporary in out means the archive is being written.
    ASSERT_TRUE(WaitUntil([&] { return !Temporaries(out).empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // blocked on the full pipe
    // SIGPIPE is made the way it happens in use, by closing the reader while the run writes, not
    // by kill.
    if (GetParam() == SIGPIPE)
        run.CloseOutput();
    else
        ::kill(run.Pid(), GetParam());
    // The run must still end by that signal, and neither its temporary nor a finished archive may
    // remain.
    EXPECT_EQ(run.EndedBy(), GetParam());
    EXPECT_TRUE(Temporaries(out).empty());
    EXPECT_FALSE(fs::exists(out / "p.xarc"));
}

// Each case is named by the signal's abbreviation, such as INT.
INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SignalCleanupTest, AnAtomicFileOpenWhenASignalEndsTheProcessIsRemoved)
{
    TempDir dir;
    const int status = InChild([&] {
        // Set up before the file is opened, so the handlers are in place for the whole time the
        // file exists.
        RemoveTemporariesOnSignals();
        const FileHandle folder = OpenFolder(dir.Path().string());
        AtomicFile file(folder.Fd(), "target");
        if (file.Open() != 0)
            return 1;
        ::raise(SIGTERM);
        // Reached only if the signal did not end the child.
        return 2;
    });
    // InChild's status for a child ended by SIGTERM itself, not by a normal exit.
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// Both ways of opening: the file shows at its name only once committed,
// whole, with a new file's permissions, replaces what is there only when
// asked to (a link there is replaced, never followed), and leaves nothing
// when dropped.
class AtomicFileTest : public ::testing::TestWithParam<bool> {
protected:
    // Writes `bytes` into a new atomic file for `name`, opened as the
    // parameter says; the file is left uncommitted.
    std::unique_ptr<AtomicFile> Written(const std::string& name, const std::string& bytes)
    {
        auto file = std::make_unique<AtomicFile>(folder_.Fd(), name);
        // true opens without a name, false with one.
        EXPECT_EQ(GetParam() ? file->OpenWithoutName() : file->Open(), 0);
        int error = 0;
        EXPECT_TRUE(WriteAll(file->Fd(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error));
        return file;
    }
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    FileHandle folder_ = OpenFolder(dir_.Path().string());
};

TEST_P(AtomicFileTest, ShowsWholeOnlyOnceCommittedWithANewFilesPermissions)
{
    const std::unique_ptr<AtomicFile> file = Written("new.txt", "whole");
    // Before the commit, nothing shows at the name.
    EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
    EXPECT_EQ(file->CommitAsNew(), 0);
    EXPECT_EQ(ReadFile(dir_ / "new.txt"), "whole");
    // umask can only be read by setting it, so the old mask is put straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // A new file's permissions are 0666 less the mask: 0644 under 022.
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir_ / "new.txt").permissions()), 0666 & ~mask);
    EXPECT_EQ(Listed(), std::vector<std::string>{"new.txt"});
}

TEST_P(AtomicFileTest, ReplacesWhatIsThereOnlyWhenAsked)
{
    WriteFile(dir_ / "file.txt", "old");
    fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "link.txt");
    for (const char* name : {"file.txt", "link.txt"}) {
        const std::unique_ptr<AtomicFile> file = Written(name, "new");
        // Both an existing file and a link whose target does not exist count as taken.
        EXPECT_EQ(file->CommitAsNew(), EEXIST) << name;
        // CommitAsNew did not follow the link to create its target.
        EXPECT_FALSE(fs::exists(dir_ / "elsewhere.txt"));
        EXPECT_EQ(file->Commit(), 0) << name;
        // symlink_status looks at the name itself: where the link was, there is now a regular file
        // holding the new bytes.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / name))) << name;
        EXPECT_EQ(ReadFile(dir_ / name), "new") << name;
    }
    EXPECT_EQ(Listed(), (std::vector<std::string>{"file.txt", "link.txt"}));
}

TEST_P(AtomicFileTest, DroppedUncommittedLeavesNothing)
{
    WriteFile(dir_ / "kept.txt", "old");
    // Destroyed uncommitted, it must remove its temporary and leave the old file as it was.
    Written("kept.txt", "new").reset();  // never committed
    {
        const std::unique_ptr<AtomicFile> refused = Written("kept.txt", "new");
        // A refused commit also leaves its temporary to be removed when the file is destroyed.
        EXPECT_EQ(refused->CommitAsNew(), EEXIST);
    }
    EXPECT_EQ(ReadFile(dir_ / "kept.txt"), "old");
    EXPECT_EQ(Listed(), std::vector<std::string>{"kept.txt"});
}

INSTANTIATE_TEST_SUITE_P(Openings, AtomicFileTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithoutName" : "Named"); });

TEST(PictureOutputTest, RenderToAClosedPipeLeavesNoScratchFiles)
{
    TempDir dir;
    TempDir scratch;
    const std::uint8_t fill[3] = {10, 200, 30};
    WriteFile(dir / "a.xarc", BuildXArc({{"p.xmg", EncodeXmg(TestCard(64, 48, fill), fill)}}));
    // TMPDIR is pointed at a folder of the test's own so that any scratch file a render leaves
    // there can be seen. The old value is put back afterwards.
    const std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", scratch.Path().c_str(), 1);
    for (const char* format : {"png", "jpeg", "bmp"}) {
        SCOPED_TRACE(format);
        BlockedRun run({"render", dir / "a.xarc", "p.xmg", "-o", "-", "--format", format});
        // The output is closed before the run writes, so each render meets a closed pipe.
        run.CloseOutput();
        run.EndedBy();
        EXPECT_TRUE(fs::is_empty(scratch.Path()));
    }
    previous.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", previous.c_str(), 1);

    // With no --format, stdout gets a PNG, which starts with the PNG signature bytes.
    const CommandResult shown = Morvek({"render", dir / "a.xarc", "p.xmg", "-o", "-"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out.substr(0, 4), "\x89PNG");
}

// --- settings ----------------------------------------------------------------------

// 0 when the settings at `path` were loaded at once and not saved; a load
// that waits is ended by the alarm.
int LoadAndSaveInChild(const std::string& path)
{
    // If opening the settings blocks, as a plain open of a FIFO for reading does until a writer
    // comes, the alarm's signal ends the child. A Save that succeeds gives 1.
    return InChild([&] {
        ::alarm(5);
        IniFile settings = IniFile::Load(path);
        settings.SetValue("TForm1", "Brightness1", "1");
        return settings.Save(path) ? 1 : 0;
    });
}

TEST(SettingsFileTest, APipeAtTheSettingsPathIsNotWaitedFor)
{
    TempDir dir;
    const std::string path = dir / "morvek.INI";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(LoadAndSaveInChild(path), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    // The save did not replace the FIFO with a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(SettingsFileTest, ALinkToADeviceOrPipeIsNeverReplacedByAFile)
{
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A device node of our own with the numbers of /dev/null: were it
    // replaced, nothing outside the test's folder would suffer.
    const std::string device = dir / "null";
    // mknod of a character device usually needs privilege; without it, only the FIFO case runs.
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const std::string& target : {fifo, device}) {
        if (target == device && !haveDevice)
            continue;
        SCOPED_TRACE(target);
        const std::string link = dir / "settings.INI";
        // The link made for the previous target is removed before the new one is made.
        fs::remove(link);
        fs::create_symlink(target, link);
        EXPECT_EQ(LoadAndSaveInChild(link), 0);
        struct stat info {};
        // lstat looks at the target itself, which must still not be a regular file, while the
        // settings name stays a link.
        ASSERT_EQ(::lstat(target.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode));
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

TEST(ArchiveInputTest, APipeGivenAsArchiveIsRefusedAtOnce)
{
    TempDir dir;
    const std::string fifo = dir / "a.xarc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Reading a FIFO would wait for a writer; the run must refuse it by its file type and exit 1.
    const CommandResult result = Morvek({"list", fifo});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Contains(result.err, "It is not a regular file")) << result.err;
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

// --- names that no file system takes, and names that meet on one file --------------

struct NameCase {
    const char* what;
    // A part of the message each refusal must carry.
    std::string name;
};

class OversizedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OversizedNameTest, IsRefusedByExtractionAddAndPack)
{
    TempDir dir;
    const std::string& name = GetParam().name;
    WriteFile(dir / "a.xarc", BuildXArc({{name, "x"}, {"fine.txt", "fine"}}));
    const fs::path out = dir.Path() / "out";
    // out is not made beforehand; the extraction makes it.
    const CommandResult extracted = Morvek({"extract", dir / "a.xarc", "-o", out.string()});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_TRUE(Contains(extracted.err, GetParam().what)) << extracted.err.substr(0, 400);
    // Nothing of the refused name was made; the other entry was.
    std::vector<std::string> made;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
        made.push_back(entry.path().lexically_relative(out).string());
    EXPECT_EQ(made, std::vector<std::string>{"fine.txt"});

    WriteFile(dir / "f.txt", "f");
    // --as gives the name the added file takes in the archive, and that name is refused here too.
    const CommandResult added = Morvek({"add", dir / "a.xarc", dir / "f.txt", "--as", name});
    EXPECT_EQ(added.status, 1);
    EXPECT_TRUE(Contains(added.err, "cannot be an entry name")) << added.err.substr(0, 400);
}

std::string Levels(int count)
{
    std::string name;
    for (int i = 0; i < count; ++i)
        name += "d\\";
    return name + "f";
}

// Levels(300) is 601 bytes with 300 folder levels, and Levels(100) plus 4000 bytes comes to 4201.
// The last name is 100000 separators. Two cases share a message, so the tests are named by index.
INSTANTIATE_TEST_SUITE_P(Names, OversizedNameTest,
                         ::testing::Values(NameCase{"more than 255 folder levels", Levels(300)},
                                           NameCase{"a name part longer than 255 bytes", "d\\" + std::string(300, 'p')},
                                           NameCase{"longer than 4095 bytes", Levels(100) + std::string(4000, 'q')},
                                           NameCase{"longer than 4095 bytes", std::string(100000, '\\')}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(NameClashTest, AnEntryThatWouldExtractOverAnotherIsRefusedAsTaken)
{
    TempDir dir;
    WriteFile(dir / "a.xarc", BuildXArc({{"docs\\Read.me", "r"}}));
    WriteFile(dir / "f.txt", "f");
    // Other separators or letter case give names that extract to the same file as docs\Read.me.
    for (const char* name : {"docs/Read.me", "DOCS\\read.ME", "docs/READ.ME"}) {
        SCOPED_TRACE(name);
        const CommandResult result = Morvek({"add", dir / "a.xarc", dir / "f.txt", "--as", name});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(Contains(result.err, "already holds")) << result.err;
    }
    // An entry may take another spelling of its own name.
    EXPECT_EQ(Morvek({"rename", dir / "a.xarc", "docs\\Read.me", "DOCS/READ.ME"}).status, 0);
}

TEST(ReadOnlyArchiveTest, IsChangedOnlyWithForce)
{
    TempDir dir;
    const std::string archive = dir / "a.xarc";
    WriteFile(archive, BuildXArc({{"one.txt", "1"}}));
    WriteFile(dir / "f.txt", "f");
    // Read permission only, for owner, group and others.
    fs::permissions(archive, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadFile(archive);
    const CommandResult refused = Morvek({"add", archive, dir / "f.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "is read-only")) << refused.err;
    // The refused add leaves the archive unchanged, byte for byte.
    EXPECT_EQ(ReadFile(archive), before);
    // Into another file, or with --force, it may.
    EXPECT_EQ(Morvek({"add", archive, dir / "f.txt", "-o", dir / "copy.xarc"}).status, 0);
    // --force changes the archive in place despite its permissions.
    EXPECT_EQ(Morvek({"add", "--force", archive, dir / "f.txt"}).status, 0);
    EXPECT_NE(ReadFile(archive), before);
}

TEST(ShownTextTest, ControlBytesOfANameInATextAreEscapedAndLineEndsKept)
{
    TempDir dir;
    const std::uint8_t fill[3] = {1, 2, 3};
    TmFileSpec tm;
    // The image's name carries the control bytes 0x1b and 0x07.
    tm.chunks = {ColourCubePalette(), EncodeTmImage("evil\x1b]0;owned\x07name", TestCard(8, 8, fill))};
    WriteFile(dir / "a.xarc", BuildXArc({{"t.tm", BuildTm(tm)}}));
    const CommandResult result = Morvek({"text", dir / "a.xarc", "t.tm"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Neither control byte may reach the output raw; each shows as a \x escape in the name's text.
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.out.find('\x07'), std::string::npos);
    EXPECT_TRUE(Contains(result.out, "evil\\x1b]0;owned\\x07name")) << result.out;
    // The text's CR LF line ends are written as they are.
    EXPECT_TRUE(Contains(result.out, "\r\n")) << result.out;
}

}  // namespace
}  // namespace morvek
