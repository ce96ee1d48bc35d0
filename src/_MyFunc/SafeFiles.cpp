#include "SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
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

std::string TemporaryName()
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".morvek-%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return name;
}

bool IsWriteSideError(int error)
{
    return error == EFBIG || error == ENOSPC || error == EDQUOT || error == EROFS || error == EPERM ||
           error == EBADF;
}

bool InKernelCopyUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

CopyResult CopyThroughMemory(int from, std::int64_t offset, std::int64_t count, int to,
                             const std::atomic<bool>* cancel, std::atomic<std::int64_t>* copied)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{1} << 20)));
    while (count > 0) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {CopyStatus::Cancelled};
        const ssize_t n = ::pread(from, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size()))), offset);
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
    if (file_.IsOpen()) {
        file_ = FileHandle();
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
    }
}

int AtomicFile::Open()
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryName_ = TemporaryName();
        const int fd = ::openat(folder_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd >= 0) {
            file_ = FileHandle(fd);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int AtomicFile::Commit()
{
    return Commit(0666 & ~CreationMask());
}

int AtomicFile::Commit(mode_t permissions)
{
    if (::fchmod(file_.Fd(), permissions) != 0 ||
        ::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
        const int error = errno;
        file_ = FileHandle();
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
        return error;
    }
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
        const ssize_t n = ::copy_file_range(from, &position, to, nullptr,
                                            static_cast<std::size_t>(std::min(count, kCopyChunk)), 0);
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

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace morvek
