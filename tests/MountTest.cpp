// The mount as a person uses it: `morvek mount` on a temporary folder, read
// with ordinary file calls. Every wait is bounded: a watchdog kills a mount
// that outlives its test, which ends any read still waiting on it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <png.h>

#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xarc/EntryNames.h"
#include "mount/MountTree.h"
#include "support/Mounts.h"
#include "support/MorvekProgram.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

// The test's environment, handed to posix_spawn so that the mount runs with the same variables.
extern char** environ;

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a new mount may take to appear before it counts as not ready.
constexpr auto kMountWait = std::chrono::seconds(10);
// How long a foreground mount may live before the watchdog kills it.
constexpr auto kTestLimit = std::chrono::seconds(60);

// Polls condition every 10 ms until limit and checks once more after the deadline, so a condition
// that turns true at the last moment still counts.
template <typename Condition> bool WaitFor(Condition condition, std::chrono::milliseconds limit)
{
    for (const auto end = Clock::now() + limit; Clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        if (condition())
            return true;
    return condition();
}

// Runs fusermount -u, or -uz for a lazy unmount that detaches the mount point even while files on
// it are busy.
CommandResult Unmount(const std::string& mountPoint, bool lazy = false)
{
    std::vector<std::string> command{FusermountPath(), lazy ? "-uz" : "-u", mountPoint};
    return RunCommand(command);
}

// A `morvek mount -f` running as a child of the test.
class ForegroundMount {
public:
    // Spawns the mount with stderr sent to errPath, and starts the watchdog before waiting, so
    // even a hanging start is bounded.
    ForegroundMount(const std::vector<std::string>& arguments, const std::string& mountPoint,
                    const std::string& errPath)
        : mountPoint_(mountPoint)
    {
        std::vector<std::string> argv{MORVEK_CLI, "mount", "-f"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // args points into argv's strings, which stay alive until posix_spawn has returned.
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed spawn leaves child_ at -1, which the later steps check.
        if (posix_spawn(&child_, args[0], &actions, nullptr, args.data(), environ) != 0)
            child_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        watchdog_ = std::thread([this] { Watch(); });
        // Waits for either the mount to appear or the child to end, then requires the mount, so a
        // child that exits early is not ready.
        ready_ = child_ > 0 && WaitFor([&] { return IsMounted(mountPoint_) || Exited(); }, kMountWait) &&
                 IsMounted(mountPoint_);
    }

    // Unmounts, waits up to 5 s, then sends SIGKILL and waits again to reap the child. Only then
    // is done_ set and the watchdog woken and joined, so it cannot kill or unmount after this
    // object is gone.
    ~ForegroundMount()
    {
        if (IsMounted(mountPoint_))
            Unmount(mountPoint_, true);
        if (child_ > 0 && !WaitExit(std::chrono::seconds(5)))
            ::kill(child_, SIGKILL);
        WaitExit(std::chrono::seconds(5));
        {
            const std::lock_guard lock(lock_);
            done_ = true;
        }
        wake_.notify_all();
        watchdog_.join();
    }

    bool Ready() const { return ready_; }
    pid_t Pid() const { return child_; }

    // The exit status once the mount has ended, -1 if it does not end in time.
    int WaitExit(std::chrono::milliseconds limit)
    {
        // Once the child is reaped, the stored status is returned without calling waitpid again;
        // with no child the result is -1.
        if (status_ || child_ <= 0)
            return status_.value_or(-1);
        WaitFor([&] { return Exited(); }, limit);
        return status_.value_or(-1);
    }

private:
    // Reaps the child at most once. The status is its exit code or, when a signal ended it, 128
    // plus the signal number, so SIGKILL gives 137.
    bool Exited()
    {
        int status = 0;
        if (!status_ && ::waitpid(child_, &status, WNOHANG) == child_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_.has_value();
    }

    void Watch()
    {
        std::unique_lock lock(lock_);
        // A timeout with done_ still false means the test did not destroy the mount within
        // kTestLimit.
        if (!wake_.wait_for(lock, kTestLimit, [&] { return done_; }) && child_ > 0) {
            ADD_FAILURE() << "the mount outlived its test";
            ::kill(child_, SIGKILL);
            // The lazy unmount releases any file call still blocked on the killed mount.
            Unmount(mountPoint_, true);
        }
    }

    std::string mountPoint_;
    pid_t child_ = -1;
    // Empty until the child has been reaped.
    std::optional<int> status_;
    bool ready_ = false;
    // Guards done_, which the destructor and the watchdog thread share.
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    // Started in the constructor body once the child is spawned, and joined last in the
    // destructor.
    std::thread watchdog_;
};

class MountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips when WhyFuseIsUnusable gives a reason, before any folder is made.
        if (const std::string why = WhyFuseIsUnusable(); !why.empty())
            GTEST_SKIP() << "Mounts cannot be tested here: " << why;
        fs::create_directories(work_);
        fs::create_directories(mountPoint_);
    }

    std::unique_ptr<ForegroundMount> Mount(std::vector<std::string> arguments)
    {
        arguments.push_back(mountPoint_);
        // Mount errors go to logs_, a separate folder, so the snapshot of dir_ in the listing test
        // does not see them.
        auto mount = std::make_unique<ForegroundMount>(arguments, mountPoint_, logs_ / "mount.err");
        // On failure, the mount's stderr is printed to explain why.
        EXPECT_TRUE(mount->Ready()) << ReadFile(logs_ / "mount.err");
        return mount;
    }

    // Writes the archive below work_ and returns its path.
    std::string Archive(const std::vector<XArcFixtureEntry>& entries, const std::string& name = "t.xarc")
    {
        WriteFile(work_ + "/" + name, BuildXArc(entries));
        return work_ + "/" + name;
    }

    TempDir logs_;
    TempDir dir_;
    // Declared after dir_, so dir_ exists when these paths are built.
    std::string work_ = dir_ / "work";
    std::string mountPoint_ = dir_ / "mnt";
};

// Files and folders below the mount point, by path relative to it.
struct MountedTree {
    // lstat results, keyed by path relative to the top of the walk.
    std::map<std::string, struct stat> files;
    std::set<std::string> folders;
};

// Walks recursively without following linked folders, and uses lstat so that links are listed as
// themselves rather than as what they point to.
MountedTree Walk(const std::string& top)
{
    MountedTree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
        const std::string relative = fs::relative(entry.path(), top).string();
        struct stat facts {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &facts), 0) << relative;
        if (S_ISDIR(facts.st_mode))
            tree.folders.insert(relative);
        else
            tree.files.emplace(relative, facts);
    }
    return tree;
}

// Bytes from a seeded generator, each the low 8 bits of one output, so every run builds the same
// archive.
std::string Random(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Names mix backslash and slash separators, and include an empty entry and names that climb out,
// are absolute, carry a drive, control bytes or a Latin-1 byte. top.bin at index 4 is reused by
// the write test.
const std::vector<XArcFixtureEntry> kEntries = {
    {"data\\levels\\one.bin", Random(70000, 1)},
    {"data/levels/two.bin", Random(5, 2)},
    {"data\\readme.txt", "read me\n"},
    {"empty.dat", ""},
    {"top.bin", Random(300000, 3)},
    {"..\\..\\climb.txt", "climbing"},
    {"/etc/absolute", "absolute"},
    {"C:\\drive.txt", "drive"},
    {"ctl\x01\\x\x1b.txt", "control"},
    {"sp ace\\caf\xe9.txt", "latin-1"},
};

TEST_F(MountTest, EveryFileIsTheEntryCatGivesAndTheListingIsTheCatalogue)
{
    const std::string archive = Archive(kEntries);
    const TreeSnapshot before = SnapshotTree(dir_.Path());
    struct stat archiveFacts {};
    ASSERT_EQ(::stat(archive.c_str(), &archiveFacts), 0);
    {
        auto mount = Mount({archive});
        ASSERT_TRUE(mount->Ready());
        const MountedTree seen = Walk(mountPoint_);
        std::map<std::string, std::size_t> expected;
        // Unsafe names are expected under their escaped form and others under their relative path;
        // the map keeps the entry index for the size and cat comparisons.
        for (std::size_t index = 0; index < kEntries.size(); ++index) {
            const std::string& name = kEntries[index].name;
            expected[IsUnsafeEntryName(name) ? mount::EscapedEntryName(name) : EntryRelativePath(name)] = index;
        }
        // Only names shown as relative paths make folders; the escaped ones add none.
        EXPECT_EQ(seen.folders, (std::set<std::string>{"data", "data/levels", "sp ace"}));
        ASSERT_EQ(seen.files.size(), expected.size());
        for (const auto& [path, index] : expected) {
            ASSERT_TRUE(seen.files.contains(path)) << path;
            const struct stat& facts = seen.files.at(path);
            EXPECT_EQ(facts.st_size, static_cast<off_t>(kEntries[index].data.size())) << path;
            // Every file takes the archive's modification time in seconds and read-only 0444
            // permissions.
            EXPECT_EQ(facts.st_mtim.tv_sec, archiveFacts.st_mtim.tv_sec) << path;
            EXPECT_EQ(facts.st_mode & 07777, 0444u) << path;
            // The file's content must match what morvek cat prints for the same index.
            const CommandResult cat = Morvek({"cat", archive, "--index", std::to_string(index)});
            EXPECT_EQ(cat.status, 0);
            EXPECT_EQ(ReadFile(mountPoint_ + "/" + path), cat.out) << path;
        }
        EXPECT_EQ(Unmount(mountPoint_).status, 0);
        // A clean unmount lets the foreground mount exit with status 0.
        EXPECT_EQ(mount->WaitExit(std::chrono::seconds(10)), 0);
    }
    EXPECT_FALSE(IsMounted(mountPoint_));
    // The mount point is empty again, and nothing else changed.
    EXPECT_TRUE(SnapshotTree(dir_.Path()) == before);
}

TEST_F(MountTest, NothingCanBeWrittenThroughTheMount)
{
    auto mount = Mount({Archive(kEntries)});
    ASSERT_TRUE(mount->Ready());
    const std::string file = mountPoint_ + "/top.bin";
    // Each opening for writing is refused.
    for (const int flags : {O_WRONLY, O_RDWR, O_WRONLY | O_TRUNC})
        EXPECT_LT(::open(file.c_str(), flags), 0);
    EXPECT_LT(::open((mountPoint_ + "/new").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    EXPECT_NE(::mkdir((mountPoint_ + "/dir").c_str(), 0755), 0);
    EXPECT_NE(::unlink(file.c_str()), 0);
    EXPECT_NE(::rename(file.c_str(), (mountPoint_ + "/moved").c_str()), 0);
    // After all the refused changes, the file still holds entry 4's bytes.
    EXPECT_EQ(ReadFile(file), kEntries[4].data);
}

TEST_F(MountTest, EightParallelReadersEachGetTheirEntrysBytes)
{
    std::vector<XArcFixtureEntry> entries;
    // Eight 1 MiB entries, each from its own seed.
    for (unsigned i = 0; i < 8; ++i)
        entries.push_back({"part" + std::to_string(i) + ".bin", Random(1 << 20, 100 + i)});
    auto mount = Mount({Archive(entries)});
    ASSERT_TRUE(mount->Ready());
    // Each reader writes only its own slot, so no lock is needed; the jthreads join at the end of
    // the block, before the check.
    std::vector<int> wrong(8, 0);
    {
        std::vector<std::jthread> readers;
        for (unsigned reader = 0; reader < 8; ++reader)
            readers.emplace_back([&, reader] {
                // Each reader walks all entries, starting at its own, in
                // its own chunk size and from the back to the front.
                const std::size_t chunk = 4096 * (reader + 1) + reader;
                for (unsigned k = 0; k < 8; ++k) {
                    const XArcFixtureEntry& entry = entries[(reader + k) % 8];
                    const int fd = ::open((mountPoint_ + "/" + entry.name).c_str(), O_RDONLY);
                    std::string bytes(entry.data.size(), '\0');
                    for (std::size_t end = bytes.size(); end > 0;) {
                        // Chunk sizes run from 4096 for reader 0 to 32775 for reader 7, the added
                        // reader number keeping most chunks off 4 KiB boundaries. Each pread
                        // covers begin up to end, and the last one starts at 0.
                        const std::size_t begin = end > chunk ? end - chunk : 0;
                        // A short or failed read stops the entry and leaves zeros, which count it
                        // as wrong.
                        if (::pread(fd, bytes.data() + begin, end - begin, static_cast<off_t>(begin)) !=
                            static_cast<ssize_t>(end - begin))
                            break;
                        end = begin;
                    }
                    ::close(fd);
                    wrong[reader] += bytes != entry.data;
                }
            });
    }
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST_F(MountTest, ReadsFailWithEioOnceTheArchiveIsGoneOrReplaced)
{
    const std::string archive = Archive(kEntries);
    auto mount = Mount({archive});
    ASSERT_TRUE(mount->Ready());
    const std::string file = mountPoint_ + "/data/readme.txt";
    ASSERT_EQ(ReadFile(file), "read me\n");
    // Even when it is replaced by a rename with identical bytes, the archive is treated as
    // changed.
    WriteFile(archive + ".new", BuildXArc(kEntries));
    fs::rename(archive + ".new", archive);
    const int fd = ::open(file.c_str(), O_RDONLY);
    char buffer[16];
    // The open still succeeds; it is the read that fails with EIO.
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EIO);
    ::close(fd);
    // Once the archive is removed, another entry fails the same way.
    fs::remove(archive);
    const int again = ::open((mountPoint_ + "/top.bin").c_str(), O_RDONLY);
    EXPECT_EQ(::read(again, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EIO);
    ::close(again);
}

// Returns no pixels when the file cannot be decoded, which the caller treats as a failure.
std::vector<std::uint8_t> PngPixels(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

TEST_F(MountTest, PngViewsDecodeToThePixelsRenderWrites)
{
    constexpr std::uint8_t kFill[3] = {0, 64, 128};
    TmFileSpec tm;
    // A texture with two images, which gives two views, wall-1 and wall-2.
    tm.chunks = {ColourCubePalette(), EncodeTmImage("stone", TestCard(16, 8, kFill)),
                 EncodeTmImage("moss", TestCard(8, 8, kFill))};
    const std::string archive = Archive({{"pics\\card.xmg", EncodeXmg(TestCard(10, 6, kFill), kFill)},
                                         {"tex\\wall.tm", BuildTm(tm)},
                                         {"tex\\plain.txt", "text"}});
    // --pictures png shows picture entries as PNG views named after the entry, with the image
    // number appended for textures.
    auto mount = Mount({archive, "--pictures", "png"});
    ASSERT_TRUE(mount->Ready());
    EXPECT_EQ(Walk(mountPoint_ + "/tex").files.size(), 4u);
    const struct {
        std::string shown;
        std::string entry;
        std::string image;
    } kViews[] = {{"pics/card.png", "pics\\card.xmg", "1"},
                  {"tex/wall-1.png", "tex\\wall.tm", "1"},
                  {"tex/wall-2.png", "tex\\wall.tm", "2"}};
    for (const auto& view : kViews) {
        const std::string rendered = dir_ / "rendered.png";
        ASSERT_EQ(Morvek({"render", archive, view.entry, "--image", view.image, "-o", rendered}).status, 0);
        const std::string shown = mountPoint_ + "/" + view.shown;
        // The listed size must match the bytes actually read, so a view's size is known before it
        // is read.
        EXPECT_EQ(fs::file_size(shown), ReadFile(shown).size()) << view.shown;
        const std::vector<std::uint8_t> pixels = PngPixels(shown);
        EXPECT_FALSE(pixels.empty()) << view.shown;
        // Each view decodes to the same pixels that render produces for the same entry and image.
        EXPECT_EQ(pixels, PngPixels(rendered)) << view.shown;
    }
}

TEST_F(MountTest, AFolderOfArchivesShowsOneFolderPerArchiveAndNoLinkedFolder)
{
    fs::create_directories(work_ + "/game/sub");
    Archive({{"a\\one.txt", "one"}}, "game/first.xarc");
    Archive({{"two.txt", "two"}}, "game/sub/Second.XARC");
    // An empty file with the archive extension still gets its own folder.
    WriteFile(work_ + "/game/sub/empty.xarc", "");
    // A link back up to work_ would loop; the listing must not include it.
    fs::create_directory_symlink(work_, work_ + "/game/sub/up");
    auto mount = Mount({work_ + "/game"});
    ASSERT_TRUE(mount->Ready());
    const MountedTree seen = Walk(mountPoint_);
    // The upper-case extension is recognised too, and the linked folder up is absent.
    EXPECT_EQ(seen.folders,
              (std::set<std::string>{"first.xarc", "first.xarc/a", "sub", "sub/Second.XARC", "sub/empty.xarc"}));
    EXPECT_EQ(ReadFile(mountPoint_ + "/first.xarc/a/one.txt"), "one");
    EXPECT_EQ(ReadFile(mountPoint_ + "/sub/Second.XARC/two.txt"), "two");
}

TEST_F(MountTest, WhatTheReadersTellOfAFoldersArchivesIsReported)
{
    fs::create_directories(work_ + "/game");
    Archive({{"one.txt", "one"}}, "game/good.xarc");
    // A catalogue that claims three entries and holds one.
    WriteFile(work_ + "/game/cut.xarc", XArcHeader(0, 3, 0) + XArcRecord("only", 4, 0));
    // Without -f, the command mounts in the background and returns, with the readers' messages on
    // its stderr.
    const CommandResult result = Morvek({"mount", work_ + "/game", mountPoint_});
    EXPECT_NE(result.err.find("Error. Wrong FilesCount. FilesCount: 3 Real files count 1"), std::string::npos)
        << result.err;
    // The archives are mounted all the same, the cut one with what it holds.
    ASSERT_TRUE(IsMounted(mountPoint_));
    EXPECT_EQ(ReadFile(mountPoint_ + "/good.xarc/one.txt"), "one");
    EXPECT_TRUE(fs::exists(mountPoint_ + "/cut.xarc/only"));
    // No ForegroundMount owns a background mount, so the test unmounts it itself.
    EXPECT_EQ(Unmount(mountPoint_).status, 0);
}

TEST_F(MountTest, ABackgroundMountEndsWithFusermountAndAForegroundOneWithCtrlCOrSigterm)
{
    const std::string archive = Archive(kEntries);
    // Background mode returns 0 once the archive is mounted.
    const CommandResult background = Morvek({"mount", archive, mountPoint_});
    EXPECT_EQ(background.status, 0) << background.err;
    ASSERT_TRUE(IsMounted(mountPoint_));
    EXPECT_EQ(ReadFile(mountPoint_ + "/data/readme.txt"), "read me\n");
    EXPECT_EQ(Unmount(mountPoint_).status, 0);
    EXPECT_FALSE(IsMounted(mountPoint_));
    // Unmounting leaves the mount point empty.
    EXPECT_TRUE(fs::is_empty(mountPoint_));

    // In the foreground, Ctrl-C and a stop signal unmount it alike.
    for (const int signal : {SIGINT, SIGTERM}) {
        auto mount = Mount({archive});
        ASSERT_TRUE(mount->Ready()) << strsignal(signal);
        ::kill(mount->Pid(), signal);
        // The signal went to the foreground mount process, which must unmount and exit with status
        // 0.
        EXPECT_EQ(mount->WaitExit(std::chrono::seconds(10)), 0) << strsignal(signal);
        EXPECT_FALSE(IsMounted(mountPoint_)) << strsignal(signal);
    }
}

TEST_F(MountTest, WhatCannotBeMountedIsReported)
{
    const std::string archive = Archive(kEntries);
    // A missing archive ends with status 1 and a message naming the file.
    CommandResult result = Morvek({"mount", work_ + "/missing.xarc", mountPoint_});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("morvek: Cannot open file \"" + work_ + "/missing.xarc\"", 0), 0u) << result.err;
    // A missing mount point also gives status 1, even in the foreground.
    result = Morvek({"mount", "-f", archive, dir_ / "no-such-folder"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("morvek: cannot mount at '" + dir_ / "no-such-folder" + "'"), std::string::npos)
        << result.err;
    // An unknown picture format is rejected as a usage error, status 2, and nothing is mounted.
    result = Morvek({"mount", archive, mountPoint_, "--pictures", "gif"});
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(IsMounted(mountPoint_));
}

}  // namespace
}  // namespace morvek
