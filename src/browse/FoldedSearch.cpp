// A vector of starts at a time: a start is a candidate when its first and
// its last byte both fit, and only candidates are compared in full. A byte
// test that takes both cases of a letter is one OR and one compare: OR-ing
// 0x20 turns only the upper-case form into the lower one.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "browse/FoldedSearch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>

#include "FoldedSearch.h"
#include "_MyFunc/TextCompare.h"

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

struct FoldedByte {
    std::uint8_t orMask;
    std::uint8_t wanted;
    explicit FoldedByte(std::uint8_t c)
    {
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        orMask = letter ? 0x20 : 0;
        wanted = letter ? static_cast<std::uint8_t>(c | 0x20) : c;
    }
    bool Accepts(std::uint8_t c) const { return (c | orMask) == wanted; }
};

HWY_INLINE bool MiddleMatches(const std::uint8_t* bytes, std::size_t start, std::string_view needle)
{
    for (std::size_t i = 1; i + 1 < needle.size(); ++i)
        if (AsciiUpper(bytes[start + i]) != AsciiUpper(static_cast<std::uint8_t>(needle[i])))
            return false;
    return true;
}

template <class D> class Candidates {
public:
    Candidates(D d, std::string_view needle)
        : d_(d),
          tail_(needle.size() - 1),
          firstMask_(hn::Set(d, FoldedByte(needle.front()).orMask)),
          firstWanted_(hn::Set(d, FoldedByte(needle.front()).wanted)),
          lastMask_(hn::Set(d, FoldedByte(needle.back()).orMask)),
          lastWanted_(hn::Set(d, FoldedByte(needle.back()).wanted))
    {}

    // The starts from `block` on, one a lane, whose first and last byte fit.
    hn::Mask<D> At(const std::uint8_t* block) const
    {
        const auto heads = hn::Or(hn::LoadU(d_, block), firstMask_);
        const auto tails = hn::Or(hn::LoadU(d_, block + tail_), lastMask_);
        return hn::And(hn::Eq(heads, firstWanted_), hn::Eq(tails, lastWanted_));
    }

private:
    D d_;
    std::size_t tail_;
    hn::Vec<D> firstMask_, firstWanted_, lastMask_, lastWanted_;
};

// The first candidate of `found` (lane i: start `block` + i) whose middle
// fits too; npos when none does.
template <class D>
HWY_INLINE std::size_t FirstFullMatch(D d, hn::Mask<D> found, const std::uint8_t* bytes, std::size_t block,
                                      std::string_view needle)
{
    std::uint8_t bits[HWY_MAX_BYTES / 8 + 8] = {};  // a bit a lane, and room to read whole words
    const std::size_t stored = hn::StoreMaskBits(d, found, bits);
    for (std::size_t word = 0; 8 * word < stored; ++word) {
        std::uint64_t rest;
        std::memcpy(&rest, bits + 8 * word, sizeof rest);
        for (; rest != 0; rest &= rest - 1) {
            const std::size_t start = block + 64 * word + static_cast<std::size_t>(__builtin_ctzll(rest));
            if (MiddleMatches(bytes, start, needle))
                return start;
        }
    }
    return std::string_view::npos;
}

std::size_t FindFoldedHere(const std::uint8_t* bytes, std::size_t size, std::size_t from, std::string_view needle)
{
    const std::size_t lastStart = size - needle.size();  // the last place a match can begin
    std::size_t at = from;
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const Candidates candidates(d, needle);
    // Two vectors a round: most rounds find no candidate, and one test of
    // both keeps the loop nearly as short as a plain byte search.
    for (; at + 2 * lanes <= lastStart + 1; at += 2 * lanes) {
        const auto low = candidates.At(bytes + at);
        const auto high = candidates.At(bytes + at + lanes);
        if (hn::AllFalse(d, hn::Or(low, high)))
            continue;
        if (const std::size_t found = FirstFullMatch(d, low, bytes, at, needle); found != std::string_view::npos)
            return found;
        if (const std::size_t found = FirstFullMatch(d, high, bytes, at + lanes, needle);
            found != std::string_view::npos)
            return found;
    }
    const FoldedByte first(needle.front()), last(needle.back());
    for (; at <= lastStart; ++at)
        if (first.Accepts(bytes[at]) && last.Accepts(bytes[at + needle.size() - 1]) && MiddleMatches(bytes, at, needle))
            return at;
    return std::string_view::npos;
}

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

HWY_EXPORT(FindFoldedHere);

std::size_t FindFolded(std::string_view text, std::size_t from, std::string_view needle)
{
    if (needle.empty())
        return from <= text.size() ? from : std::string_view::npos;
    if (text.size() < needle.size() || from > text.size() - needle.size())
        return std::string_view::npos;
    return HWY_DYNAMIC_DISPATCH(FindFoldedHere)(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), from,
                                                needle);
}

}  // namespace morvek
#endif
