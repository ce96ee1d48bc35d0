// The entry list's filter pattern and the folder tree read from entry names.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "_MyFunc/UsableCores.h"
#include "browse/EntryFilter.h"
#include "browse/FolderTree.h"
#include "browse/NamePattern.h"
#include "formats/xarc/XArc.h"

namespace morvek {
namespace {

TXArc ArchiveOf(const std::vector<std::pair<std::string, std::int32_t>>& entries)
{
    TXArc archive;
    for (const auto& [name, size] : entries)
        AppendEntry(archive, name, size, 0);
    return archive;
}

TEST(NamePatternTest, MatchesAnywhereInTheWholeNameWithWildcardsAndFoldedLetters)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"", "anything", true},
        {"*", "", true},
        {"moss", "textures\\stone\\MOSS.tm", true},
        {"STONE\\m", "textures\\stone\\moss.tm", true},  // folders are part of the name
        {"stone*.tm", "textures\\stone\\moss.tm", true},
        {"*.tm", "a.tmx", true},  // a substring, not the whole name
        {"m?ss", "textures\\stone\\moss.tm", true},
        {"m?ss", "mss", false},
        {"???", "ab", false},
        {"a*b*c", "xaxxbxxcx", true},
        {"a*b*c", "cba", false},
        {"@", "`", false},  // only letters fold: 0x40 and 0x60 differ
        {"[", "{", false},
        {"\xC9", "\xE9", false},  // bytes above ASCII compare as they are
        {"caf\xE9", "CAF\xE9.cir", true},
        {"tm", "t", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches) << c.pattern << " in " << c.name;
        const TXArc archive = ArchiveOf({{"zz", 1}, {c.name, 1}, {"zz", 1}});
        const std::vector<std::uint8_t> marks = NamePattern(c.pattern).MarkMatches(archive);
        ASSERT_EQ(marks.size(), 3u);
        EXPECT_EQ(marks[1] != 0, c.matches) << c.pattern << " in " << c.name << " (marked)";
    }
}

TEST(NamePatternTest, WholeNameMatchingCoversTheNameFromFirstToLastByte)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.tm", "textures\\stone.TM", true},
        {"*.tm", "a.tmx", false},  // the whole name, not a part of it
        {"stone", "textures\\stone", false},
        {"textures/*", "textures\\stone.tm", true},  // "/" and "\\" alike, both ways
        {"textures\\*", "textures/stone.tm", true},
        {"textures?stone.tm", "textures\\stone.tm", true},
        {"*\\*\\*", "a\\b", false},
        {"*", "", true},
        {"", "", true},
        {"?", "", false},
        {"a*b*c", "abxbxc", true},
        {"a*b*c", "abxbxcx", false},
        {"*aab", "aaaab", true},  // a star that must give back what it took
        {"@", "`", false},
        {"caf\xE9*", "CAF\xE9.cir", true},
        {"caf\xC9*", "caf\xE9.cir", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWholeName(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
    EXPECT_TRUE(IsNamePattern("a*"));
    EXPECT_TRUE(IsNamePattern("a?b"));
    EXPECT_FALSE(IsNamePattern("pics\\a.xmg"));
}

TEST(NamePatternTest, MarkingNeverMatchesAcrossTheJoinOfTwoNames)
{
    // The names lie back to back in one block: "ab" + "cd" holds "bc".
    const TXArc archive = ArchiveOf({{"ab", 1}, {"cd", 1}, {"", 0}, {"xbcx", 1}, {"BC", 1}});
    EXPECT_EQ(NamePattern("bc").MarkMatches(archive), (std::vector<std::uint8_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(NamePattern("b*c").MarkMatches(archive), (std::vector<std::uint8_t>{0, 0, 0, 1, 1}));
}

// A block of names large enough to be searched in two halves is searched
// whole on a process held to one processor, where two threads would only
// take turns, and marks the same entries.
TEST(NamePatternTest, OnOneProcessorALargeBlockIsSearchedWholeWithTheSameMarks)
{
    TXArc archive;
    for (int entry = 0; entry < 400'000; ++entry)
        AppendEntry(archive, "folder\\name number " + std::to_string(entry) + (entry % 7 == 0 ? "QzX" : "") + ".bin", 1,
                    0);
    ASSERT_GT(archive.Names.size(), std::size_t{8} << 20);
    const std::vector<std::uint8_t> everywhere = NamePattern("qzx").MarkMatches(archive);
    EXPECT_EQ(std::count(everywhere.begin(), everywhere.end(), 1), (400'000 + 6) / 7);

    std::vector<std::uint8_t> onOne;
    unsigned usable = 0;
    std::thread([&] {
        cpu_set_t allowed;
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        int first = 0;
        while (!CPU_ISSET(first, &allowed))
            ++first;
        CPU_ZERO(&allowed);
        CPU_SET(first, &allowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
        usable = UsableCores();
        onOne = NamePattern("qzx").MarkMatches(archive);
    }).join();
    EXPECT_EQ(usable, 1u);
    EXPECT_EQ(onOne, everywhere);
}

TEST(NamePatternTest, AnArchiveWithoutEntriesHasNothingToMark)
{
    for (const char* pattern : {"", "a", "a*b", "?"})
        EXPECT_TRUE(NamePattern(pattern).MarkMatches(TXArc()).empty()) << pattern;
}

TEST(NamePatternTest, MarkingAgreesWithMatchingOnManyNames)
{
    // Long enough for the sixteen-byte steps, with matches at every offset.
    TXArc archive;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        std::string name(static_cast<std::size_t>(i % 37), 'x');
        if (i % 3 == 0)
            name.insert(static_cast<std::size_t>(i % 11) % (name.size() + 1), i % 2 ? "NeEdLe" : "needle");
        if (i == 150)  // one name far longer than the rest throws the guess by length off
            name = std::string(5000, 'x') + "needle";
        names.push_back(name);
        AppendEntry(archive, name, 1, 0);
    }
    for (const char* pattern : {"needle", "e?dl", "x*needle", "needle*x", "n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}) {
        const std::vector<std::uint8_t> marks = NamePattern(pattern).MarkMatches(archive);
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(marks[i] != 0, NamePattern(pattern).Matches(names[i])) << pattern << " in " << names[i];
    }
}

TEST(NamePatternTest, ALargeBlockOfNamesSearchedInHalvesMarksAsOneSearchWould)
{
    // Over 8 MiB of names: searched in two halves at once. Matches lie
    // everywhere, the entries around the middle included.
    TXArc archive;
    std::vector<std::string> names;
    constexpr int kEntries = 420'000;
    for (int i = 0; i < kEntries; ++i) {
        std::string name = "folder\\entry" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x');
        if (i % 997 == 0 || std::abs(i - kEntries / 2) < 40)
            name.insert(name.size() / 2, i % 2 ? "NEEDLE" : "needle");
        names.push_back(name);
        AppendEntry(archive, name, 1, 0);
    }
    ASSERT_GT(archive.Names.size(), std::size_t{8} << 20);
    for (const char* pattern : {"needle", "ne*le", "x*needle"}) {
        const std::vector<std::uint8_t> marks = NamePattern(pattern).MarkMatches(archive);
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(marks[i] != 0, NamePattern(pattern).Matches(names[i])) << pattern << " in " << names[i];
    }
}

TEST(FolderTreeTest, FoldersCountAndSumTheirEntries)
{
    const TXArc archive = ArchiveOf({{"textures\\stone\\moss.tm", 10},
                                     {"readme.txt", 1},
                                     {"textures/stone/rock.tm", 20},    // "/" separates too
                                     {"Textures\\grass.tm", 5},         // another folder: names are kept as they are
                                     {"textures\\wood\\bark.xmg", -7},  // a damaged size counts as 0
                                     {"..\\evil.txt", 3},
                                     {"\\rooted.txt", 2}});
    const FolderTree tree = FolderTree::Build(archive);
    const FolderNode& root = tree.Folder(0);
    EXPECT_EQ(root.totalEntries, 7);
    EXPECT_EQ(root.directEntries, 1);
    EXPECT_EQ(root.totalBytes, 41);

    std::vector<std::string> shown;  // display order, with depth
    for (std::int32_t folder = 1; folder < static_cast<std::int32_t>(tree.Folders().size()); ++folder) {
        int depth = 0;
        for (std::int32_t up = tree.Folder(folder).parent; up != 0; up = tree.Folder(up).parent)
            ++depth;
        shown.push_back(std::string(static_cast<std::size_t>(depth), ' ') + std::string(tree.Name(archive, folder)));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"", "..", "Textures", "textures", " stone", " wood"}));

    const auto folderNamed = [&](std::string_view name) {
        for (std::int32_t folder = 0; folder < static_cast<std::int32_t>(tree.Folders().size()); ++folder)
            if (tree.Name(archive, folder) == name)
                return folder;
        return -1;
    };
    const std::int32_t textures = folderNamed("textures"), stone = folderNamed("stone");
    EXPECT_EQ(tree.Folder(textures).totalEntries, 3);
    EXPECT_EQ(tree.Folder(textures).directEntries, 0);
    EXPECT_EQ(tree.Folder(textures).totalBytes, 30);
    EXPECT_EQ(tree.Folder(stone).directEntries, 2);
    EXPECT_EQ(tree.Folder(stone).directBytes, 30);
    EXPECT_EQ(tree.FolderOf(0), stone);
    EXPECT_EQ(tree.FolderOf(2), stone);
    EXPECT_EQ(tree.FolderOf(1), 0);
    for (std::int32_t entry = 0; entry < archive.Count(); ++entry) {
        EXPECT_TRUE(tree.IsBelow(entry, 0));
        const bool inTextures = entry == 0 || entry == 2 || entry == 4;
        EXPECT_EQ(tree.IsBelow(entry, textures), inTextures) << entry;
        EXPECT_EQ(tree.IsBelow(entry, stone), entry == 0 || entry == 2) << entry;
    }
}

TEST(FolderTreeTest, AnArchiveWithoutFoldersHasTheRootAlone)
{
    const FolderTree empty = FolderTree::Build(TXArc{});
    ASSERT_EQ(empty.Folders().size(), 1u);
    EXPECT_EQ(empty.Folder(0).totalEntries, 0);
    const FolderTree flat = FolderTree::Build(ArchiveOf({{"a", 1}, {"b", 2}}));
    ASSERT_EQ(flat.Folders().size(), 1u);
    EXPECT_EQ(flat.Folder(0).directEntries, 2);
    EXPECT_EQ(flat.Folder(0).lastBelow, 0);
}

// The same tree as a plain walk over the names, on a catalogue big enough
// to be read in two halves: paths of the lengths where the spelling table
// changes how it compares (8 and 16 bytes), paths that differ only in the
// middle, and one folder spelled with "/" in one half and "\\" in the other.
TEST(FolderTreeTest, EveryEntryIsInTheFolderItsNameGivesInALargeCatalogue)
{
    std::mt19937 random(7);
    const std::vector<std::string> paths = {"a",
                                            "abcdefg",
                                            "abcdefgh",
                                            "abcdefghi",
                                            "abcdefghijklmnop",
                                            "abcdefghijklmnopq",
                                            "long\\path\\of\\folders\\one",
                                            "long\\path\\of\\FOLDERS\\one",  // the same head and tail
                                            "x\\y",
                                            "x/y",
                                            "x\\y\\z"};
    TXArc archive;
    std::map<std::string, std::pair<std::int32_t, std::int64_t>> expected;  // by unified path
    const std::int32_t count = 300'000;
    for (std::int32_t entry = 0; entry < count; ++entry) {
        std::string path = paths[random() % paths.size()];
        if (entry % 3 == 0)
            path += "\\n" + std::to_string(random() % 5000);  // many folders: the table grows
        if (path == "x/y" && entry < count / 2)
            path = "x\\y";
        const std::string name = path + "\\file" + std::to_string(entry);
        const std::int32_t size = static_cast<std::int32_t>(random() % 100) - 10;
        AppendEntry(archive, name, size, 0);
        std::string unified = path;
        std::replace(unified.begin(), unified.end(), '/', '\\');
        auto& [entries, bytes] = expected[unified];
        ++entries;
        bytes += std::max(0, size);
    }
    const FolderTree tree = FolderTree::Build(archive);
    std::map<std::string, std::pair<std::int32_t, std::int64_t>> found;
    for (std::int32_t entry = 0; entry < count; ++entry) {
        const std::string name(archive.FileName(static_cast<std::size_t>(entry)));
        std::string unified = name.substr(0, name.find_last_of("\\/"));
        std::replace(unified.begin(), unified.end(), '/', '\\');
        ASSERT_EQ(tree.Path(archive, tree.FolderOf(entry)), unified) << name;
    }
    for (std::int32_t folder = 1; folder < static_cast<std::int32_t>(tree.Folders().size()); ++folder)
        if (tree.Folder(folder).directEntries > 0)
            found[tree.Path(archive, folder)] = {tree.Folder(folder).directEntries, tree.Folder(folder).directBytes};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(tree.Folder(0).totalEntries, count);
}

// A tree that keeps nothing per entry finds each folder's entries from their
// names: the same entries as the tree that keeps each entry's folder, for
// every folder, below it and right in it, with the names that make folders
// tricky (empty folder names, both separators, a folder whose name starts
// another's, a file named like a folder, paths past the deepest folder).
TEST(FolderTreeTest, FoldersFoundFromNamesHoldTheEntriesOfTheKeptFolders)
{
    std::string deep;
    for (std::size_t level = 0; level < FolderTree::kDeepestFolder + 3; ++level)
        deep += "d\\";
    std::string deepOtherWay = deep;
    deepOtherWay[deepOtherWay.size() - 3] = '/';
    const TXArc archive = ArchiveOf({{"textures\\stone\\moss.tm", 1},
                                     {"readme.txt", 1},
                                     {"textures/stone/rock.tm", 1},
                                     {"textures\\stonewall\\x.tm", 1},
                                     {"textures\\stone", 1},
                                     {"Textures\\grass.tm", 1},
                                     {"\\rooted.txt", 1},
                                     {"a\\\\b\\c", 1},
                                     {"\\below\\an empty name.txt", 1},
                                     {"a\\", 1},
                                     {"a/b/", 1},
                                     {"a\\b\\c", 1},
                                     {deep + "file", 1},
                                     {deep + "x\\file", 1},
                                     {deepOtherWay + "file", 1},
                                     {deep.substr(0, 2 * (FolderTree::kDeepestFolder - 1)) + "file", 1}});
    const FolderTree kept = FolderTree::Build(archive);
    const FolderTree fromNames = FolderTree::Build(archive, FolderTree::EntryFolders::FromNames);
    ASSERT_EQ(fromNames.Folders().size(), kept.Folders().size());
    for (std::int32_t entry = 0; entry < archive.Count(); ++entry)
        EXPECT_EQ(fromNames.FolderOfEntry(archive, entry), kept.FolderOf(entry)) << archive.FileName(entry);
    for (std::int32_t folder = 0; folder < static_cast<std::int32_t>(kept.Folders().size()); ++folder)
        for (const bool directOnly : {false, true}) {
            std::vector<std::uint8_t> expected(static_cast<std::size_t>(archive.Count()), 1);
            std::vector<std::uint8_t> found = expected;
            kept.KeepOnlyEntriesIn(archive, folder, directOnly, expected);
            fromNames.KeepOnlyEntriesIn(archive, folder, directOnly, found);
            EXPECT_EQ(found, expected) << kept.Path(archive, folder) << (directOnly ? ", right in it" : "");
        }
}

// A hostile name of a hundred thousand folder levels: built without a
// frame per level, and in time linear in the name.
TEST(FolderTreeTest, AVeryDeepPathIsBuiltLevelByLevelDownToTheDeepestFolder)
{
    std::string name;
    for (int level = 0; level < 100'000; ++level)
        name += "d\\";
    const TXArc archive = ArchiveOf({{name + "file", 3}, {name.substr(0, 20) + "other", 4}});
    const FolderTree tree = FolderTree::Build(archive);
    ASSERT_EQ(tree.Folders().size(), FolderTree::kDeepestFolder + 1);
    const std::int32_t deepest = tree.FolderOf(0);
    EXPECT_EQ(tree.Folder(deepest).directEntries, 1);
    EXPECT_EQ(tree.Folder(1).totalEntries, 2);
    EXPECT_EQ(tree.Folder(1).totalBytes, 7);
    EXPECT_TRUE(tree.IsBelow(1, 1));
    EXPECT_EQ(tree.FolderWithPath(archive, name.substr(0, name.size() - 1)), deepest);
    EXPECT_EQ(tree.FolderWithPath(archive, "d/d/d\\d/d/d/d/d/d/d"), tree.FolderOf(1));
    EXPECT_EQ(tree.FolderWithPath(archive, "d\\e"), std::nullopt);
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

TEST(EntryFilterTest, PatternAndFolderNarrowTogether)
{
    TXArc archive;
    for (const char* name : {"a\\x.tm", "a\\b\\y.tm", "a\\b\\x.xmg", "x.tm", "c\\x.tm"})
        AppendEntry(archive, name, 1, 0);
    const FolderTree tree = FolderTree::Build(archive);
    std::int32_t a = -1, b = -1;
    for (std::int32_t folder = 0; folder < static_cast<std::int32_t>(tree.Folders().size()); ++folder) {
        if (tree.Name(archive, folder) == "a")
            a = folder;
        if (tree.Name(archive, folder) == "b")
            b = folder;
    }
    struct Case {
        std::string pattern;
        std::int32_t folder;
        bool directOnly;
        std::vector<std::uint8_t> shown;
    };
    const Case cases[] = {
        {"", 0, false, {}},
        {"X", 0, false, {1, 0, 1, 1, 1}},
        {"", a, false, {1, 1, 1, 0, 0}},
        {"", a, true, {1, 0, 0, 0, 0}},
        {"", 0, true, {0, 0, 0, 1, 0}},
        {".tm", b, false, {0, 1, 0, 0, 0}},
        {"zzz", a, false, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ((EntryFilter{c.pattern, c.folder, c.directOnly}.Shown(archive, tree)), c.shown)
            << c.pattern << " in " << c.folder << (c.directOnly ? " direct" : "");
}

}  // namespace
}  // namespace morvek
