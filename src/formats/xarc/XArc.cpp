#include "XArc.h"

#include <algorithm>

#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/FileNames.h"

namespace morvek {

std::string_view TXArc::FileName(std::size_t index) const
{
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
    archive.FirstOverflowingStart = SIZE_MAX;
}

void AppendEntry(TXArc& archive, std::string_view fileName, std::int32_t size, std::int32_t unknown)
{
    archive.Names.append(fileName);
    if (archive.Names.size() > UINT32_MAX)
        throw EIntOverflow();
    TXArcFileHeader entry;
    if (archive.Entries.empty()) {
        entry.Start = archive.BaseOffset;
    } else {
        const TXArcFileHeader& previous = archive.Entries.back();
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

namespace {
// A dot followed by a folder separator or a drive colon starts no Type.
constexpr std::string_view kNotInType = "\\:";
}  // namespace

std::string_view EntryType(std::string_view fileName)
{
    return SplitExtension(fileName, kNotInType).extension;
}

std::string_view EntryStem(std::string_view fileName)
{
    return SplitExtension(fileName, kNotInType).stem;
}

}  // namespace morvek
