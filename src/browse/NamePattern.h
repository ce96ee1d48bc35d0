#pragma once
// The entry list's filter: a pattern looked for anywhere in an entry's whole
// name (folders included), ASCII letters matching either case, "*" standing
// for any run of bytes and "?" for any one byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xarc/XArc.h"

namespace morvek {

class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);

    // An empty pattern (or one of "*" alone) lets every name through.
    bool MatchesEverything() const { return pieces_.empty(); }
    bool Matches(std::string_view name) const;

    // One byte per catalogue entry: 1 where the entry's name matches. The
    // whole block of names is searched at once for the pattern's longest
    // plain part, so that names without it cost no call of their own.
    std::vector<std::uint8_t> MarkMatches(const TXArc& archive) const;

private:
    // Marks the entries `first` to `end` (past the last) that match.
    void MarkRange(const TXArc& archive, std::size_t first, std::size_t end, std::uint8_t* marks) const;
    // Where `piece` (with "?" for any byte) first occurs in `text` from
    // `from` on; npos when nowhere.
    static std::size_t FindPiece(std::string_view text, std::size_t from, std::string_view piece);

    std::vector<std::string> pieces_;  // the parts between the stars, in order
    std::string literal_;              // the longest part without "?"
    bool literalIsWholePattern_ = false;
};

// Whether `pattern` (the filter's syntax) covers all of `name`, as command
// lines name entries: ASCII letters match either case, "*" any run of bytes,
// "?" any one byte, and "\\" and "/" match each other.
bool MatchesWholeName(std::string_view pattern, std::string_view name);

// Whether a name given on a command line is a pattern rather than a name.
constexpr bool IsNamePattern(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace morvek
