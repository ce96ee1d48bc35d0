/*
 * Builds an EntryPages over an entry's bytes in one of two ways: over the archive file, opened and
 * checked against the catalogue's stamp, or over bytes held in memory. ReadAt then serves a read
 * at any offset from whichever it holds. For a file-backed entry, every read compares the
 * archive's current stamp with the one taken when the catalogue was read. A changed archive
 * therefore reads as zero bytes rather than as bytes from another layout.
 */
#include "EntryPages.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "_MyFunc/ReadFully.h"

namespace morvek {

Result<EntryPages> EntryPages::Open(const std::string& archivePath, const TXArc& archive, std::int32_t index)
{
    if (index < 0 || index >= archive.Count())
        return Result<EntryPages>::Failure("no entry " + std::to_string(index) + " in the catalogue");
    if (static_cast<std::size_t>(index) >= archive.FirstOverflowingStart)
        return Result<EntryPages>::Failure("the entry starts beyond what 32 bits can reach");
    FileHandle file(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Fd(), &status) != 0)
        return Result<EntryPages>::Failure("cannot open '" + archivePath + "': " + std::strerror(errno));
    if (StateOfArchive(file.Fd(), archive) == ArchiveState::Changed)
        return Result<EntryPages>::Failure(ArchiveChangedText(archivePath));
    const TXArcFileHeader& entry = archive.Entries[static_cast<std::size_t>(index)];
    const std::int64_t start = entry.Start;
    const std::int64_t fileSize = status.st_size;
    if (start < 0 || entry.Size < 0)
        return Result<EntryPages>::Failure("the entry's place in the archive is negative");
    // Only what the file really holds counts. Start 900 and Size 200 in a 1000-byte file give 100;
    // a start at or past the end gives 0.
    const std::int64_t held = std::clamp<std::int64_t>(fileSize - start, 0, entry.Size);
    return EntryPages(std::move(file), start, held, archive.Stamp);
}

EntryPages EntryPages::Holding(std::string bytes)
{
    // No stamp is given, so ReadAt skips the stamp check and never touches a file descriptor for
    // in-memory pages.
    EntryPages pages(FileHandle(), 0, static_cast<std::int64_t>(bytes.size()), std::nullopt);
    pages.held_ = std::make_shared<const std::string>(std::move(bytes));
    return pages;
}

std::size_t EntryPages::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const
{
    if (offset < 0 || offset >= size_ || (stamp_ && StampOf(file_.Fd()) != stamp_))
        return 0;
    // Clipped to the end of what is held: size 100, offset 90 and a 64-byte span give 10.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(size_ - offset, out.size()));
    if (held_) {
        std::memcpy(out.data(), held_->data() + offset, wanted);
        return wanted;
    }
    int error = 0;  // a failed read shows as fewer bytes
    return ReadFully(file_.Fd(), out.first(wanted), start_ + offset, error);
}

}  // namespace morvek
