/*
 * Helpers over an in-memory .xarc catalogue. Names are packed in one string and addressed through
 * each entry's NameEnd, and data starts are summed in 32 bits as entries are appended. A file
 * stamp tells whether the archive changed after it was read, and further helpers give texts for a
 * changed or damaged archive. AppendEntry grows Entries and Names together, and
 * CatalogueOfOneEntry builds a one-entry catalogue through it. EntryType and EntryStem split a
 * name at its extension.
 */
#include "XArc.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/FileNames.h"
#include "_MyFunc/SafeFiles.h"

namespace morvek {

std::string_view TXArc::FileName(std::size_t index) const
{
    // Entry 0's name starts at 0, and every later name starts where the previous one ends. For
    // example, names "a.txt" and "bb" give NameEnd 5 and 7, so index 1 is the 2 bytes from offset
    // 5.
    const std::uint32_t begin = index == 0 ? 0 : Entries[index - 1].NameEnd;
    return std::string_view(Names).substr(begin, Entries[index].NameEnd - begin);
}

void ClearXArc(TXArc& archive)
{
    archive.Unknown = 0;
    archive.FilesCount = 0;
    archive.BaseOffset = 0;
    archive.Entries.clear();
    archive.Names.clear();
    // SIZE_MAX means no entry's start overflowed.
    archive.FirstOverflowingStart = SIZE_MAX;
    archive.Stamp.reset();
    archive.Fault = CatalogueFault::None;
}

std::optional<ArchiveStamp> StampOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    // The modification time is folded into nanoseconds, so sub-second changes recorded by the file
    // system still make the stamps unequal.
    return ArchiveStamp{info.st_dev, info.st_ino, info.st_size,
                        std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

ArchiveState StateOfArchive(int fd, const TXArc& archive)
{
    // A catalogue made in memory has nothing to compare against, so it counts as unchanged.
    if (!archive.Stamp)
        return ArchiveState::AsRead;
    // A failed fstat gives no stamp, which differs from the stored one and so reads as Changed.
    return StampOf(fd) == archive.Stamp ? ArchiveState::AsRead : ArchiveState::Changed;
}

ArchiveState StateOfArchive(const std::string& path, const TXArc& archive)
{
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen())
        return archive.Stamp ? ArchiveState::Changed : ArchiveState::AsRead;
    return StateOfArchive(file.Fd(), archive);
}

std::string ArchiveChangedText(const std::string& path)
{
    return "The archive '" + path +
           "' changed on disk after it was opened: its catalogue no longer tells where "
           "the entries are. Open it again.";
}

std::optional<std::string> CatalogueDamage(const TXArc& archive)
{
    const std::string count = std::to_string(archive.FilesCount);
    switch (archive.Fault) {
    case CatalogueFault::None:
        return std::nullopt;
    case CatalogueFault::NegativeCount:
        return "its FilesCount is " + count + ", so no entry is listed although the file holds more than a header";
    case CatalogueFault::CountTooLarge:
        return "its FilesCount is " + count + " but the file holds only " + std::to_string(archive.Count()) +
               " records";
    case CatalogueFault::RecordsInData:
        return "its FilesCount is " + count + " but the records run into the entries' data at BaseOffset " +
               std::to_string(archive.BaseOffset) + ", so the last ones listed are not real";
    case CatalogueFault::RecordsLeftOut:
        return "its FilesCount is " + count + " but more records lie before the entries' data at BaseOffset " +
               std::to_string(archive.BaseOffset) + ", and those entries are not listed";
    }
    // Reached only for a Fault value outside the listed cases.
    return std::nullopt;
}

void AppendEntry(TXArc& archive, std::string_view fileName, std::int32_t size, std::int32_t unknown)
{
    archive.Names.append(fileName);
    // NameEnd is 32 bits, so a Names length past UINT32_MAX could not be addressed.
    if (archive.Names.size() > UINT32_MAX)
        throw EIntOverflow();
    TXArcFileHeader entry;
    if (archive.Entries.empty()) {
        // The first entry's data begins right at BaseOffset.
        entry.Start = archive.BaseOffset;
    } else {
        const TXArcFileHeader& previous = archive.Entries.back();
        // If the sum overflows, Start stays 0 and std::min keeps the earliest such index. For
        // example, a previous Start of INT32_MAX-10 with Size 20 marks this entry. Later entries
        // then sum from a bogus 0, which is why every index from the mark on counts as
        // overflowing.
        const std::optional<std::int32_t> start = TryAdd(previous.Start, previous.Size);
        if (start)
            entry.Start = *start;
        else
            archive.FirstOverflowingStart = std::min(archive.FirstOverflowingStart, archive.Entries.size());
    }
    entry.NameEnd = static_cast<std::uint32_t>(archive.Names.size());
    entry.Size = size;
    entry.Unknown = unknown;
    archive.Entries.push_back(entry);
}

TXArc CatalogueOfOneEntry(const TXArc& archive, std::int32_t index)
{
    const auto at = static_cast<std::size_t>(index);
    // at throws std::out_of_range for an index past the end. A negative index converts to a huge
    // size_t and fails the same way.
    const TXArcFileHeader& entry = archive.Entries.at(at);
    TXArc one;
    one.FilesCount = 1;
    // With BaseOffset set to the entry's Start, AppendEntry gives the lone entry that same Start.
    one.BaseOffset = entry.Start;
    one.Stamp = archive.Stamp;
    AppendEntry(one, archive.FileName(at), entry.Size, entry.Unknown);
    // The copy's only entry is index 0, so marking 0 keeps an overflowed start marked.
    if (at >= archive.FirstOverflowingStart)
        one.FirstOverflowingStart = 0;
    return one;
}

namespace {
// A dot followed by a folder separator or a drive colon starts no Type.
constexpr std::string_view kNotInType = "\\:";
}  // namespace

std::string_view EntryType(std::string_view fileName)
{
    // Because "\\:" is the stop set, a dot with a backslash or colon after it gives no Type. For
    // example, "dir.v1\\file" has an empty Type.
    return SplitExtension(fileName, kNotInType).extension;
}

std::string_view EntryStem(std::string_view fileName)
{
    return SplitExtension(fileName, kNotInType).stem;
}

}  // namespace morvek
