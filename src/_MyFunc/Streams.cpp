/*
 * Implements the byte streams: a base CopyFrom that moves bytes through a heap block, an in-memory
 * stream over a growable byte array, and a file stream over a raw descriptor. Seek targets are
 * checked before use, reads loop until the count or the end, and writes loop until every byte is
 * out or they throw. Between two file streams, TFileStream::CopyFrom tries copy_file_range and
 * leaves any remainder to the base copy. TMemoryStream::CopyFrom reads straight into its own
 * array, sized by what the source still holds.
 */
#include "Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>

#include "CheckedInt.h"
#include "Errors.h"

namespace morvek {

namespace {

constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

// Turns an origin-relative offset into an absolute position; an empty TryAdd result or a negative
// sum is refused. For example, End with offset -10 on a size of 4 gives -6 and throws.
std::int64_t ResolveSeek(std::int64_t offset, SeekOrigin origin, std::int64_t position, std::int64_t size)
{
    const std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position : size;
    const std::optional<std::int64_t> target = TryAdd(base, offset);
    if (!target || *target < 0)
        throw PlatformError("Invalid stream position");
    return *target;
}

// Used only for the message of a failed create; when absolute() fails, the path is shown as given.
std::string AbsolutePath(const std::string& path)
{
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

}  // namespace

void TStream::CopyFrom(TStream& source, std::int64_t count)
{
    if (count <= 0)
        return;
    // A small copy (a preview's entry) needs no megabyte made ready.
    const auto blockSize = static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyBlock));
    auto block = std::make_unique<std::uint8_t[]>(blockSize);
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, blockSize));
        const std::size_t got = source.Read(block.get(), want);
        // The bytes that did arrive are written before the short read is reported, so the
        // destination keeps what was copied.
        Write(block.get(), got);
        if (got != want)
            throw EReadError();
        count -= static_cast<std::int64_t>(got);
    }
}

// --- memory stream ---------------------------------------------------------

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    // A seek may have put the position past the end; reading there delivers nothing rather than
    // reading out of range.
    if (position_ >= bytes_.size())
        return 0;
    const std::size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return;
    // A position past the end is allowed, and MakeRoomTo zeroes the gap before the bytes land.
    MakeRoomTo(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
}

void TMemoryStream::MakeRoomTo(std::size_t end)
{
    const std::size_t oldEnd = bytes_.size();
    if (end <= oldEnd)
        return;
    bytes_.resize(end);
    // Only a seek past the end leaves the position beyond the old end. With size 4, position 10
    // and a 2-byte write, the array grows to 12, bytes 4 to 9 are zeroed, and the memcpy fills 10
    // and 11.
    if (position_ > oldEnd)
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(oldEnd),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(position_, end)), std::uint8_t{0});
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    // ResolveSeek lets the position go beyond Size; Read returns 0 there and Write fills the gap
    // with zeros.
    position_ = static_cast<std::size_t>(ResolveSeek(offset, origin, static_cast<std::int64_t>(position_), Size()));
    return static_cast<std::int64_t>(position_);
}

void TMemoryStream::CopyFrom(TStream& source, std::int64_t count)
{
    if (count <= 0)
        return;
    // Grow by what the source can still deliver, not by what was asked for:
    // a damaged size must not reserve gigabytes.
    const std::int64_t available = std::max<std::int64_t>(0, source.Size() - source.Position());
    // With a count of 1,000,000 and 300 bytes left in the source, want is 300. The 300 bytes are
    // kept, and the mismatch with count throws.
    const auto want = static_cast<std::size_t>(std::min(count, available));
    const std::size_t endBefore = bytes_.size();
    MakeRoomTo(position_ + want);
    std::size_t got = 0;
    while (got < want) {
        const std::size_t n = source.Read(bytes_.data() + position_ + got, want - got);
        if (n == 0)
            break;
        got += n;
    }
    position_ += got;
    // Room the source did not fill goes again: the stream holds what was copied.
    bytes_.resize(std::max(endBefore, position_));
    if (got != static_cast<std::uint64_t>(count))
        throw EReadError();
}

ByteView TMemoryStream::Remaining() const
{
    return position_ >= bytes_.size() ? ByteView() : ByteView(bytes_).subspan(position_);
}

// --- file stream -----------------------------------------------------------

TFileStream TFileStream::OpenRead(const std::string& path)
{
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(path, errno);
    struct stat info {};
    // When fstat fails, info stays zeroed, so the error reported is kNotARegularFile, not EISDIR.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        if (folder)
            throw EFOpenError(path, EISDIR);
        throw EFOpenError(path, kNotARegularFile);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return TFileStream(fd);
}

TFileStream TFileStream::Create(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(AbsolutePath(path), errno);
    return TFileStream(fd);
}

TFileStream::TFileStream(TFileStream&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    std::size_t done = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        // Each read is capped at SSIZE_MAX so the byte count it returns fits in ssize_t.
        const ssize_t n = ::read(fd_, out + done, std::min<std::size_t>(count - done, SSIZE_MAX));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError();
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TFileStream::Write(const void* buffer, std::size_t count)
{
    std::size_t done = 0;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, std::min<std::size_t>(count - done, SSIZE_MAX));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that reports 0 bytes counts as failure, so the loop cannot spin forever.
        if (n <= 0)
            throw EWriteError();
        done += static_cast<std::size_t>(n);
    }
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    // A target before the start makes lseek fail, and that failure is raised here.
    const off_t position = ::lseek(fd_, offset, whence);
    if (position < 0)
        throw PlatformError("Invalid stream position");
    return position;
}

std::int64_t TFileStream::Size()
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        throw EReadError();
    return info.st_size;
}

void TFileStream::CopyFrom(TStream& source, std::int64_t count)
{
    auto* file = dynamic_cast<TFileStream*>(&source);
    while (file && count > 0) {
        // Null offsets make copy_file_range use and advance both descriptors' own positions, in
        // chunks of up to 64 MiB. So the fallback at the end continues exactly where the kernel
        // copy stopped.
        const ssize_t copied =
            ::copy_file_range(file->fd_, nullptr, fd_, nullptr,
                              static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyBlock * 64)), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;  // not possible between these files: copy through memory
        if (copied < 0)
            throw EWriteError();
        if (copied == 0)
            throw EReadError();  // the source ended early
        count -= copied;
    }
    // Runs with whatever count is left: zero after a full kernel copy, or the whole count when the
    // source is not a file stream.
    TStream::CopyFrom(source, count);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a dangling link counts as absent, and a pipe or device counts as
    // existing.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace morvek
