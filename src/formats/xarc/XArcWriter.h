#pragma once
// Writing archives: the header and catalogue for entries whose data the
// caller then writes back to back, in the same order.

#include <cstdint>
#include <string>
#include <vector>

#include "_MyFunc/Streams.h"

namespace morvek {

struct XArcEntrySpec {
    std::string Name;  // raw bytes, no zero byte
    std::int32_t Size = 0;
};

// Writes the header (Unknown 0, the entry count, BaseOffset right after the
// catalogue) and one record per entry with Unknown 0. Raises EIntOverflow
// when an entry's data would start beyond the 32-bit range that readers
// use, and std::invalid_argument for a name holding a zero byte.
void WriteXArcCatalogue(TStream& out, const std::vector<XArcEntrySpec>& entries);

}  // namespace morvek
