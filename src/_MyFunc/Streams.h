#pragma once
// Byte streams with a read/write position: an in-memory stream and a file
// stream. A Read delivers at most what remains and is no error when it
// delivers fewer bytes; CopyFrom insists on the full count.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteCursor.h"
#include "PackedArray.h"

namespace morvek {

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes every byte or raises EWriteError.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    // Returns the new position; a negative one is refused.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }

    // Copies `count` bytes from the source's position to this stream's
    // position. When the source runs dry, what was copied stays and
    // EReadError is raised.
    virtual void CopyFrom(TStream& source, std::int64_t count);
};

class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    void CopyFrom(TStream& source, std::int64_t count) override;

    ByteView Bytes() const { return bytes_; }
    // The bytes from the position to the end.
    ByteView Remaining() const;

private:
    // Room up to `end`, for bytes about to be written; bytes between the old
    // end and the position (a seek past the end) read as zeros.
    void MakeRoomTo(std::size_t end);

    // Grown without zeroing first: an entry copied in is written once.
    PackedArray<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

class TFileStream final : public TStream {
public:
    // Opens a regular file for reading; EFOpenError when that fails or the
    // path names a folder, a pipe or a device (whose reads could wait for
    // ever or never end).
    static TFileStream OpenRead(const std::string& path);
    // Creates (or empties) for writing; EFCreateError when that fails.
    static TFileStream Create(const std::string& path);

    TFileStream(TFileStream&& other) noexcept;
    TFileStream& operator=(TFileStream&&) = delete;
    TFileStream(const TFileStream&) = delete;
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override;
    // From another file, the copy stays inside the kernel, as cp does it.
    void CopyFrom(TStream& source, std::int64_t count) override;
    int Fd() const { return fd_; }

private:
    explicit TFileStream(int fd) : fd_(fd) {}
    int fd_;
};

bool FileExists(const std::string& path);
// Whether `path` names a folder (through links, as the user named it).
bool IsFolder(const std::string& path);

}  // namespace morvek
