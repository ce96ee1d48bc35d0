#pragma once
// Copying one entry's bytes out of an archive, into a stream or into a file
// named after the entry. Each call opens the archive, copies and closes it.

#include <cstdint>
#include <string>
#include <string_view>

#include "XArc.h"
#include "_MyFunc/Streams.h"

namespace morvek {

// Appends the entry's bytes at the destination's position. False (after a
// beep or a message) when the archive is gone, the index is outside the
// catalogue or the entry's data cannot lie in the archive. File-open, read
// and integer-overflow errors go to the caller.
bool ExtractToStream(std::int32_t index, const TXArc& archive, const std::string& archivePath, TStream& destination);

// Writes the entry as a file under `folder`, its name read as a path
// relative to that folder ("\" separates folders, which are not created).
// Asks before replacing a file. True when the entry's bytes were written.
bool ExtractToFile(std::int32_t index, const TXArc& archive, const std::string& archivePath, const std::string& folder);

// Copies an entry into `stream` for a preview, with the checks and
// messages every preview shares: a negative index ("Error. Select any
// file"), a vanished archive, a failed copy ("Error. Selected file is wrong"
// beyond the catalogue, else "Error reading file") and an empty entry
// ("Error. Size of file = 0."). On success the stream is at position 0.
bool ExtractForPreview(const std::string& archivePath, std::int32_t index, const TXArc& archive, TMemoryStream& stream);

// A name that would write outside the destination folder: absolute ("/",
// "\", a drive such as "C:") or with a ".." component.
bool IsUnsafeEntryName(std::string_view fileName);

// The entry name as a relative path of this system: "\" becomes "/".
std::string EntryRelativePath(std::string_view fileName);

}  // namespace morvek
