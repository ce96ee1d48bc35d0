#pragma once
// What one input may cost: reading and describing an entry of N bytes stays
// within max(64 MiB, 8 N) of memory, a picture adds at most its bitmap. The
// targets take inputs up to kLargestInput; scripts/fuzz turns these figures
// into -rss_limit_mb, so an input that needs more is a finding.

#include <cstddef>

namespace morvek::fuzz {

constexpr std::size_t kLargestInput = std::size_t{1} << 20;

}  // namespace morvek::fuzz
