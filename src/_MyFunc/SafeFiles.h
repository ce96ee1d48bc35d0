#pragma once
// Files below a folder the user chose, reached without following symbolic
// links and written as a whole or not at all. Everything works on folder
// descriptors (openat and friends): the process's working folder is never
// changed, and a link planted inside the destination cannot redirect a write.
// Failures come back as errno values; the callers turn them into messages.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace morvek {

// Owns one open descriptor.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();

private:
    int fd_ = -1;
};

// Opens a folder by its path; the path itself may pass through links (the
// user chose it). Sets errno and returns a closed handle on failure.
FileHandle OpenFolder(const std::string& path);

struct FolderWalk {
    FileHandle folder;
    int error = 0;             // 0, or why the walk stopped
    std::size_t failedAt = 0;  // the component it stopped at
};

// Walks `components` down from `base`, one folder at a time, never through a
// symbolic link: a link or a file in the way stops the walk with ELOOP or
// ENOTDIR. Missing folders are made when `create` is set, else ENOENT.
FolderWalk OpenFolderBelow(int base, std::span<const std::string_view> components, bool create);

// What is at `name` in `folder`, not following a link there.
enum class NodeKind { Absent, RegularFile, SymbolicLink, Other };
struct Node {
    NodeKind kind = NodeKind::Absent;
    dev_t device = 0;
    ino_t inode = 0;
};
Node NodeAt(int folder, const std::string& name);

// Where `path` leads once every symbolic link on its last component is
// followed (a link may lead to a file that does not exist yet).
std::filesystem::path LinkTarget(std::filesystem::path path);

// A private temporary file beside `name` in `folder` that replaces `name`
// only on Commit; destroyed uncommitted, it leaves no trace. While it is
// open the process holds a lock on it, which tells other processes that it
// is in use (see RemoveStaleTemporaries), and a signal that ends the
// process removes it (see RemoveTemporariesOnSignals).
class AtomicFile {
public:
    AtomicFile(int folder, std::string name);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // 0, or the errno of creating the temporary file.
    int Open();
    // The same, but the temporary file has no name at all where the file
    // system can make one (O_TMPFILE): other processes cannot see it, and it
    // is gone with the process whatever ends it. Elsewhere as Open.
    int OpenWithoutName();
    int Fd() const { return file_.Fd(); }
    // Gives the file the permissions of a newly created one and renames it
    // over `name` (a link there is replaced, not followed). 0 or errno.
    int Commit();
    // The same with the given permissions, for a file that takes the place
    // of one whose permissions it keeps.
    int Commit(mode_t permissions);
    // Commit only where nothing is at `name`: EEXIST when something is, and
    // the file stays as it was, to be committed over it or dropped.
    int CommitAsNew();

private:
    void Discard();
    // Puts the file at `name_` and closes it; 0 or errno (the file gone),
    // or EEXIST without `replace` when something is there (the file kept).
    int Place(bool replace);
    int RenameIntoPlace(bool replace);
    // Gives the file without a name `name_`: at once when nothing is there,
    // else under a temporary name renamed over what is. 0 or errno.
    int LinkIntoPlace(bool replace);

    int folder_;
    std::string name_;
    std::string temporaryName_;  // empty for a file without a name
    FileHandle file_;
    int signalSlot_ = -1;  // its place among the files a signal removes
};

// Removes the temporary files of AtomicFile in `folder` that no running
// process holds: those a process left behind when it was killed outright.
void RemoveStaleTemporaries(int folder);

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE first remove the open
// temporary files of AtomicFile, then end the process as they would have.
void RemoveTemporariesOnSignals();

// Writes all `count` bytes to `to`; false with `error` set when that fails.
bool WriteAll(int to, const std::uint8_t* bytes, std::size_t count, int& error);

enum class CopyStatus { Done, SourceEnded, ReadFailed, WriteFailed, Cancelled };
struct CopyResult {
    CopyStatus status = CopyStatus::Done;
    int error = 0;  // errno for ReadFailed and WriteFailed
};

// Copies `count` bytes from `offset` of `from` to the end of `to`, inside the
// kernel where the file systems allow it. `copied` (when given) grows as
// bytes arrive; a set `cancel` stops the copy between blocks.
CopyResult CopyFileRange(int from, std::int64_t offset, std::int64_t count, int to,
                         const std::atomic<bool>* cancel = nullptr, std::atomic<std::int64_t>* copied = nullptr);

// Writing past the file-size limit must fail with EFBIG rather than end the
// process with SIGXFSZ; the programs call this once at start.
void IgnoreFileSizeSignal();

}  // namespace morvek
