#pragma once
// A written archive is read back before it takes the place of the old one:
// its catalogue must be the bytes meant, and every entry the save wrote or
// moved must hash (XXH3, 128 bits) as the bytes it was written from. What
// the disk, the kernel or a fault on the way did to the bytes is then found
// while the old archive is still there to keep.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "_MyFunc/Result.h"

namespace morvek {

// Where an entry's bytes came from: a range of an open file, a file named
// by its path, or bytes in memory.
struct SavedBytesSource {
    int fd = -1;
    std::string path;        // when `fd` is -1
    std::int64_t offset = 0;
    std::string_view bytes;  // when neither
};

struct SavedEntry {
    std::string name;
    std::int64_t at = 0;  // its place in the new archive
    std::int64_t size = 0;
    SavedBytesSource source;
};

class SaveCheck {
public:
    explicit SaveCheck(std::string target) : target_(std::move(target)) {}

    // An entry the save writes or moves, to be read back.
    void Expect(SavedEntry entry) { entries_.push_back(std::move(entry)); }

    // Reads the written archive `written` back; the problem names the first
    // entry (or the catalogue) that differs from what was meant.
    Result<void> Verify(int written, std::string_view catalogue) const;

private:
    std::string target_;
    std::vector<SavedEntry> entries_;
};

}  // namespace morvek
