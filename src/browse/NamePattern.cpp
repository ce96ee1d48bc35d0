#include "NamePattern.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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
    const auto middleMatches = [&](std::size_t start) {
        for (std::size_t i = 1; i + 1 < m; ++i)
            if (!SameFolded(bytes[start + i], static_cast<unsigned char>(needle[i])))
                return false;
        return true;
    };
#if defined(__SSE2__)
    // Sixteen starts at a time: a start is a candidate when its first and
    // its last byte both fit; only candidates are compared in full.
    const __m128i firstMask = _mm_set1_epi8(static_cast<char>(first.orMask));
    const __m128i firstWanted = _mm_set1_epi8(static_cast<char>(first.wanted));
    const __m128i lastMask = _mm_set1_epi8(static_cast<char>(last.orMask));
    const __m128i lastWanted = _mm_set1_epi8(static_cast<char>(last.wanted));
    for (; at + 16 <= lastStart + 1; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + m - 1));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, firstMask), firstWanted),
                                           _mm_cmpeq_epi8(_mm_or_si128(tails, lastMask), lastWanted));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits != 0; bits &= bits - 1) {
            const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(bits));
            if (middleMatches(start))
                return start;
        }
    }
#endif
    for (; at <= lastStart; ++at)
        if (first.Accepts(bytes[at]) && last.Accepts(bytes[at + m - 1]) && middleMatches(at))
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
    std::size_t entry = 0;
    std::size_t from = 0;
    while (entry < count) {
        const std::size_t at = FindFolded(names, from, literal_);
        if (at == std::string_view::npos)
            break;
        // The entry holding `at`: matches are usually close together, so
        // step out in doubling strides before halving back.
        std::size_t step = 1;
        std::size_t low = entry;
        while (low + step < count && endOf(low + step) <= at) {
            low += step;
            step *= 2;
        }
        const auto upper = archive.Entries.begin() + static_cast<std::ptrdiff_t>(std::min(count, low + step + 1));
        entry = static_cast<std::size_t>(
            std::partition_point(archive.Entries.begin() + static_cast<std::ptrdiff_t>(low), upper,
                                 [&](const TXArcFileHeader& header) { return header.NameEnd <= at; }) -
            archive.Entries.begin());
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
