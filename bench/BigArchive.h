#pragma once
// Large archives for the benchmarks, written with the archive writer.

#include <cstdint>
#include <string>

namespace morvek::bench {

// `count` entries named like "data\<folder>\<random letters>.bin" (15 to 45
// bytes), each with `entrySize` bytes of data.
void WriteManyEntryArchive(const std::string& path, std::int32_t count, std::int32_t entrySize);

}  // namespace morvek::bench
