#include "NamePattern.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

bool IsAsciiLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool SameFolded(unsigned char text, unsigned char pattern)
{
    return AsciiUpper(text) == AsciiUpper(pattern);
}

bool PieceAt(std::string_view text, std::size_t at, std::string_view piece)
{
    for (std::size_t i = 0; i < piece.size(); ++i)
        if (piece[i] != '?' && !SameFolded(static_cast<unsigned char>(text[at + i]), static_cast<unsigned char>(piece[i])))
            return false;
    return true;
}

// A byte test that accepts both cases of a letter with one OR and one
// compare: OR-ing 0x20 turns only the upper-case form into the lower one.
struct FoldedByte {
    unsigned char orMask;
    unsigned char wanted;
    explicit FoldedByte(unsigned char c)
        : orMask(IsAsciiLetter(c) ? 0x20 : 0), wanted(static_cast<unsigned char>(IsAsciiLetter(c) ? (c | 0x20) : c))
    {
    }
    bool Accepts(unsigned char c) const { return (c | orMask) == wanted; }
};

}  // namespace

namespace {

bool MiddleMatches(const unsigned char* bytes, std::size_t start, std::string_view needle)
{
    for (std::size_t i = 1; i + 1 < needle.size(); ++i)
        if (!SameFolded(bytes[start + i], static_cast<unsigned char>(needle[i])))
            return false;
    return true;
}

#if defined(__x86_64__)
// The first of the candidate starts in `hits` (bit i: start `block` + i)
// whose middle fits too; npos when none does.
std::size_t FirstFullMatch(const unsigned char* bytes, std::size_t block, std::uint64_t hits, std::string_view needle)
{
    for (std::uint64_t rest = hits; rest != 0; rest &= rest - 1) {
        const std::size_t start = block + static_cast<std::size_t>(__builtin_ctzll(rest));
        if (MiddleMatches(bytes, start, needle))
            return start;
    }
    return std::string_view::npos;
}

// Many starts at a time (the widest the processor offers): a start is a candidate when its first and its last
// byte both fit; only candidates are compared in full. Gives the first match
// among the starts from `at` on that fill whole blocks, or npos with `at`
// moved past them.
__attribute__((target("avx2"))) std::size_t FindInBlocksAvx2(const unsigned char* bytes, std::size_t& at,
                                                             std::size_t lastStart, std::string_view needle,
                                                             FoldedByte first, FoldedByte last)
{
    const std::size_t tail = needle.size() - 1;
    const __m256i firstMask = _mm256_set1_epi8(static_cast<char>(first.orMask));
    const __m256i firstWanted = _mm256_set1_epi8(static_cast<char>(first.wanted));
    const __m256i lastMask = _mm256_set1_epi8(static_cast<char>(last.orMask));
    const __m256i lastWanted = _mm256_set1_epi8(static_cast<char>(last.wanted));
    for (; at + 64 <= lastStart + 1; at += 64) {
        const auto* heads = reinterpret_cast<const __m256i*>(bytes + at);
        const auto* tails = reinterpret_cast<const __m256i*>(bytes + at + tail);
        const __m256i low =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(heads), firstMask), firstWanted),
                             _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(tails), lastMask), lastWanted));
        const __m256i high = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(heads + 1), firstMask), firstWanted),
            _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(tails + 1), lastMask), lastWanted));
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)))
            continue;
        const std::uint64_t bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                                   std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
        if (const std::size_t found = FirstFullMatch(bytes, at, bits, needle); found != std::string_view::npos)
            return found;
    }
    return std::string_view::npos;
}

// The 64 starts from `block` on whose first and last byte fit, as bits.
__attribute__((target("avx512bw"))) inline std::uint64_t CandidatesAvx512(const unsigned char* block, std::size_t tail,
                                                                          __m512i firstMask, __m512i firstWanted,
                                                                          __m512i lastMask, __m512i lastWanted)
{
    const __mmask64 heads =
        _mm512_cmpeq_epi8_mask(_mm512_or_si512(_mm512_loadu_si512(block), firstMask), firstWanted);
    return _mm512_mask_cmpeq_epi8_mask(heads, _mm512_or_si512(_mm512_loadu_si512(block + tail), lastMask), lastWanted);
}

// The same with 64 starts in one register and the comparisons giving bit
// masks directly; two blocks a round, since most rounds find no candidate
// and one test of both keeps the loop as short as a plain byte search.
__attribute__((target("avx512bw"))) std::size_t FindInBlocksAvx512(const unsigned char* bytes, std::size_t& at,
                                                                   std::size_t lastStart, std::string_view needle,
                                                                   FoldedByte first, FoldedByte last)
{
    const std::size_t tail = needle.size() - 1;
    const __m512i firstMask = _mm512_set1_epi8(static_cast<char>(first.orMask));
    const __m512i firstWanted = _mm512_set1_epi8(static_cast<char>(first.wanted));
    const __m512i lastMask = _mm512_set1_epi8(static_cast<char>(last.orMask));
    const __m512i lastWanted = _mm512_set1_epi8(static_cast<char>(last.wanted));
    for (; at + 128 <= lastStart + 1; at += 128) {
        const std::uint64_t low = CandidatesAvx512(bytes + at, tail, firstMask, firstWanted, lastMask, lastWanted);
        const std::uint64_t high =
            CandidatesAvx512(bytes + at + 64, tail, firstMask, firstWanted, lastMask, lastWanted);
        if ((low | high) == 0)
            continue;
        if (const std::size_t found = FirstFullMatch(bytes, at, low, needle); found != std::string_view::npos)
            return found;
        if (const std::size_t found = FirstFullMatch(bytes, at + 64, high, needle); found != std::string_view::npos)
            return found;
    }
    for (; at + 64 <= lastStart + 1; at += 64) {
        const std::uint64_t hits = CandidatesAvx512(bytes + at, tail, firstMask, firstWanted, lastMask, lastWanted);
        if (const std::size_t found = FirstFullMatch(bytes, at, hits, needle); found != std::string_view::npos)
            return found;
    }
    return std::string_view::npos;
}

std::size_t FindInBlocksSse2(const unsigned char* bytes, std::size_t& at, std::size_t lastStart,
                             std::string_view needle, FoldedByte first, FoldedByte last)
{
    const std::size_t tail = needle.size() - 1;
    const __m128i firstMask = _mm_set1_epi8(static_cast<char>(first.orMask));
    const __m128i firstWanted = _mm_set1_epi8(static_cast<char>(first.wanted));
    const __m128i lastMask = _mm_set1_epi8(static_cast<char>(last.orMask));
    const __m128i lastWanted = _mm_set1_epi8(static_cast<char>(last.wanted));
    for (; at + 16 <= lastStart + 1; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + tail));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, firstMask), firstWanted),
                                           _mm_cmpeq_epi8(_mm_or_si128(tails, lastMask), lastWanted));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits != 0; bits &= bits - 1) {
            const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(bits));
            if (MiddleMatches(bytes, start, needle))
                return start;
        }
    }
    return std::string_view::npos;
}
#endif

}  // namespace

std::size_t FindFolded(std::string_view text, std::size_t from, std::string_view needle)
{
    const std::size_t m = needle.size();
    if (m == 0)
        return from <= text.size() ? from : std::string_view::npos;
    if (text.size() < m || from > text.size() - m)
        return std::string_view::npos;
    const FoldedByte first(static_cast<unsigned char>(needle.front()));
    const FoldedByte last(static_cast<unsigned char>(needle.back()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t lastStart = text.size() - m;  // the last place a match can begin
    std::size_t at = from;
#if defined(__x86_64__)
    static const int width = __builtin_cpu_supports("avx512bw") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
    const std::size_t found = width == 64   ? FindInBlocksAvx512(bytes, at, lastStart, needle, first, last)
                              : width == 32 ? FindInBlocksAvx2(bytes, at, lastStart, needle, first, last)
                                            : FindInBlocksSse2(bytes, at, lastStart, needle, first, last);
    if (found != std::string_view::npos)
        return found;
#endif
    for (; at <= lastStart; ++at)
        if (first.Accepts(bytes[at]) && last.Accepts(bytes[at + m - 1]) && MiddleMatches(bytes, at, needle))
            return at;
    return std::string_view::npos;
}

NamePattern::NamePattern(std::string_view pattern)
{
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || pattern[i] == '*') {
            if (i > begin)
                pieces_.emplace_back(pattern.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    for (const std::string& piece : pieces_) {
        std::size_t runBegin = 0;
        for (std::size_t i = 0; i <= piece.size(); ++i) {
            if (i == piece.size() || piece[i] == '?') {
                if (i - runBegin > literal_.size())
                    literal_ = piece.substr(runBegin, i - runBegin);
                runBegin = i + 1;
            }
        }
    }
    literalIsWholePattern_ = pieces_.size() == 1 && literal_.size() == pieces_.front().size();
}

std::size_t NamePattern::FindPiece(std::string_view text, std::size_t from, std::string_view piece)
{
    if (piece.find('?') == std::string_view::npos)
        return FindFolded(text, from, piece);
    for (std::size_t at = from; at + piece.size() <= text.size(); ++at)
        if (PieceAt(text, at, piece))
            return at;
    return std::string_view::npos;
}

bool NamePattern::Matches(std::string_view name) const
{
    // With a star on either side of every piece, taking each piece at its
    // first place after the one before finds a match whenever there is one.
    std::size_t from = 0;
    for (const std::string& piece : pieces_) {
        const std::size_t at = FindPiece(name, from, piece);
        if (at == std::string_view::npos)
            return false;
        from = at + piece.size();
    }
    return true;
}

namespace {

// The first entry from `from` on whose name ends after byte `at` of the
// names (there is one). Names are about equally long, so a guess by the
// average length lands a few entries off; strides doubling from there
// bracket the entry, and a search within the bracket finds it. Reads of the
// large entry table stay near the guess, and uneven names only cost more
// strides.
std::size_t EntryHolding(const TXArc& archive, std::size_t from, std::size_t at, double bytesPerName)
{
    const auto endOf = [&](std::size_t entry) { return static_cast<std::size_t>(archive.Entries[entry].NameEnd); };
    std::size_t low = from, high = archive.Entries.size() - 1;
    if (endOf(low) > at)
        return low;
    // From here on endOf(low) <= at < endOf(high): the entry lies in (low, high].
    const auto ahead = static_cast<std::size_t>(static_cast<double>(at - endOf(low)) / bytesPerName);
    const std::size_t guess = std::clamp(low + ahead, low + 1, high);
    if (endOf(guess) > at) {
        high = guess;
        for (std::size_t step = 1; high - low > step; step *= 2) {
            if (endOf(high - step) <= at) {
                low = high - step;
                break;
            }
            high -= step;
        }
    } else {
        low = guess;
        for (std::size_t step = 1; high - low > step; step *= 2) {
            if (endOf(low + step) > at) {
                high = low + step;
                break;
            }
            low += step;
        }
    }
    const auto begin = archive.Entries.begin();
    return static_cast<std::size_t>(
        std::partition_point(begin + static_cast<std::ptrdiff_t>(low + 1), begin + static_cast<std::ptrdiff_t>(high + 1),
                             [at](const TXArcFileHeader& entry) { return entry.NameEnd <= at; }) -
        begin);
}

}  // namespace

std::vector<std::uint8_t> NamePattern::MarkMatches(const TXArc& archive) const
{
    const std::size_t count = archive.Entries.size();
    if (MatchesEverything())
        return std::vector<std::uint8_t>(count, 1);
    std::vector<std::uint8_t> marks(count, 0);
    if (literal_.empty()) {
        for (std::size_t entry = 0; entry < count; ++entry)
            marks[entry] = Matches(archive.FileName(entry));
        return marks;
    }
    const std::string_view names = archive.Names;
    const auto endOf = [&](std::size_t entry) { return static_cast<std::size_t>(archive.Entries[entry].NameEnd); };
    const double bytesPerName = std::max(1.0, static_cast<double>(names.size()) / static_cast<double>(count));
    std::size_t entry = 0;
    std::size_t from = 0;
    while (entry < count) {
        const std::size_t at = FindFolded(names, from, literal_);
        if (at == std::string_view::npos)
            break;
        entry = EntryHolding(archive, entry, at, bytesPerName);
        if (entry >= count)
            break;
        if (at + literal_.size() > endOf(entry)) {
            from = at + 1;  // it runs into the next name
            continue;
        }
        marks[entry] = literalIsWholePattern_ || Matches(archive.FileName(entry));
        from = endOf(entry);
        ++entry;
    }
    return marks;
}

}  // namespace morvek
