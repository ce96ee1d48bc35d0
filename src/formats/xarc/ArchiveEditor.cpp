/*
 * Edits an archive as a plan held in memory, then writes the plan as a new archive that replaces
 * the file in one rename. Open reads the catalogue, optionally under an advisory lock, and each
 * catalogue entry becomes a PlannedEntry whose bytes can come from the archive, a file on disk,
 * bytes in memory, or an archive replaced by an earlier save. Changes made between BeginStep and
 * EndStep are recorded as the earlier states of the entries they touched, and Undo and Redo swap
 * those states in and out. WriteTo refuses a file changed since it was read, writes the catalogue
 * and then the live entries in order, verifies the result and commits it; SaveAndCarryOn then
 * rebases the plan and its steps on the saved file.
 */
#include "ArchiveEditor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <thread>

#include "EntryNames.h"
#include "SaveCheck.h"
#include "XArcWriter.h"
#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/ReadFully.h"
#include "_MyFunc/SafeFiles.h"

namespace morvek {

namespace {

// Message for a failed file call, ending in the system's text for the errno value error.
std::string FileProblem(const char* verb, const std::string& path, int error)
{
    return std::string("Cannot ") + verb + " file \"" + path + "\". " + std::strerror(error);
}

// Entry names are stored with backslash separators, so a/b becomes a\b.
std::string StoredName(std::string_view name)
{
    std::string stored(name);
    std::replace(stored.begin(), stored.end(), '/', '\\');
    return stored;
}

// Entry sizes are signed 32-bit figures.
Result<std::int32_t> EntrySizeOf(std::int64_t size, const std::string& what)
{
    // Negative sizes fail too; 2147483647 bytes is the largest size accepted.
    if (size < 0 || size > INT32_MAX)
        return Result<std::int32_t>::Failure(what + " is too large for an archive entry (2 GiB at most)");
    return static_cast<std::int32_t>(size);
}

// stat follows links, so a link to a regular file is accepted; folders, devices and the like are
// refused, and the size must fit an entry.
Result<std::int32_t> RegularFileSize(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Result<std::int32_t>::Failure(FileProblem("open", path, errno));
    if (!S_ISREG(info.st_mode))
        return Result<std::int32_t>::Failure("\"" + path + "\" is not a file");
    return EntrySizeOf(info.st_size, "\"" + path + "\"");
}

bool WriteAll(int fd, std::string_view bytes, int& error)
{
    return morvek::WriteAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error);
}

// error is set from errno only on failure.
bool SeekTo(int fd, std::int64_t offset, int& error)
{
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0)
        return true;
    error = errno;
    return false;
}

// The in-kernel copy's failure in words: the source side names the source.
Result<void> CopyProblem(const CopyResult& copy, const std::string& source, const std::string& target)
{
    // Done is not a failure; a failed write and a cancelled copy are both blamed on the target.
    switch (copy.status) {
    case CopyStatus::Done:
        return {};
    case CopyStatus::SourceEnded:
        return Problem("\"" + source + "\" ended early: it changed while the archive was written");
    case CopyStatus::ReadFailed:
        return Problem(FileProblem("read", source, copy.error));
    case CopyStatus::WriteFailed:
    case CopyStatus::Cancelled:
        break;
    }
    return Problem(FileProblem("write", target, copy.error));
}

std::string ChangedSinceOpened(const std::string& path)
{
    return "\"" + path + "\" changed since it was opened; open it again";
}

// Same device and inode means one file, whatever path led to it.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The advisory lock every editor of an archive holds from its read to its
// rename, so that two editors never both write what they read. An editor
// that renamed a new archive into place leaves the lock on the old file: a
// waiter that gets that one opens the new file and waits for its lock.
Result<FileHandle> TakeEditLock(const std::string& path)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is checked only while another holder keeps the lock.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(ArchiveEditor::kLockWaitMs);
    for (;;) {
        // The file is opened anew each round, so a file renamed into place meanwhile is the one
        // locked next.
        FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!file.IsOpen())
            return Result<FileHandle>::Failure(FileProblem("open", path, errno));
        // With LOCK_NB, flock fails at once instead of waiting; a lock that is taken is then
        // checked to be on the file the path names now.
        if (::flock(file.Fd(), LOCK_EX | LOCK_NB) == 0) {
            struct stat locked {
            }, named{};
            if (::fstat(file.Fd(), &locked) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(locked, named))
                return file;
            continue;  // replaced meanwhile: the new file's lock is the one that counts
        }
        // Where the file system has no locks, the check before the rename
        // is all there is.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
            return file;
        // EINTR and EWOULDBLOCK mean another try after a 20 ms pause; any other error fails.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Result<FileHandle>::Failure(FileProblem("lock", path, errno));
        if (Clock::now() >= giveUp)
            return Result<FileHandle>::Failure(
                "\"" + path + "\" is being changed by another program; try again once it has finished");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

ArchiveEditor::ArchiveEditor(std::string path, TXArc archive, FileHandle lock)
    : path_(std::move(path)),
      archive_(std::move(archive)),
      lock_(std::move(lock))
{
    // The plan starts as the archive read: one entry per catalogue entry, in catalogue order.
    entries_ = EntriesAsRead(archive_, 0);
}

std::vector<ArchiveEditor::PlannedEntry> ArchiveEditor::EntriesAsRead(const TXArc& archive, std::size_t more)
{
    std::vector<PlannedEntry> entries;
    // more reserves room for entries the caller appends after these.
    entries.reserve(archive.Entries.size() + more);
    for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
        PlannedEntry entry;
        entry.name = std::string(archive.FileName(i));
        entry.size = archive.Entries[i].Size;
        entry.unknown = archive.Entries[i].Unknown;
        // original ties the planned entry to its catalogue entry, whose Start tells where its
        // bytes lie.
        entry.original = static_cast<std::int32_t>(i);
        entries.push_back(std::move(entry));
    }
    return entries;
}

Result<ArchiveEditor> ArchiveEditor::Open(const std::string& path, OpenSettings settings, Notices& notices)
{
    // Stays unopened when settings.lock is off; WriteTo then takes the lock only for the time of
    // the write.
    FileHandle lock;
    if (settings.lock) {
        Result<FileHandle> taken = TakeEditLock(path);
        if (!taken)
            return Result<ArchiveEditor>::Failure(taken.Reason());
        lock = std::move(*taken);
    }
    LoadedCatalogue loaded = LoadCatalogue(path);
    notices.Append(std::move(loaded.notices));
    Result<TXArc>& archive = loaded.catalogue;
    if (!archive)
        return Result<ArchiveEditor>::Failure(archive.Reason());
    if (!archive->Stamp)
        return Result<ArchiveEditor>::Failure(FileProblem("open", path, errno));
    // A damaged catalogue opens only when settings.repair is set.
    if (const std::optional<std::string> damage = CatalogueDamage(*archive); damage && !settings.repair)
        return Result<ArchiveEditor>::Failure("The catalogue of \"" + path + "\" is damaged: " + *damage +
                                              ". Writing it would drop or invent entries; it is left as it is");
    return ArchiveEditor(path, std::move(*archive), std::move(lock));
}

Result<void> ArchiveEditor::CheckUnchanged() const
{
    // StateOfArchive compares the file now at path_ with the catalogue that was read.
    if (StateOfArchive(path_, archive_) == ArchiveState::Changed)
        return Problem(ChangedSinceOpened(path_));
    return {};
}

bool ArchiveEditor::HasChanges() const
{
    // Entries below the catalogue's count are the ones read; those past it were added.
    const auto archiveEntries = static_cast<std::ptrdiff_t>(archive_.Entries.size());
    // Added entries that are removed, as an undone addition leaves them, count as no change.
    return std::any_of(entries_.begin(), entries_.begin() + archiveEntries,
                       [](const PlannedEntry& e) { return e.removed || e.renamed || e.source != Source::Archive; }) ||
           std::any_of(entries_.begin() + archiveEntries, entries_.end(),
                       [](const PlannedEntry& e) { return !e.removed; });
}

std::optional<std::int32_t> ArchiveEditor::Find(std::string_view name) const
{
    // A name matches as given or with backslash separators, so a/b finds an entry stored as a\b;
    // removed entries never match.
    const std::string stored = StoredName(name);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].removed && (entries_[i].name == name || entries_[i].name == stored))
            return static_cast<std::int32_t>(i);
    return std::nullopt;
}

Result<void> ArchiveEditor::CheckLiveIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size() ||
        entries_[static_cast<std::size_t>(index)].removed)
        return Problem("There is no entry " + std::to_string(index));
    return {};
}

Result<std::string> ArchiveEditor::UsableName(std::string_view name, std::int32_t except) const
{
    // except is the entry being renamed, whose own name is no clash.
    std::string stored = StoredName(name);
    if (EntryNameProblem(stored))
        return Result<std::string>::Failure("\"" + stored + "\" cannot be an entry name: extraction would refuse it");
    const std::optional<std::int32_t> existing = Find(stored);
    if (existing && *existing != except)
        return Result<std::string>::Failure("The archive already holds an entry named \"" + stored + "\"");
    // Names that differ only in letter case or separators extract to one file.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].removed && static_cast<std::int32_t>(i) != except &&
            ExtractToOneFile(entries_[i].name, stored))
            return Result<std::string>::Failure("The archive already holds \"" + entries_[i].name + "\", which \"" +
                                                stored + "\" would be extracted over");
    return stored;
}

Result<void> ArchiveEditor::AddFile(std::string_view name, const std::string& filePath, std::int32_t unknown)
{
    // -1 names no entry, so every live entry counts as a possible clash.
    const Result<std::string> stored = UsableName(name, -1);
    if (!stored)
        return Problem(stored.Reason());
    // The size is taken now and checked again when the save copies the file.
    const Result<std::int32_t> size = RegularFileSize(filePath);
    if (!size)
        return Problem(size.Reason());
    PlannedEntry entry;
    entry.name = *stored;
    entry.size = *size;
    entry.unknown = unknown;
    entry.source = Source::File;
    entry.filePath = filePath;
    Append(std::move(entry));
    return {};
}

Result<void> ArchiveEditor::AddBytes(std::string_view name, std::string bytes, std::int32_t unknown)
{
    const Result<std::string> stored = UsableName(name, -1);
    if (!stored)
        return Problem(stored.Reason());
    const Result<std::int32_t> size = EntrySizeOf(static_cast<std::int64_t>(bytes.size()), "\"" + *stored + "\"");
    if (!size)
        return Problem(size.Reason());
    PlannedEntry entry;
    entry.name = *stored;
    entry.size = *size;
    entry.unknown = unknown;
    entry.source = Source::Bytes;
    entry.bytes = std::move(bytes);
    Append(std::move(entry));
    return {};
}

Result<void> ArchiveEditor::ReplaceWithFile(std::int32_t index, const std::string& filePath)
{
    if (auto problem = CheckLiveIndex(index); problem.Failed())
        return problem;
    const Result<std::int32_t> size = RegularFileSize(filePath);
    if (!size)
        return Problem(size.Reason());
    // The state before the change goes to the open step first, so Undo can bring it back.
    KeepForUndo(static_cast<std::size_t>(index));
    PlannedEntry& entry = entries_[static_cast<std::size_t>(index)];
    entry.size = *size;
    entry.source = Source::File;
    entry.filePath = filePath;
    entry.bytes.clear();
    return {};
}

Result<void> ArchiveEditor::ReplaceWithBytes(std::int32_t index, std::string bytes)
{
    if (auto problem = CheckLiveIndex(index); problem.Failed())
        return problem;
    PlannedEntry& entry = entries_[static_cast<std::size_t>(index)];
    // The size is checked before the undo record, so a refused replacement leaves the step
    // untouched.
    const Result<std::int32_t> size = EntrySizeOf(static_cast<std::int64_t>(bytes.size()), "\"" + entry.name + "\"");
    if (!size)
        return Problem(size.Reason());
    KeepForUndo(static_cast<std::size_t>(index));
    entry.size = *size;
    entry.source = Source::Bytes;
    entry.bytes = std::move(bytes);
    entry.filePath.clear();
    return {};
}

Result<void> ArchiveEditor::Rename(std::int32_t index, std::string_view newName)
{
    if (auto problem = CheckLiveIndex(index); problem.Failed())
        return problem;
    const Result<std::string> stored = UsableName(newName, index);
    if (!stored)
        return Problem(stored.Reason());
    PlannedEntry& entry = entries_[static_cast<std::size_t>(index)];
    // A rename to the name the entry already has records nothing and sets no flag.
    if (entry.name != *stored) {
        KeepForUndo(static_cast<std::size_t>(index));
        entry.name = *stored;
        entry.renamed = true;
    }
    return {};
}

Result<void> ArchiveEditor::Remove(std::int32_t index)
{
    if (auto problem = CheckLiveIndex(index); problem.Failed())
        return problem;
    KeepForUndo(static_cast<std::size_t>(index));
    // Removal only flags the entry; every other index stays where it is.
    entries_[static_cast<std::size_t>(index)].removed = true;
    return {};
}

void ArchiveEditor::BeginStep(std::string label)
{
    // countBefore separates entries that existed when the step began from those the step appends.
    openStep_ = Step{std::move(label), entries_.size(), {}};
    // One flag per existing entry, so only its first change in the step is recorded.
    keptInOpenStep_.assign(entries_.size(), 0);
}

void ArchiveEditor::Append(PlannedEntry entry)
{
    // Taking the step back swaps in a removed entry: added entries that
    // are removed are neither listed nor written, so the entry is gone as
    // if never added, while every index stays where it is.
    if (openStep_) {
        PlannedEntry absent;
        absent.source = Source::Bytes;
        absent.removed = true;
        openStep_->touched.emplace_back(entries_.size(), std::move(absent));
    }
    entries_.push_back(std::move(entry));
}

void ArchiveEditor::KeepForUndo(std::size_t index)
{
    // Nothing is recorded outside a step, nor for entries the step added (Append already recorded
    // their removed placeholder), nor twice for one entry, so the step keeps each entry's state
    // from its start.
    if (!openStep_ || index >= openStep_->countBefore || keptInOpenStep_[index])
        return;
    keptInOpenStep_[index] = 1;
    openStep_->touched.emplace_back(index, entries_[index]);
}

void ArchiveEditor::EndStep()
{
    if (!openStep_)
        return;
    // A step that changed nothing leaves the history as it was; one that did makes the undone
    // steps unreachable, so they are dropped.
    if (!openStep_->touched.empty()) {
        done_.push_back(std::move(*openStep_));
        undone_.clear();
    }
    openStep_.reset();
    keptInOpenStep_.clear();
    keptInOpenStep_.shrink_to_fit();
}

// Each touched state is swapped with the current one, so afterwards the step holds the states it
// replaced and serves the opposite direction next. Each index appears once in a step, so the order
// of the swaps does not matter.
void ArchiveEditor::SwapTouched(Step& step)
{
    lastStepChangedEntries_ = false;
    for (auto& [index, entry] : step.touched) {
        // True when an entry appears or vanishes, as opposed to one changed in place.
        lastStepChangedEntries_ = lastStepChangedEntries_ || entries_[index].removed != entry.removed;
        std::swap(entries_[index], entry);
    }
}

bool ArchiveEditor::Undo()
{
    if (done_.empty())
        return false;
    Step step = std::move(done_.back());
    done_.pop_back();
    SwapTouched(step);
    undone_.push_back(std::move(step));
    return true;
}

bool ArchiveEditor::Redo()
{
    if (undone_.empty())
        return false;
    Step step = std::move(undone_.back());
    undone_.pop_back();
    SwapTouched(step);
    done_.push_back(std::move(step));
    return true;
}

std::vector<std::string> ArchiveEditor::DoneSteps() const
{
    std::vector<std::string> labels;
    // Oldest first.
    for (const Step& step : done_)
        labels.push_back(step.label);
    return labels;
}

std::vector<std::string> ArchiveEditor::UndoneSteps() const
{
    std::vector<std::string> labels;
    // Backwards, so the step the next Redo brings back comes first.
    for (auto step = undone_.rbegin(); step != undone_.rend(); ++step)
        labels.push_back(step->label);
    return labels;
}

Result<void> ArchiveEditor::CheckArchiveEntry(const PlannedEntry& entry, off_t archiveSize) const
{
    // original must name a catalogue entry; the callers pass only entries whose source is the
    // archive.
    const TXArcFileHeader& header = archive_.Entries[static_cast<std::size_t>(entry.original)];
    // Entries from FirstOverflowingStart on count as outside, and the end is summed in 64 bits so
    // that Start + Size cannot overflow. Example: Start 100 and Size 50 in a 120-byte file is
    // refused.
    const bool inside = static_cast<std::size_t>(entry.original) < archive_.FirstOverflowingStart && header.Size >= 0 &&
                        header.Start >= 0 && std::int64_t{header.Start} + header.Size <= std::int64_t{archiveSize};
    if (!inside)
        return Problem("The data of \"" + entry.name + "\" lie outside the archive; replace or remove the entry");
    return {};
}

Result<std::string> ArchiveEditor::EntryBytes(std::int32_t index) const
{
    if (auto problem = CheckLiveIndex(index); problem.Failed())
        return Result<std::string>::Failure(problem.Reason());
    const PlannedEntry& entry = entries_[static_cast<std::size_t>(index)];
    // Bytes in memory are returned as they are held; every other source is read at its offset.
    if (entry.source == Source::Bytes)
        return entry.bytes;
    const std::string& path = entry.source == Source::File ? entry.filePath : path_;
    FileHandle opened;
    int fd = -1;
    std::int64_t offset = 0;
    if (entry.source == Source::EarlierArchive) {
        fd = entry.earlierArchive->Fd();
        offset = entry.earlierStart;
    } else {
        opened = FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (!opened.IsOpen() || ::fstat(opened.Fd(), &info) != 0)
            return Result<std::string>::Failure(FileProblem("open", path, errno));
        fd = opened.Fd();
        if (entry.source == Source::Archive) {
            if (auto problem = CheckArchiveEntry(entry, info.st_size); problem.Failed())
                return Result<std::string>::Failure(problem.Reason());
            offset = archive_.Entries[static_cast<std::size_t>(entry.original)].Start;
        }
    }
    // Exactly entry.size bytes are read: a file that grew gives its first entry.size bytes, and
    // one that shrank is reported as ended early.
    std::string bytes(static_cast<std::size_t>(entry.size), '\0');
    int error = 0;
    const std::size_t read =
        ReadFully(fd, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}, offset, error);
    if (error != 0)
        return Result<std::string>::Failure(FileProblem("read", path, error));
    if (read < bytes.size())
        return Result<std::string>::Failure("\"" + path + "\" ended early");
    return bytes;
}

std::int64_t ArchiveEditor::SharedBytes(std::size_t catalogueBytes, off_t archiveSize) const
{
    // Shared bytes are possible only when the new catalogue has the old one's length, so that
    // entry data starts where it did.
    if (catalogueBytes != static_cast<std::size_t>(archive_.BaseOffset))
        return 0;
    std::int64_t end = archive_.BaseOffset;
    // Takes the run of kept entries from the first: each must keep its size, start where the
    // previous one ended and lie inside the file. Example: BaseOffset 64, sizes 10 and 20 at
    // Starts 64 and 74, and a third entry at 100 give 94.
    for (std::size_t index = 0; index < archive_.Entries.size() && index < archive_.FirstOverflowingStart; ++index) {
        const PlannedEntry& entry = entries_[index];
        const TXArcFileHeader& old = archive_.Entries[index];
        if (entry.removed || old.Size < 0 || entry.size != old.Size || old.Start != end || end + old.Size > archiveSize)
            break;
        end += old.Size;
    }
    // 0 when not one entry qualifies, so nothing is copied ahead.
    return end > archive_.BaseOffset ? end : 0;
}

// When set, it is called with the output's descriptor just before verification.
void (*ArchiveEditor::plantFaultForTests)(int fd) = nullptr;

// Tells SaveCheck where to find the bytes an entry should have, to compare them with those
// written.
SavedBytesSource ArchiveEditor::SourceOf(const PlannedEntry& entry, int archiveFd) const
{
    SavedBytesSource source;
    switch (entry.source) {
    case Source::Archive:
        source.fd = archiveFd;
        source.offset = archive_.Entries[static_cast<std::size_t>(entry.original)].Start;
        break;
    case Source::File:
        source.path = entry.filePath;
        break;
    case Source::Bytes:
        source.bytes = entry.bytes;
        break;
    case Source::EarlierArchive:
        source.fd = entry.earlierArchive->Fd();
        source.offset = entry.earlierStart;
        break;
    }
    return source;
}

Result<void> ArchiveEditor::WriteNewBytes(const PlannedEntry& entry, int to, const std::string& target) const
{
    if (entry.source == Source::Bytes) {
        int error = 0;
        if (!WriteAll(to, entry.bytes, error))
            return Problem(FileProblem("write", target, error));
        return {};
    }
    if (entry.source == Source::EarlierArchive)
        return CopyProblem(CopyFileRange(entry.earlierArchive->Fd(), entry.earlierStart, entry.size, to),
                           "the archive as it was before the last save", target);
    // A file source is opened again here, and the size chosen must still hold when it is copied.
    const FileHandle source(::open(entry.filePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen())
        return Problem(FileProblem("open", entry.filePath, errno));
    struct stat info {};
    if (::fstat(source.Fd(), &info) != 0 || info.st_size != entry.size)
        return Problem("\"" + entry.filePath + "\" changed size since it was chosen");
    return CopyProblem(CopyFileRange(source.Fd(), 0, entry.size, to), entry.filePath, target);
}

Result<void> ArchiveEditor::WriteEntries(int archiveFd, int to, const std::string& target, std::int64_t start,
                                         std::int64_t shared, SaveCheck& check) const
{
    // Entries that lay back to back in the archive and still do are copied
    // in one go.
    std::int64_t runStart = 0;
    std::int64_t runLength = 0;
    // Copies the pending run from the old archive at runStart and empties it; does nothing when
    // the run is empty.
    const auto flushRun = [&]() -> Result<void> {
        if (runLength == 0)
            return {};
        const CopyResult copy = CopyFileRange(archiveFd, runStart, runLength, to);
        runLength = 0;
        return CopyProblem(copy, path_, target);
    };
    // Entries are laid back to back from the end of the catalogue, and removed ones take no room.
    std::int64_t position = start;
    bool followingOn = false;  // whether `to` is at `position`, past the shared bytes
    for (const PlannedEntry& entry : entries_) {
        if (entry.removed)
            continue;
        const std::int64_t at = position;
        position += entry.size;
        // Inside the shared prefix, entries already sit at these offsets because SharedBytes
        // accepts no removed or resized entry there, so only new bytes are written, each after its
        // own seek.
        if (position <= shared) {
            // In place already, unless the entry has new bytes of the old size.
            if (entry.source == Source::Archive)
                continue;
            check.Expect({entry.name, at, entry.size, SourceOf(entry, archiveFd)});
            int error = 0;
            if (!SeekTo(to, at, error))
                return Problem(FileProblem("write", target, error));
            if (auto problem = WriteNewBytes(entry, to, target); problem.Failed())
                return problem;
            continue;
        }
        // The first entry past the prefix seeks once; from then on each write follows the one
        // before.
        if (!followingOn) {
            int error = 0;
            if (!SeekTo(to, at, error))
                return Problem(FileProblem("write", target, error));
            followingOn = true;
        }
        check.Expect({entry.name, at, entry.size, SourceOf(entry, archiveFd)});
        if (entry.source == Source::Archive) {
            // Archive entries whose old data are contiguous extend one run. Example: old Starts
            // 100 and 110 with sizes 10 and 5 become one copy of 15 bytes from 100.
            const std::int64_t from = archive_.Entries[static_cast<std::size_t>(entry.original)].Start;
            if (runLength > 0 && runStart + runLength != from)
                if (auto problem = flushRun(); problem.Failed())
                    return problem;
            if (runLength == 0)
                runStart = from;
            runLength += entry.size;
            continue;
        }
        // The run is flushed before any new bytes, so the output keeps entry order.
        if (auto problem = flushRun(); problem.Failed())
            return problem;
        if (auto problem = WriteNewBytes(entry, to, target); problem.Failed())
            return problem;
    }
    // Copies the last run.
    return flushRun();
}

Result<void> ArchiveEditor::WriteTo(const std::string& target) const
{
    std::vector<XArcEntrySpec> specs;
    for (const PlannedEntry& entry : entries_)
        if (!entry.removed)
            specs.push_back({entry.name, entry.size, entry.unknown});
    // The live entries' order and sizes fix the catalogue; there is none when an entry would start
    // past 2 GiB.
    const std::optional<std::string> catalogue = XArcCatalogueBytes(specs, archive_.Unknown);
    if (!catalogue)
        return Problem("The archive would be too large: every entry must start within its first 2 GiB");

    // An editor that has held the lock since Open needs no second one; otherwise the lock is held
    // from here until the returned handle closes.
    Result<FileHandle> lock = lock_.IsOpen() ? Result<FileHandle>(FileHandle()) : TakeEditLock(path_);
    if (!lock)
        return Problem(lock.Reason());
    const FileHandle archive(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!archive.IsOpen() || ::fstat(archive.Fd(), &info) != 0)
        return Problem(FileProblem("open", path_, errno));
    // Checked on the descriptor the entries will be copied from, so the bytes copied are those of
    // the catalogue that was read.
    if (StateOfArchive(archive.Fd(), archive_) == ArchiveState::Changed)
        return Problem(ChangedSinceOpened(path_));
    // Every archive entry to be copied must lie inside the file before anything is written.
    for (const PlannedEntry& entry : entries_)
        if (!entry.removed && entry.source == Source::Archive)
            if (auto problem = CheckArchiveEntry(entry, info.st_size); problem.Failed())
                return problem;

    // Through a link, the file it leads to is the archive.
    const std::filesystem::path targetPath = LinkTarget(target);
    const std::string folderPath = targetPath.has_parent_path() ? targetPath.parent_path().string() : ".";
    const FileHandle folder = OpenFolder(folderPath);
    if (!folder.IsOpen())
        return Problem(FileProblem("create", target, errno));
    // A folder or any other non-regular node at the target name is refused.
    const NodeKind there = NodeAt(folder.Fd(), targetPath.filename().string()).kind;
    if (there != NodeKind::Absent && there != NodeKind::RegularFile)
        return Problem("\"" + target + "\" is not a regular file; nothing was written");
    RemoveStaleTemporaries(folder.Fd());
    AtomicFile out(folder.Fd(), targetPath.filename().string());
    if (const int error = out.Open())
        return Problem(FileProblem("create", target, error));
    // Where the new archive repeats the old one at the same places, the
    // repeated bytes are copied from the old one's start: copies that keep
    // the page cache's alignment run at the speed of a plain file copy, and
    // the catalogue and any new bytes are then written over them.
    const std::int64_t shared = SharedBytes(catalogue->size(), info.st_size);
    // Copies the old file's first shared bytes, old catalogue included; the new catalogue, of the
    // same length, is then written over it.
    if (auto problem = CopyProblem(CopyFileRange(archive.Fd(), 0, shared, out.Fd()), path_, target); problem.Failed())
        return problem;
    int error = 0;
    // The catalogue goes at offset 0, wherever the copy left the file position.
    if (!SeekTo(out.Fd(), 0, error) || !WriteAll(out.Fd(), *catalogue, error))
        return Problem(FileProblem("write", target, error));
    SaveCheck check(target);
    if (auto problem =
            WriteEntries(archive.Fd(), out.Fd(), target, static_cast<std::int64_t>(catalogue->size()), shared, check);
        problem.Failed())
        return problem;
    if (plantFaultForTests)
        plantFaultForTests(out.Fd());
    // Compares the output with the catalogue and each expected entry before it can replace
    // anything.
    if (auto problem = check.Verify(out.Fd(), *catalogue); problem.Failed())
        return problem;
    // An archive written over a file keeps that file's permissions.
    struct stat replaced {};
    // Only a regular file at the name, not followed through a link, gives its permission bits
    // (mode & 07777) to the new archive; otherwise Commit picks the mode.
    const bool replacing = ::fstatat(folder.Fd(), targetPath.filename().c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(replaced.st_mode);
    // Under the lock no editor changes the archive, but other programs may.
    if (auto problem = CheckUnchanged(); problem.Failed())
        return problem;
    // Commit puts the new file in place of the target, and its failure is reported as a write
    // failure.
    if (const int commitError = replacing ? out.Commit(replaced.st_mode & 07777) : out.Commit())
        return Problem(FileProblem("write", target, commitError));
    return {};
}

Result<ArchiveEditor::AfterSave> ArchiveEditor::SaveAndCarryOn(const std::string& target)
{
    // Opened before the save replaces it; the file read is the one the
    // plan was made on, or the save refuses.
    auto earlier = std::make_shared<const FileHandle>(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!earlier->IsOpen())
        return Result<AfterSave>::Failure(FileProblem("open", path_, errno));
    // Checked before writing, so the descriptor kept is proven to be the archive the plan was made
    // on.
    if (StateOfArchive(earlier->Fd(), archive_) == ArchiveState::Changed)
        return Result<AfterSave>::Failure(ChangedSinceOpened(path_));
    if (Result<void> problem = WriteTo(target); problem.Failed())
        return Result<AfterSave>::Failure(problem.Reason());
    LoadedCatalogue loaded = LoadCatalogue(target);
    // A written file that cannot be read back undamaged leaves nothing to carry on with: the
    // result is MustGo, even though the save itself succeeded.
    if (!loaded.catalogue || CatalogueDamage(*loaded.catalogue))
        return AfterSave::MustGo;
    // The saved file becomes the editor's archive, and the undo history carries over.
    CarryOnFrom(target, std::move(*loaded.catalogue), earlier);
    return AfterSave::CarriedOn;
}

void ArchiveEditor::CarryOnFrom(std::string savedPath, TXArc saved, const std::shared_ptr<const FileHandle>& earlier)
{
    // Entries the save wrote are the new archive's, in their order; removed
    // ones a step may bring back follow, as added entries would.
    std::vector<std::uint8_t> needed(entries_.size(), 0);
    for (const std::vector<Step>* steps : {&done_, &undone_})
        for (const Step& step : *steps)
            for (const auto& [index, entry] : step.touched)
                needed[index] = 1;
    // kGone marks removed entries that no step refers to; they are dropped and never looked up.
    constexpr std::size_t kGone = SIZE_MAX;
    std::vector<std::size_t> newIndex(entries_.size(), kGone);
    std::size_t written = 0;
    // Live entries take the positions the save wrote them at, which are their indices in the saved
    // catalogue.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].removed)
            newIndex[i] = written++;
    std::size_t next = written;
    // Example: of five entries, entry 1 is removed and needed and entry 3 is removed and not;
    // entries 0, 2 and 4 become 0, 1 and 2, entry 1 becomes 3, and entry 3 is dropped.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].removed && needed[i])
            newIndex[i] = next++;

    // An entry state that took its bytes from this archive takes them from
    // the new one where the save copied them there, else from this one.
    // Either way it now stands for the new archive's entry at its place.
    const auto carried = [&](PlannedEntry entry, std::size_t at) {
        if (entry.source == Source::Archive && entry.original >= 0) {
            const auto original = static_cast<std::size_t>(entry.original);
            const PlannedEntry& now = entries_[original];
            // A state's bytes reached the new archive only when its entry there still holds those
            // archive bytes; otherwise they are read through the earlier handle at their old
            // Start.
            if (now.removed || now.source != Source::Archive) {
                entry.source = Source::EarlierArchive;
                entry.earlierArchive = earlier;
                entry.earlierStart = archive_.Entries[original].Start;
            }
        }
        // Positions past the saved catalogue belong to removed entries kept for the steps; they
        // get no original.
        const bool inArchive = at < saved.Entries.size();
        entry.original = inArchive ? static_cast<std::int32_t>(at) : -1;
        // renamed is measured against the saved name, so a state that Undo swaps in later still
        // counts as a change.
        entry.renamed = inArchive && entry.name != saved.FileName(at);
        return entry;
    };

    // Live entries are read fresh from the saved catalogue, with room reserved for the removed
    // ones appended next, in the order newIndex gave them.
    std::vector<PlannedEntry> entries = EntriesAsRead(saved, next - written);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].removed && needed[i])
            entries.push_back(carried(entries_[i], newIndex[i]));
    for (std::vector<Step>* steps : {&done_, &undone_})
        for (Step& step : *steps)
            for (auto& [index, entry] : step.touched) {
                // Step indices are remapped; a touched index is never a dropped one, since needed
                // marked all of them.
                index = newIndex[index];
                entry = carried(std::move(entry), index);
            }

    path_ = std::move(savedPath);
    archive_ = std::move(saved);
    entries_ = std::move(entries);
    // The lock was on the file the save replaced.
    lock_ = FileHandle();
}

}  // namespace morvek
