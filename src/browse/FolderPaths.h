#pragma once
// Where each entry's folder ends in its name: the folder path is the part
// before the last "\" or "/".

#include <cstddef>
#include <cstdint>

#include "formats/xarc/XArc.h"

namespace morvek {

// For each entry in [first, end), the length of its folder path into
// lengths[entry - first]; -1 for an entry right in the root.
void FindFolderPathLengths(const TXArc& archive, std::size_t first, std::size_t end, std::int32_t* lengths);

}  // namespace morvek
