#pragma once
// Writing archives: the header and catalogue for entries whose data the
// caller then writes back to back, in the same order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "_MyFunc/Streams.h"

namespace morvek {

struct XArcEntrySpec {
    std::string Name;  // raw bytes, no zero byte
    std::int32_t Size = 0;
    std::int32_t Unknown = 0;
};

// The header (`archiveUnknown`, the entry count, BaseOffset right after the
// catalogue) and one record per entry, or none when an entry's data would
// start beyond the 32-bit range that readers use. Raises
// std::invalid_argument for a name holding a zero byte.
std::optional<std::string> XArcCatalogueBytes(const std::vector<XArcEntrySpec>& entries,
                                              std::int32_t archiveUnknown = 0);

// Writes XArcCatalogueBytes with Unknown 0; raises EIntOverflow where that
// gives none.
void WriteXArcCatalogue(TStream& out, const std::vector<XArcEntrySpec>& entries);

}  // namespace morvek
