#pragma once
// Reading an entry's bytes a piece at a time, straight from the archive
// file: the text and hex views show a 1 GiB entry by reading only the pages
// they draw, never the whole entry. An entry changed and not saved yet has
// its bytes only in memory; its pages are read from there.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "XArc.h"
#include "_MyFunc/Result.h"
#include "_MyFunc/SafeFiles.h"

namespace morvek {

class EntryPages {
public:
    // Opens the archive for entry `index`; the reason when the archive cannot
    // be opened or the index names no entry with a reachable start.
    static Result<EntryPages> Open(const std::string& archivePath, const TXArc& archive, std::int32_t index);
    // The pages of bytes held in memory.
    static EntryPages Holding(std::string bytes);

    // The entry's bytes that the file really holds: its Size, or less when
    // the file ends inside the entry.
    std::int64_t Size() const { return size_; }

    // Copies up to out.size() bytes from `offset` inside the entry; returns
    // how many were there (0 at or past the end, when the read fails, or
    // when the archive changed since its catalogue was read).
    std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const;

private:
    EntryPages(FileHandle file, std::int64_t start, std::int64_t size, std::optional<ArchiveStamp> stamp)
        : file_(std::move(file)),
          start_(start),
          size_(size),
          stamp_(stamp)
    {}

    FileHandle file_;
    std::int64_t start_ = 0;
    std::int64_t size_ = 0;
    std::optional<ArchiveStamp> stamp_;
    std::shared_ptr<const std::string> held_;  // in place of the file
};

}  // namespace morvek
