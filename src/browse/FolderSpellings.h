#pragma once
// The folder paths of catalogue entries exactly as they are spelled, each
// with the entries right in it. Each thread reading the catalogue has a
// reader of its own; their spellings are joined into folders afterwards,
// where "\" and "/" become one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/xarc/XArc.h"

namespace morvek {

struct FolderSpelling {
    std::uint32_t begin = 0;  // inside TXArc::Names
    std::uint32_t size = 0;
    std::int32_t entries = 0;
    std::int64_t bytes = 0;  // negative sizes of damaged entries count as 0
};

class FolderSpellingReader {
public:
    explicit FolderSpellingReader(const TXArc& archive);
    ~FolderSpellingReader();
    FolderSpellingReader(FolderSpellingReader&&) noexcept;

    // Sets spellingOf[entry - first], for the entries [first, end), to the
    // number of the entry's spelling in Spellings().
    void Read(std::size_t first, std::size_t end, std::int32_t* spellingOf);

    // In order of first use; the first stands for the root (entries with
    // no folder).
    const std::vector<FolderSpelling>& Spellings() const { return spellings_; }

private:
    class Table;
    const TXArc* archive_;
    std::vector<FolderSpelling> spellings_;
    std::unique_ptr<Table> table_;
};

}  // namespace morvek
