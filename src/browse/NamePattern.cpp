#include "NamePattern.h"

#include <algorithm>
#include <thread>

#include "FoldedSearch.h"
#include "_MyFunc/TextCompare.h"
#include "_MyFunc/UsableCores.h"
#include "formats/xarc/EntryNames.h"

namespace morvek {

namespace {

bool SameFolded(unsigned char text, unsigned char pattern)
{
    return AsciiUpper(text) == AsciiUpper(pattern);
}

bool PieceAt(std::string_view text, std::size_t at, std::string_view piece)
{
    for (std::size_t i = 0; i < piece.size(); ++i)
        if (piece[i] != '?' &&
            !SameFolded(static_cast<unsigned char>(text[at + i]), static_cast<unsigned char>(piece[i])))
            return false;
    return true;
}

bool SameNameByte(unsigned char text, unsigned char pattern)
{
    return SameFolded(text, pattern) ||
           (IsPathSeparator(static_cast<char>(text)) && IsPathSeparator(static_cast<char>(pattern)));
}

}  // namespace

bool MatchesWholeName(std::string_view pattern, std::string_view name)
{
    // Greedy, going back only to the last star: a later star can stand for
    // anything an earlier one would have to, so no older choice needs trying.
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || SameNameByte(static_cast<unsigned char>(name[n]),
                                                                            static_cast<unsigned char>(pattern[p])))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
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
        std::partition_point(begin + static_cast<std::ptrdiff_t>(low + 1),
                             begin + static_cast<std::ptrdiff_t>(high + 1),
                             [at](const TXArcFileHeader& entry) { return entry.NameEnd <= at; }) -
        begin);
}

}  // namespace

void NamePattern::MarkRange(const TXArc& archive, std::size_t first, std::size_t end, std::uint8_t* marks) const
{
    if (first >= end)
        return;
    const auto endOf = [&](std::size_t entry) { return static_cast<std::size_t>(archive.Entries[entry].NameEnd); };
    // The range's own names: a match cannot run on into the next range.
    const std::string_view names = std::string_view(archive.Names).substr(0, endOf(end - 1));
    const double bytesPerName =
        std::max(1.0, static_cast<double>(archive.Names.size()) / static_cast<double>(archive.Entries.size()));
    std::size_t entry = first;
    std::size_t from = first == 0 ? 0 : endOf(first - 1);
    while (entry < end) {
        const std::size_t at = FindFolded(names, from, literal_);
        if (at == std::string_view::npos)
            break;
        entry = EntryHolding(archive, entry, at, bytesPerName);
        if (at + literal_.size() > endOf(entry)) {
            from = at + 1;  // it runs into the next name
            continue;
        }
        marks[entry] = literalIsWholePattern_ || Matches(archive.FileName(entry));
        from = endOf(entry);
        ++entry;
    }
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
    // A large block of names is searched in two halves at once, each ending
    // where a name ends; a small one is over before a thread could start.
    constexpr std::size_t kHalvedFrom = std::size_t{8} << 20;
    if (archive.Names.size() < kHalvedFrom || UsableCores() < 2) {
        MarkRange(archive, 0, count, marks.data());
        return marks;
    }
    const double bytesPerName = static_cast<double>(archive.Names.size()) / static_cast<double>(count);
    const std::size_t half = EntryHolding(archive, 0, archive.Names.size() / 2, bytesPerName) + 1;
    {
        const std::jthread second([&] { MarkRange(archive, half, count, marks.data()); });
        MarkRange(archive, 0, half, marks.data());
    }
    return marks;
}

}  // namespace morvek
