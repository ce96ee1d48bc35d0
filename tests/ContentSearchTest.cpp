// Finding a text inside entries: the forms of the text, folded letters,
// pieces read a block at a time, and archives that change under the search.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "browse/ContentSearch.h"
#include "fixtures/XArcBuilder.h"
#include "formats/xarc/XArc.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

// Every place found in `bytes`, given as pieces of at most `pieceBytes`
// (each repeating the overlap the scan asks for), as a search reads them.
std::vector<std::uint64_t> PlacesIn(const ContentQuery& query, const std::string& bytes, std::size_t pieceBytes)
{
    // The pattern is built once, and the scan keeps its state from piece to piece. Every piece
    // after the first starts with bytes the previous piece already held, and a place in those
    // bytes must still be reported once.
    const ContentPattern pattern(query);
    ContentPattern::Scan scan(pattern);
    std::vector<std::uint64_t> places;
    const auto found = [&](std::uint64_t place) {
        places.push_back(place);
        return true;
    };
    std::size_t start = 0;
    for (;;) {
        // For empty bytes this gives one empty piece at 0, marked last, so the scan still gets its
        // final call.
        const std::size_t size = std::min(pieceBytes, bytes.size() - start);
        const bool last = start + size == bytes.size();
        scan.Piece(std::string_view(bytes).substr(start, size), start, last, found);
        if (last)
            return places;
        // Steps back by the overlap so that a place cut by a piece's end is seen whole in the next
        // piece. The min keeps each step at least one byte long. With pieces of 6 and an Overlap()
        // of 5, start moves 1 byte at a time. Were Overlap() 6 or more, size - 1 would cap it and
        // the loop would still end.
        start += size - std::min(size - 1, scan.Overlap());
    }
}

// Case-folded search; utf16 keeps its default.
ContentQuery FoldedQuery(const std::string& text)
{
    ContentQuery query;
    query.text = text;
    query.matchCase = false;
    return query;
}

TEST(ContentPatternTest, FindsEachFormOfTheTextInOrderWithoutOverlaps)
{
    // The length is given because a C string would end at the first zero byte. These are the ten
    // UTF-16LE bytes of "Stone".
    const std::string utf16Stone("S\0t\0o\0n\0e\0", 10);
    constexpr bool kFold = false, kExact = true, kUtf16 = true;
    struct Case {
        const char* what;
        std::string text;
        bool matchCase;
        bool utf16;
        std::string bytes;
        std::vector<std::uint64_t> places;
    };
    // U+4173, whose UTF-16LE bytes are those of "sA".
    const std::string unitOfLetterBytes = "\xe4\x85\xb3";
    // Places are the byte offsets where each match starts. With no overlaps, "aa" in "aaaaa" takes
    // 0 and 2 and skips 1 and 3. In the UTF-16-beside-UTF-8 case, the UTF-16LE copy at 0 and the
    // UTF-8 copy at 10 come back sorted.
    const std::vector<Case> cases = {
        {"exact case only", "Stone", kExact, false, "stone Stone STONE", {6}},
        {"folded ASCII letters", "Stone", kFold, false, "stone Stone STONE", {0, 6, 12}},
        {"non-letters never fold", "a[1", kFold, false, "A{1 a[1 A[1", {4, 8}},
        {"no overlapping places", "aa", kExact, false, "aaaaa", {0, 2}},
        {"UTF-8 bytes beyond ASCII stay exact", "caf\xc3\xa9", kFold, false, "CAF\xc3\xa9 caf\xc3\x89", {0}},
        {"UTF-16LE only when asked", "Stone", kExact, false, "x" + utf16Stone, {}},
        {"UTF-16LE beside UTF-8, in order", "Stone", kExact, kUtf16, utf16Stone + "Stone", {0, 10}},
        {"UTF-16LE folded", "stone", kFold, kUtf16, "x" + utf16Stone, {1}},
        {"only units of ASCII letters fold", unitOfLetterBytes, kFold, kUtf16, "\x73\x61\x53\x41\x73\x41", {4}},
        {"a unit's high byte is part of it", "s", kExact, kUtf16, std::string("s\x01", 2), {0}},
        {"UTF-16 of a letter beyond ASCII", "\xc3\xa9", kExact, kUtf16, std::string("\xe9\x00", 2), {0}},
        {"empty text finds nothing", "", kExact, false, "abc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentQuery query;
        query.text = c.text;
        query.matchCase = c.matchCase;
        query.utf16 = c.utf16;
        // A piece larger than the bytes means a single call marked last, so these cases test the
        // pattern apart from any piece edges.
        EXPECT_EQ(PlacesIn(query, c.bytes, c.bytes.size() + 1), c.places);
    }
}

TEST(ContentPatternTest, PlacesAcrossPiecesAreFoundOnceWhereverThePiecesEnd)
{
    // Odd offsets get capitals, so the folded query must match both spellings. The write at 64
    // overwrites bytes 64 to 68 of the one at 63, leaving "Nneedle" and one place fewer than there
    // are writes. The one at 294 ends on the very last byte.
    std::string bytes(300, '.');
    for (std::size_t at : {0u, 7u, 63u, 64u, 127u, 200u, 294u})
        bytes.replace(at, 6, at % 2 ? "NEEDLE" : "needle");
    const std::vector<std::uint64_t> whole = PlacesIn(FoldedQuery("needle"), bytes, bytes.size());
    ASSERT_EQ(whole.size(), 6u);  // 63 and 64 overlap: the second is not a place of its own
    // Piece sizes run from exactly the text's length, where a piece holds at most one place, up to
    // one byte short of the whole.
    for (std::size_t piece : {6u, 7u, 11u, 64u, 65u, 299u})
        EXPECT_EQ(PlacesIn(FoldedQuery("needle"), bytes, piece), whole) << "pieces of " << piece;
}

// Each test gets its own folder, with the archive path inside it.
class SearchEntriesTest : public ::testing::Test {
protected:
    // Matches of `text` in the archive at `path_`, as (entry, offset).
    Result<std::vector<std::pair<std::size_t, std::uint64_t>>> Search(const std::string& text, bool firstPerEntry)
    {
        // Search reads a fresh catalogue. SearchLoaded takes one read earlier, so a test can
        // change the file in between.
        LoadedCatalogue loaded = LoadCatalogue(path_);
        if (!loaded.catalogue)
            return Result<std::vector<std::pair<std::size_t, std::uint64_t>>>::Failure(loaded.catalogue.Reason());
        return SearchLoaded(*loaded.catalogue, text, firstPerEntry);
    }

    Result<std::vector<std::pair<std::size_t, std::uint64_t>>> SearchLoaded(const TXArc& catalogue,
                                                                            const std::string& text, bool firstPerEntry)
    {
        std::vector<std::pair<std::size_t, std::uint64_t>> found;
        // All entries, from 0 to the last, are searched in one call. The callback keeps each match
        // as its entry and its offset within that entry.
        const Result<void> searched = SearchEntries(
            path_, catalogue, EntryStarts(catalogue), 0, catalogue.Entries.size(),
            ContentPattern(ContentQuery{text, true, false}), firstPerEntry, [&](const ContentMatch& match) {
                found.emplace_back(match.entry, match.offset);
                return true;
            });
        if (searched.Failed())
            return Result<std::vector<std::pair<std::size_t, std::uint64_t>>>::Failure(searched.Reason());
        return found;
    }

    TempDir dir_;
    // Needs dir_ declared above it, since members are set up in declaration order.
    std::string path_ = dir_ / "game.xarc";
};

TEST_F(SearchEntriesTest, FindsPlacesInsideEachEntryButNeverAcrossTwo)
{
    // A place at the end of one entry and the start of the next is no
    // match; a big entry is read in several blocks, a place across two.
    constexpr std::size_t kAcrossBlocks = (256 << 10) - 2;
    std::string big(600 << 10, 'x');
    big.replace(kAcrossBlocks, 4, "gold");
    big.replace(big.size() - 4, 4, "gold");
    // a.txt ends with "go" and b.txt starts with "ld", so entry 1 has its only match at offset 3.
    // Entries are indexed from 0 for a.txt to 3 for c.txt.
    WriteFile(path_, BuildXArc({{"a.txt", "go"}, {"b.txt", "ld gold"}, {"big.bin", big}, {"c.txt", "gold gold"}}));
    const auto all = Search("gold", false);
    ASSERT_TRUE(all) << all.Reason();
    const std::vector<std::pair<std::size_t, std::uint64_t>> expected = {
        {1, 3}, {2, kAcrossBlocks}, {2, big.size() - 4}, {3, 0}, {3, 5}};
    EXPECT_EQ(*all, expected);
    // With firstPerEntry, only the earliest match of each entry is kept.
    const auto firsts = Search("gold", true);
    ASSERT_TRUE(firsts);
    const std::vector<std::pair<std::size_t, std::uint64_t>> firstOfEach = {{1, 3}, {2, kAcrossBlocks}, {3, 0}};
    EXPECT_EQ(*firsts, firstOfEach);
}

TEST_F(SearchEntriesTest, AnArchiveChangedOrCutAfterItsCatalogueWasReadIsAProblem)
{
    WriteFile(path_, BuildXArc({{"a.txt", "gold"}, {"b.txt", "more gold"}}));
    LoadedCatalogue loaded = LoadCatalogue(path_);
    ASSERT_TRUE(loaded.catalogue);
    // The file is cut to 30 bytes after the catalogue was read, so it no longer matches what that
    // catalogue describes.
    ASSERT_EQ(truncate(path_.c_str(), 30), 0);
    const auto cut = SearchLoaded(*loaded.catalogue, "gold", false);
    ASSERT_FALSE(cut);
    EXPECT_NE(cut.Reason().find("changed"), std::string::npos) << cut.Reason();

    // A catalogue claiming more bytes than the file holds, read as it is.
    std::string claimsMore = XArcHeader(0, 1, 12 + 14) + XArcRecord("a.txt", 100, 0) + "gold";
    WriteFile(path_, claimsMore);
    const auto shortFile = Search("gold", false);
    ASSERT_FALSE(shortFile);
    EXPECT_NE(shortFile.Reason().find("ends inside entry 0"), std::string::npos) << shortFile.Reason();

    // With the file gone, the catalogue read earlier has nothing left to match.
    std::remove(path_.c_str());
    EXPECT_FALSE(SearchLoaded(*loaded.catalogue, "gold", false)) << "the file is gone";
}

}  // namespace
}  // namespace morvek
