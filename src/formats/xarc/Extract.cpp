#include "Extract.h"

#include <optional>

#include "_MyFunc/Errors.h"
#include "_MyFunc/MyF.h"
#include "_MyFunc/UserEvents.h"

namespace morvek {

namespace {

bool CanExtract(std::int32_t index, const TXArc& archive, const std::string& archivePath)
{
    if (!FileExists(archivePath) || !InRange(index, 0, archive.Count() - 1)) {
        Beep();
        return false;
    }
    return true;
}

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool HasDrivePrefix(std::string_view name)
{
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool HasParentComponent(std::string_view name)
{
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !IsPathSeparator(name[end]))
            ++end;
        if (name.substr(begin, end - begin) == "..")
            return true;
        begin = end + 1;
    }
    return false;
}

}  // namespace

bool IsUnsafeEntryName(std::string_view fileName)
{
    return (!fileName.empty() && IsPathSeparator(fileName.front())) || HasDrivePrefix(fileName) ||
           HasParentComponent(fileName);
}

std::string EntryRelativePath(std::string_view fileName)
{
    std::string path(fileName);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool ExtractToStream(std::int32_t index, const TXArc& archive, const std::string& archivePath, TStream& destination)
{
    if (!CanExtract(index, archive, archivePath))
        return false;
    TFileStream source = TFileStream::OpenRead(archivePath);
    const TXArcFileHeader& entry = archive.Entries[static_cast<std::size_t>(index)];
    if (static_cast<std::size_t>(index) >= archive.FirstOverflowingStart)
        throw EIntOverflow();
    if (entry.Size < 0) {
        ShowMessage("Error. Negative size of entry: " + std::to_string(entry.Size));
        return false;
    }
    const std::int64_t archiveSize = source.Size();
    // An empty entry may start right at the end of the archive (the usual
    // place for an empty last entry): there is nothing to copy, and that is
    // no error.
    const bool emptyAtEnd = entry.Size == 0 && entry.Start == archiveSize;
    if (entry.Start < 0 || (entry.Start >= archiveSize && !emptyAtEnd)) {
        ShowMessage("Error " + std::to_string(entry.Start) + " " + std::to_string(archiveSize));
        return false;
    }
    source.SetPosition(entry.Start);
    destination.CopyFrom(source, entry.Size);
    return true;
}

bool ExtractForPreview(const std::string& archivePath, std::int32_t index, const TXArc& archive, TMemoryStream& stream)
{
    if (index < 0) {
        Beep();
        ShowMessage("Error. Select any file");
        return false;
    }
    if (!FileExists(archivePath)) {
        Beep();
        ShowMessage("Error. File '" + archivePath + "' is not exists.");
        return false;
    }
    if (!ExtractToStream(index, archive, archivePath, stream)) {
        if (index > archive.Count() - 1) {
            Beep();
            ShowMessage("Error. Selected file is wrong");
        } else {
            ShowMessage("Error reading file");
        }
        return false;
    }
    stream.SetPosition(0);
    if (stream.Size() == 0) {
        Beep();
        ShowMessage("Error. Size of file = 0.");
        return false;
    }
    return true;
}

bool ExtractToFile(std::int32_t index, const TXArc& archive, const std::string& archivePath, const std::string& folder)
{
    if (!CanExtract(index, archive, archivePath))
        return false;
    const std::string_view fileName = archive.FileName(static_cast<std::size_t>(index));
    if (IsUnsafeEntryName(fileName)) {
        Beep();
        ShowMessage("Error. Entry name leads outside the destination folder, not extracted: '" + std::string(fileName) +
                    "'");
        return false;
    }
    const std::string relativePath = EntryRelativePath(fileName);
    PushDir(folder);
    if (FileExists(relativePath) &&
        !ConfirmYesNo("Confirm", "File '" + std::string(fileName) + "' is already exist. Replace it ?")) {
        PopDir();
        return false;
    }
    std::optional<TFileStream> target;
    try {
        target.emplace(TFileStream::Create(relativePath));
    } catch (...) {
        PopDir();
        throw;
    }
    PopDir();
    return ExtractToStream(index, archive, archivePath, *target);
}

}  // namespace morvek
