// A vector of starts at a time: a start is a candidate when its first, its
// middle and its last byte all fit, and only candidates are compared in
// full. Three bytes rather than two: in names of random letters two let
// through one start in 676, so that with two 64-byte vectors a round every
// fifth round stopped for a candidate that was none; three let through one
// in 17,576. A byte test that takes both cases of a letter is one OR and
// one XOR: OR-ing 0x20 turns only the upper-case form into the lower one,
// and the XOR leaves zero where the byte fits.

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

// One byte of the needle, tested at its offset from every start of a vector:
// a lane is zero where the byte fits.
template <class D> struct ByteTest {
    ByteTest(D d, std::uint8_t byte)
        : mask(hn::Set(d, FoldedByte(byte).orMask)),
          wanted(hn::Set(d, FoldedByte(byte).wanted))
    {}
    hn::Vec<D> mask, wanted;
};

template <class D> HWY_INLINE hn::Vec<D> Misfit(D d, const ByteTest<D>& test, const std::uint8_t* at)
{
    return hn::Xor(hn::Or(hn::LoadU(d, at), test.mask), test.wanted);
}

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
    using D = hn::ScalableTag<std::uint8_t>;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t middle = needle.size() / 2, tail = needle.size() - 1;
    const ByteTest<D> firstTest(d, static_cast<std::uint8_t>(needle.front())),
        middleTest(d, static_cast<std::uint8_t>(needle[middle])), lastTest(d, static_cast<std::uint8_t>(needle.back()));
    // Zero in the lanes of the starts from `block` on whose three bytes fit.
    // The tests are combined as vectors, not as masks: where masks have
    // registers of their own (AVX-512), fewer units work on them.
    const auto candidates = [&](const std::uint8_t* block) HWY_ATTR {
        return hn::Or3(Misfit(d, firstTest, block), Misfit(d, middleTest, block + middle),
                       Misfit(d, lastTest, block + tail));
    };
    const auto fits = hn::Zero(d);
    // Two vectors a round: most rounds find no candidate, and one test of
    // both keeps the loop nearly as short as a plain byte search.
    for (; at + 2 * lanes <= lastStart + 1; at += 2 * lanes) {
        const auto low = candidates(bytes + at);
        const auto high = candidates(bytes + at + lanes);
        if (hn::AllFalse(d, hn::Eq(hn::Min(low, high), fits)))
            continue;
        if (const std::size_t found = FirstFullMatch(d, hn::Eq(low, fits), bytes, at, needle);
            found != std::string_view::npos)
            return found;
        if (const std::size_t found = FirstFullMatch(d, hn::Eq(high, fits), bytes, at + lanes, needle);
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
