#include "XArc.h"

#include <algorithm>

#include "_MyFunc/Errors.h"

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
    AppendEntryNamedByTail(archive, size, unknown);
}

void AppendEntryNamedByTail(TXArc& archive, std::int32_t size, std::int32_t unknown)
{
    if (archive.Names.size() > UINT32_MAX)
        throw EIntOverflow();
    TXArcFileHeader entry;
    if (archive.Entries.empty()) {
        entry.Start = archive.BaseOffset;
    } else {
        const TXArcFileHeader& previous = archive.Entries.back();
        if (__builtin_add_overflow(previous.Start, previous.Size, &entry.Start))
            archive.FirstOverflowingStart = std::min(archive.FirstOverflowingStart, archive.Entries.size());
    }
    entry.NameEnd = static_cast<std::uint32_t>(archive.Names.size());
    entry.Size = size;
    entry.Unknown = unknown;
    archive.Entries.push_back(entry);
}

std::string_view EntryType(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string_view extension = fileName.substr(dot);
    if (extension.find_first_of("\\:") != std::string_view::npos)
        return {};
    return extension;
}

}  // namespace morvek
