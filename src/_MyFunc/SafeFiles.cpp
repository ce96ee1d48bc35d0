#include "SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

namespace morvek {

namespace {

// Large enough that the copy stays in the kernel, small enough that a
// cancel is noticed within a fraction of a second.
constexpr std::int64_t kCopyChunk = std::int64_t{64} << 20;

// The creation mask, read where other threads cannot see it change: umask()
// can only be read by setting it.
mode_t CreationMask()
{
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        const mode_t previous = ::umask(022);
        ::umask(previous);
        return previous;
    }();
    return mask;
}

constexpr std::string_view kTemporaryPrefix = ".morvek-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 12;

std::string TemporaryName()
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".morvek-%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return name;
}

bool IsTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The temporary files open now, where a signal handler can reach them: a
// fixed table of slots, each claimed and freed with one atomic store, so
// that the handler needs no lock. A file that finds no free slot is still
// removed on every ordinary path; only a signal would miss it.
struct SignalSlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> ready{false};
    int folder = -1;
    char name[32] = {};
};
std::array<SignalSlot, 256> signalSlots;

int ClaimSignalSlot(int folder, const std::string& name)
{
    if (name.size() >= sizeof SignalSlot::name)
        return -1;
    for (std::size_t i = 0; i < signalSlots.size(); ++i) {
        bool expected = false;
        if (!signalSlots[i].claimed.compare_exchange_strong(expected, true))
            continue;
        signalSlots[i].folder = folder;
        std::memcpy(signalSlots[i].name, name.c_str(), name.size() + 1);
        signalSlots[i].ready.store(true, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void FreeSignalSlot(int slot)
{
    if (slot < 0)
        return;
    signalSlots[static_cast<std::size_t>(slot)].ready.store(false, std::memory_order_release);
    signalSlots[static_cast<std::size_t>(slot)].claimed.store(false, std::memory_order_release);
}

// Only async-signal-safe calls from here on.
void RemoveTemporariesAndEnd(int signalNumber)
{
    for (SignalSlot& slot : signalSlots)
        if (slot.ready.load(std::memory_order_acquire))
            ::unlinkat(slot.folder, slot.name, 0);
    // The handler was reset on entry: the signal now does what it always did.
    ::raise(signalNumber);
}

bool IsWriteSideError(int error)
{
    return error == EFBIG || error == ENOSPC || error == EDQUOT || error == EROFS || error == EPERM || error == EBADF;
}

bool InKernelCopyUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

CopyResult CopyThroughMemory(int from, std::int64_t offset, std::int64_t count, int to, const std::atomic<bool>* cancel,
                             std::atomic<std::int64_t>* copied)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{1} << 20)));
    while (count > 0) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {CopyStatus::Cancelled};
        const ssize_t n = ::pread(
            from, buffer.data(),
            static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size()))), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {CopyStatus::ReadFailed, errno};
        if (n == 0)
            return {CopyStatus::SourceEnded};
        int error = 0;
        if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n), error))
            return {CopyStatus::WriteFailed, error};
        offset += n;
        count -= n;
        if (copied)
            copied->fetch_add(n, std::memory_order_relaxed);
    }
    return {};
}

}  // namespace

bool WriteAll(int to, const std::uint8_t* bytes, std::size_t count, int& error)
{
    while (count > 0) {
        const ssize_t n = ::write(to, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int FileHandle::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

FileHandle OpenFolder(const std::string& path)
{
    return FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FolderWalk OpenFolderBelow(int base, std::span<const std::string_view> components, bool create)
{
    FolderWalk walk;
    walk.folder = FileHandle(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i < components.size() && walk.folder.IsOpen(); ++i) {
        const std::string component(components[i]);
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(walk.folder.Fd(), component.c_str(), flags);
        if (fd < 0 && errno == ENOENT && create) {
            // Another process may make it at the same moment; either way a
            // folder is there afterwards, or the open below says why not.
            if (::mkdirat(walk.folder.Fd(), component.c_str(), 0777) == 0 || errno == EEXIST)
                fd = ::openat(walk.folder.Fd(), component.c_str(), flags);
        }
        if (fd < 0) {
            walk.error = errno;
            walk.failedAt = i;
            walk.folder = FileHandle();
            return walk;
        }
        walk.folder = FileHandle(fd);
    }
    if (!walk.folder.IsOpen())
        walk.error = errno;
    return walk;
}

Node NodeAt(int folder, const std::string& name)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    const NodeKind kind = S_ISREG(info.st_mode)   ? NodeKind::RegularFile
                          : S_ISLNK(info.st_mode) ? NodeKind::SymbolicLink
                                                  : NodeKind::Other;
    return {kind, info.st_dev, info.st_ino};
}

AtomicFile::AtomicFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}

AtomicFile::~AtomicFile()
{
    if (file_.IsOpen())
        Discard();
}

void AtomicFile::Discard()
{
    if (!temporaryName_.empty())
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
    FreeSignalSlot(std::exchange(signalSlot_, -1));
    file_ = FileHandle();
}

int AtomicFile::Open()
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryName_ = TemporaryName();
        const int fd =
            ::openat(folder_, temporaryName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            file_ = FileHandle(fd);
            // No other process can have it yet: the lock is ours at once.
            ::flock(fd, LOCK_EX | LOCK_NB);
            signalSlot_ = ClaimSignalSlot(folder_, temporaryName_);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int AtomicFile::OpenWithoutName()
{
    // It gets its name through its entry in /proc (see LinkIntoPlace).
    static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
    // Made with the permissions of a new file: nobody can open it before
    // it has its name, so it needs no private ones meanwhile.
    const int fd = canLink ? ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
    if (fd < 0)
        return Open();
    file_ = FileHandle(fd);
    temporaryName_.clear();
    return 0;
}

int AtomicFile::LinkIntoPlace(bool replace)
{
    // Linking a descriptor itself (AT_EMPTY_PATH) takes a privilege on all
    // but recent kernels; the file its entry in /proc leads to can be
    // linked by its owner on any.
    const std::string self = "/proc/self/fd/" + std::to_string(file_.Fd());
    if (::linkat(AT_FDCWD, self.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != EEXIST || !replace)
        return errno;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = TemporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), folder_, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            // Named for a moment: a signal meanwhile removes it, as it does
            // a named temporary file.
            const int slot = ClaimSignalSlot(folder_, temporary);
            const int error = ::renameat(folder_, temporary.c_str(), folder_, name_.c_str()) == 0 ? 0 : errno;
            if (error != 0)
                ::unlinkat(folder_, temporary.c_str(), 0);
            FreeSignalSlot(slot);
            return error;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int AtomicFile::RenameIntoPlace(bool replace)
{
    const char* from = temporaryName_.c_str();
    if (replace)
        return ::renameat(folder_, from, folder_, name_.c_str()) == 0 ? 0 : errno;
    if (::renameat2(folder_, from, folder_, name_.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename without replacing: looked at first.
    if (NodeAt(folder_, name_).kind != NodeKind::Absent)
        return EEXIST;
    return ::renameat(folder_, from, folder_, name_.c_str()) == 0 ? 0 : errno;
}

int AtomicFile::Commit()
{
    // A file without a name has a new file's permissions from the start.
    if (temporaryName_.empty())
        return Place(true);
    return Commit(0666 & ~CreationMask());
}

int AtomicFile::Commit(mode_t permissions)
{
    if (::fchmod(file_.Fd(), permissions) != 0) {
        const int error = errno;
        Discard();
        return error;
    }
    return Place(true);
}

int AtomicFile::CommitAsNew()
{
    if (!temporaryName_.empty() && ::fchmod(file_.Fd(), 0666 & ~CreationMask()) != 0) {
        const int error = errno;
        Discard();
        return error;
    }
    return Place(false);
}

int AtomicFile::Place(bool replace)
{
    const int error = !temporaryName_.empty() ? RenameIntoPlace(replace) : LinkIntoPlace(replace);
    if (error == EEXIST && !replace)
        return error;
    if (error != 0) {
        Discard();
        return error;
    }
    FreeSignalSlot(std::exchange(signalSlot_, -1));
    // Closing reports write-back failures of some file systems (NFS).
    const int fd = file_.Release();
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

CopyResult CopyFileRange(int from, std::int64_t offset, std::int64_t count, int to, const std::atomic<bool>* cancel,
                         std::atomic<std::int64_t>* copied)
{
    while (count > 0) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {CopyStatus::Cancelled};
        loff_t position = offset;
        const ssize_t n =
            ::copy_file_range(from, &position, to, nullptr, static_cast<std::size_t>(std::min(count, kCopyChunk)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && InKernelCopyUnsupported(errno))
            return CopyThroughMemory(from, offset, count, to, cancel, copied);
        if (n < 0)
            return {IsWriteSideError(errno) ? CopyStatus::WriteFailed : CopyStatus::ReadFailed, errno};
        if (n == 0)
            return {CopyStatus::SourceEnded};
        offset += n;
        count -= n;
        if (copied)
            copied->fetch_add(n, std::memory_order_relaxed);
    }
    return {};
}

void RemoveStaleTemporaries(int folder)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        const FileHandle file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        // A process writing the file holds its lock; a file that was never
        // ours (not a regular file) stays.
        if (file.IsOpen() && ::fstat(file.Fd(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(file.Fd(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

void RemoveTemporariesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        ::sigaction(signalNumber, &action, nullptr);
}

std::filesystem::path LinkTarget(std::filesystem::path path)
{
    constexpr int kMostLinks = 40;
    std::error_code error;
    for (int hop = 0; hop < kMostLinks && std::filesystem::is_symlink(path, error); ++hop) {
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace morvek
