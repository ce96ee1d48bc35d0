#pragma once
// What one input may cost: reading and describing an entry of N bytes stays
// within max(64 MiB, 8 N) of memory, a picture adds at most its bitmap. The
// targets take inputs up to kLargestInput; scripts/fuzz turns these figures
// into -rss_limit_mb, so an input that needs more is a finding.
//
// Each reader has two targets built from one source: the big-picture one
// takes inputs up to 1 MiB and builds every picture up to the bitmap limit;
// the small one (MORVEK_FUZZ_SMALL) takes inputs up to 4 KiB and builds only
// pictures of a few thousand pixels, so that it tries thousands of inputs a
// second where the big one tries dozens.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace morvek::fuzz {

constexpr std::size_t kBigInput = std::size_t{1} << 20;
constexpr std::size_t kSmallInput = std::size_t{4} << 10;
// The pixels of the largest picture a small target builds.
constexpr std::int64_t kSmallPicturePixels = std::int64_t{1} << 14;

#ifdef MORVEK_FUZZ_SMALL
constexpr std::size_t kLargestInput = kSmallInput;
constexpr std::int64_t kLargestPicturePixels = kSmallPicturePixels;
#else
constexpr std::size_t kLargestInput = kBigInput;
// Every picture is built: the builders refuse those past the bitmap limit.
constexpr std::int64_t kLargestPicturePixels = std::numeric_limits<std::int64_t>::max();
#endif

// Whether a picture of `width` x `height` is one this target builds; a side
// below 1 is built (the builder refuses it at once).
constexpr bool BuildsPicture(std::int64_t width, std::int64_t height)
{
    return width < 1 || height < 1 || width <= kLargestPicturePixels / height;
}

}  // namespace morvek::fuzz
