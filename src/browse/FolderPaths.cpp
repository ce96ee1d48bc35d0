// A name's last separator is searched from its end a vector at a time: file
// names are short, so one load usually finds it.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "browse/FolderPaths.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "FolderPaths.h"
#include "formats/xarc/EntryNames.h"

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A bit a lane: at most 32 lanes. Read back as the four bytes the widest
// vector stores, so the load takes them straight from the store.
template <class D> HWY_INLINE std::uint32_t LaneBits(D d, hn::Mask<D> mask)
{
    std::uint8_t bytes[4] = {};
    hn::StoreMaskBits(d, mask, bytes);
    std::uint32_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

void FindFolderPathLengthsHere(const std::uint8_t* names, const TXArcFileHeader* entries, std::size_t first,
                               std::size_t end, std::int32_t* lengths)
{
    const hn::CappedTag<std::uint8_t, 32> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto backslash = hn::Set(d, '\\');
    const auto slash = hn::Set(d, '/');
    const auto pathLength = [&](std::size_t begin, std::size_t to) -> std::int32_t {
        // A load may start before the name (the bytes of earlier names), but
        // never before the block.
        for (; to > begin && to >= lanes; to -= lanes) {
            const std::size_t from = to - lanes;
            const auto bytes = hn::LoadU(d, names + from);
            std::uint32_t separators = LaneBits(d, hn::Or(hn::Eq(bytes, backslash), hn::Eq(bytes, slash)));
            if (from < begin)
                separators &= ~std::uint32_t{0} << (begin - from);
            if (separators != 0)
                return static_cast<std::int32_t>(from + 31 - static_cast<std::size_t>(__builtin_clz(separators)) -
                                                 begin);
            if (from <= begin)
                return -1;
        }
        for (; to > begin; --to)
            if (IsPathSeparator(static_cast<char>(names[to - 1])))
                return static_cast<std::int32_t>(to - 1 - begin);
        return -1;
    };
    std::size_t begin = first == 0 ? 0 : entries[first - 1].NameEnd;
    for (std::size_t entry = first; entry < end; ++entry) {
        const std::size_t nameEnd = entries[entry].NameEnd;
        lengths[entry - first] = pathLength(begin, nameEnd);
        begin = nameEnd;
    }
}

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

HWY_EXPORT(FindFolderPathLengthsHere);

void FindFolderPathLengths(const TXArc& archive, std::size_t first, std::size_t end, std::int32_t* lengths)
{
    HWY_DYNAMIC_DISPATCH(FindFolderPathLengthsHere)
    (reinterpret_cast<const std::uint8_t*>(archive.Names.data()), archive.Entries.data(), first, end, lengths);
}

}  // namespace morvek
#endif
