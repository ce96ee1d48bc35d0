#pragma once
// The window's comparison of two archives. It finds what DiffArchives finds
// (see browse/ArchiveDiff.h) without hashing every entry when it need not:
// where both catalogues list the same names of the same sizes at the same
// places (a copy of an archive, or an archive whose entries were changed in
// place), the entries pair by position, and the data of both files is
// compared block by block; only the entries in blocks that differ are
// compared byte by byte. A catalogue of a million small entries then costs
// about as much as reading it. Other archives are compared by DiffArchives.

#include <cstddef>
#include <cstdint>

#include "_MyFunc/Result.h"
#include "browse/ArchiveDiff.h"

namespace morvek::app {

// Compared this many bytes at a time; the tests choose smaller blocks.
constexpr std::size_t kSamePlacesBlockBytes = std::size_t{1} << 20;

// The differences from `before` to `after`; the per-index digests stay
// empty when the catalogues list the same places.
Result<ArchiveDifferences> CompareArchives(const DiffSide& before, const DiffSide& after, unsigned threads,
                                           std::size_t blockBytes = kSamePlacesBlockBytes);

}  // namespace morvek::app
