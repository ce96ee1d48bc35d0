/*
 * Reads a written archive back and compares content digests with what the save meant. The
 * catalogue is checked first, from offset 0. Then each expected entry is checked at its place in
 * the new archive, against the bytes it was written from. The first mismatch, or a side that
 * cannot be read, ends Verify with a problem naming that entry or the catalogue.
 */
#include "SaveCheck.h"

#include <fcntl.h>

#include "_MyFunc/ContentHash.h"
#include "_MyFunc/SafeFiles.h"

namespace morvek {

namespace {

ByteRange RangeOf(std::int64_t start, std::int64_t size)
{
    return {static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(size)};
}

// The digest of the bytes the entry was written from; none when they can no
// longer be read.
Result<ContentDigest> MeantDigest(const SavedEntry& entry)
{
    // An open descriptor is used first. The path is tried only when fd is negative, and the
    // in-memory bytes only when the path is empty too.
    if (entry.source.fd >= 0)
        return HashFileRange(entry.source.fd, RangeOf(entry.source.offset, entry.size));
    if (!entry.source.path.empty()) {
        const FileHandle file(::open(entry.source.path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.IsOpen())
            return Result<ContentDigest>::Failure("cannot be opened");
        return HashFileRange(file.Fd(), RangeOf(entry.source.offset, entry.size));
    }
    return HashBytes(AsBytes(entry.source.bytes));
}

bool CatalogueReadsBack(int written, std::string_view catalogue)
{
    const Result<ContentDigest> back = HashFileRange(written, RangeOf(0, static_cast<std::int64_t>(catalogue.size())));
    // A failed read yields no digest, which counts as a mismatch.
    return back && *back == HashBytes(AsBytes(catalogue));
}

}  // namespace

Result<void> SaveCheck::Verify(int written, std::string_view catalogue) const
{
    const std::string kept = "; the archive was kept as it was";
    if (!CatalogueReadsBack(written, catalogue))
        return Problem("The catalogue of \"" + target_ + "\" did not read back as it was written" + kept);
    for (const SavedEntry& entry : entries_) {
        const Result<ContentDigest> meant = MeantDigest(entry);
        const Result<ContentDigest> back = HashFileRange(written, RangeOf(entry.at, entry.size));
        // A source that can no longer be read fails the check just as differing bytes do.
        if (!meant || !back || *meant != *back)
            return Problem("\"" + entry.name + "\" did not read back as it was written to \"" + target_ + "\"" + kept);
    }
    return {};
}

}  // namespace morvek
