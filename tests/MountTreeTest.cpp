/*
 * Tests a mount tree built from loaded archive catalogues, and the folder walk that finds, loads
 * and summarises archives. Each tree test writes archive bytes into the fixture's temporary
 * folder, loads the catalogue with SourceAt and builds the tree with TreeOf. It then walks the
 * tree by name with NodeAt and checks listings, node facts and file bytes the way a filesystem
 * client would see them. Bytes are read through Open and then repeated Read calls at growing
 * offsets, so entries cross chunk boundaries. The walk tests check that unreadable folders and
 * archives show up as fields of the returned values.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "browse/ArchiveFolder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/DecodeEntry.h"
#include "mount/MountTree.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
using namespace morvek::mount;
namespace fs = std::filesystem;

std::unique_ptr<MountTree> TreeOf(const std::vector<MountSource>& sources, MountSettings settings = {})
{
    // Build takes its vector by value, so the caller's list is copied and can be reused. A failed
    // build records a test failure with its reason and yields null.
    std::vector<MountSource> copies = sources;
    Result<std::unique_ptr<MountTree>> tree = MountTree::Build(std::move(copies), std::move(settings));
    EXPECT_TRUE(tree) << tree.Reason();
    return tree ? std::move(*tree) : nullptr;
}

MountSource SourceAt(const std::string& path, std::string placeBelow = "")
{
    // The catalogue is loaded from the same path the tree later reads bytes from, and the load is
    // assumed to succeed. With the default empty place, the archive's contents appear directly
    // under the root in the tests below.
    return {std::move(placeBelow), path, *LoadCatalogue(path).catalogue};
}

std::vector<std::string> NamesIn(MountTree& tree, NodeId folder)
{
    // The listing result is dereferenced without a check, so the node must be a folder. Names keep
    // the tree's own listing order, which the tests compare exactly.
    std::vector<std::string> names;
    for (const ListedNode& listed : *tree.List(folder))
        names.emplace_back(listed.name);
    return names;
}

// The node at a "/"-separated path from the top, 0 when there is none.
NodeId NodeAt(MountTree& tree, const std::string& path)
{
    // Iterating a std::filesystem::path yields one component at a time, so "a/b/c.txt" takes three
    // Lookup steps from the root. The first missing component ends the walk at once.
    NodeId node = kRootNode;
    for (const auto& part : fs::path(path)) {
        const std::optional<NodeId> found = tree.Lookup(node, part.string());
        if (!found)
            return 0;
        node = *found;
    }
    return node;
}

// Uses the byte count collected so far as the next offset and stops at the first Read returning
// zero or a negative error, so an error gives a short result here rather than a failure. With the
// default chunk of 3, "hello c" is read at offsets 0, 3 and 6, getting 3, 3 and 1 bytes, and then
// 0 at offset 7.
std::string ReadAll(MountTree& tree, NodeId node, std::size_t chunk = 3)
{
    MountTree::OpenFile held;
    EXPECT_EQ(tree.Open(node, held), 0);
    std::string bytes;
    std::vector<char> buffer(chunk);
    for (std::int64_t got; (got = tree.Read(node, held, bytes.size(), chunk, buffer.data())) > 0;)
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    return bytes;
}

class MountTreeTest : public ::testing::Test {
protected:
    std::string Archive(const std::vector<XArcFixtureEntry>& entries, const std::string& name = "t.xarc")
    {
        // Writes under the fixture's temporary folder and returns the full path; the same name a
        // second time overwrites the earlier archive.
        WriteFile(dir_ / name, BuildXArc(entries));
        return dir_ / name;
    }
    RecordingEvents events_;
    TempDir dir_;
};

TEST_F(MountTreeTest, FoldersComeFromBothSeparatorsWithExactSizesAndBytes)
{
    // Entry names split into folders at both backslash and slash, so "a\\b\\c.txt" and "a/d.txt"
    // share the folder a; the empty top.bin is still a file.
    auto tree = TreeOf({SourceAt(Archive({{"a\\b\\c.txt", "hello c"}, {"a/d.txt", "dd"}, {"top.bin", ""}}))});
    EXPECT_EQ(NamesIn(*tree, kRootNode), (std::vector<std::string>{"a", "top.bin"}));
    EXPECT_EQ(NamesIn(*tree, NodeAt(*tree, "a")), (std::vector<std::string>{"b", "d.txt"}));
    const NodeId c = NodeAt(*tree, "a/b/c.txt");
    NodeFacts facts;
    ASSERT_EQ(tree->Facts(c, facts), 0);
    EXPECT_EQ(facts.kind, NodeKind::File);
    EXPECT_EQ(facts.size, 7);
    struct stat archive {};
    ASSERT_EQ(::stat((dir_ / "t.xarc").c_str(), &archive), 0);
    // A file's modification time is the archive file's own, down to the nanosecond.
    EXPECT_EQ(facts.modified.tv_sec, archive.st_mtim.tv_sec);
    EXPECT_EQ(facts.modified.tv_nsec, archive.st_mtim.tv_nsec);
    EXPECT_EQ(ReadAll(*tree, c), "hello c");
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "a/d.txt"), 64), "dd");
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "top.bin")), "");
    ASSERT_EQ(tree->Facts(NodeAt(*tree, "a/b"), facts), 0);
    EXPECT_EQ(facts.kind, NodeKind::Folder);
    // A file has no listing, and an id that was never handed out answers ENOENT.
    EXPECT_FALSE(tree->List(c));
    EXPECT_EQ(tree->Facts(123456, facts), ENOENT);
}

TEST_F(MountTreeTest, NamesExtractionRefusesAreEscapedAtTheTopAndNeverFolders)
{
    // Each unsafe name becomes a single file at the top, not a path. Its separators and control
    // bytes are percent-escaped, a literal percent is escaped as %25, an empty name becomes a lone
    // "%", and "." and ".." have their dots escaped.
    const struct {
        std::string entry;
        std::string shown;
    } kCases[] = {
        {"..\\evil", "..%5Cevil"},
        {"a/../../b", "a%2F..%2F..%2Fb"},
        {"\\abs", "%5Cabs"},
        {"/etc/passwd", "%2Fetc%2Fpasswd"},
        {"C:\\x", "C:%5Cx"},
        {"x\x01y\x7f", "x%01y%7F"},
        {"", "%"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"a\\\\b", "a%5C%5Cb"},
        {"d\\.\\e", "d%5C.%5Ce"},
        {"100%\\..\\x", "100%25%5C..%5Cx"},
        {"t\\x\ny", "t%5Cx%0Ay"},
    };
    std::vector<XArcFixtureEntry> entries{{"safe\\kept.txt", "k"}};
    for (const auto& c : kCases)
        entries.push_back({c.entry, "bytes of " + c.entry});
    // The safe entry still forms the folder safe, while "a/../../b" is not split at all and is
    // shown as "a%2F..%2F..%2Fb".
    auto tree = TreeOf({SourceAt(Archive(entries))});
    std::vector<std::string> expected{"safe"};
    for (const auto& c : kCases)
        expected.push_back(c.shown);
    EXPECT_EQ(NamesIn(*tree, kRootNode), expected);
    // Reading by the shown name gives back the original entry's bytes, so each escaped name still
    // maps to its own entry.
    for (const auto& c : kCases)
        EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, c.shown)), "bytes of " + c.entry) << c.shown;
    EXPECT_EQ(NamesIn(*tree, NodeAt(*tree, "safe")), std::vector<std::string>{"kept.txt"});
}

TEST_F(MountTreeTest, NamesAlreadyTakenGetTheFirstFreeNumber)
{
    auto tree = TreeOf({SourceAt(Archive({{"x", "1"},
                                          {"x", "2"},
                                          {"x~2", "3"},
                                          {"x", "4"},
                                          {"a", "file"},
                                          {"a\\b", "in folder"},
                                          {"A", "other case"}}))});
    // The expected listing shows that clashing names get the lowest free ~N only after the
    // unclashing names are placed. The second x therefore skips the explicit x~2 and becomes x~3,
    // the fourth becomes x~4, and both list after A. The folder a keeps its name, the file a
    // becomes a~2, and A is kept apart from a.
    EXPECT_EQ(NamesIn(*tree, kRootNode), (std::vector<std::string>{"a", "x", "x~2", "A", "x~3", "x~4", "a~2"}));
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "x~3")), "2");
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "x~4")), "4");
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "a~2")), "file");
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "a/b")), "in folder");
}

TEST_F(MountTreeTest, ReadsFailWithEioOnceTheArchiveIsNotTheFileMounted)
{
    const std::vector<XArcFixtureEntry> entries{{"e.bin", "entry bytes"}};
    const struct {
        const char* change;
        std::function<void(const std::string&)> make;
    } kChanges[] = {
        {"removed", [](const std::string& path) { fs::remove(path); }},
        {"replaced",
         [&](const std::string& path) {
             WriteFile(path + ".new", BuildXArc(entries));
             fs::rename(path + ".new", path);
         }},
        {"grown", [](const std::string& path) { WriteFile(path, ReadFile(path) + "x"); }},
        {"touched",
         [](const std::string& path) {
             // Only the modification time moves, by 5 seconds, and that alone is enough for reads
             // to be refused.
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
         }},
    };
    for (const auto& change : kChanges) {
        // Each change gets a fresh archive and tree, since the change spoils the previous archive.
        const std::string path = Archive(entries);
        auto tree = TreeOf({SourceAt(path)});
        const NodeId node = NodeAt(*tree, "e.bin");
        ASSERT_EQ(ReadAll(*tree, node), "entry bytes");
        change.make(path);
        char buffer[16];
        // Read with no held file still checks the archive. A replacement carrying identical bytes
        // counts as a different file too, while Facts keeps answering from the catalogue with the
        // original 11 bytes.
        EXPECT_EQ(tree->Read(node, nullptr, 0, sizeof buffer, buffer), -EIO) << change.change;
        NodeFacts facts;
        EXPECT_EQ(tree->Facts(node, facts), 0);
        EXPECT_EQ(facts.size, 11);
    }
}

TEST_F(MountTreeTest, EntriesWhoseBytesAreNotInTheArchiveKeepTheirSizeAndFailWithEio)
{
    const std::string path = dir_ / "cut.xarc";
    // Two records share the data "okpartial": ok claims 2 bytes and has them, while cut claims 50
    // but only 7 follow.
    WriteFile(path, XArcHeader(0, 2, 12 + 11 + 12) + XArcRecord("ok", 2, 0) + XArcRecord("cut", 50, 0) + "okpartial");
    auto tree = TreeOf({SourceAt(path)});
    NodeFacts facts;
    ASSERT_EQ(tree->Facts(NodeAt(*tree, "cut"), facts), 0);
    EXPECT_EQ(facts.size, 50);
    char buffer[64];
    EXPECT_EQ(tree->Read(NodeAt(*tree, "cut"), nullptr, 0, sizeof buffer, buffer), -EIO);
    // A read that starts at the declared end returns 0 rather than -EIO, even though the entry's
    // bytes are missing.
    EXPECT_EQ(tree->Read(NodeAt(*tree, "cut"), nullptr, 50, sizeof buffer, buffer), 0);
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "ok")), "ok");
}

TEST_F(MountTreeTest, AMountOfSeveralArchivesShowsOneFolderPerArchiveAtItsPlace)
{
    const std::string one = Archive({{"in\\one.txt", "1"}}, "one.xarc");
    const std::string two = Archive({{"two.txt", "22"}}, "two.xarc");
    // The same archive is mounted twice at different places. Each place becomes a folder path
    // whose last part holds the archive's contents and keeps its given case, such as x.XARC, and
    // the shared prefix sub is merged.
    auto tree = TreeOf({SourceAt(two, "sub/deep/two.xarc"), SourceAt(one, "one.xarc"), SourceAt(one, "sub/x.XARC")});
    EXPECT_EQ(NamesIn(*tree, kRootNode), (std::vector<std::string>{"one.xarc", "sub"}));
    EXPECT_EQ(NamesIn(*tree, NodeAt(*tree, "sub")), (std::vector<std::string>{"deep", "x.XARC"}));
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "sub/deep/two.xarc/two.txt")), "22");
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "one.xarc/in/one.txt")), "1");
    EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, "sub/x.XARC/in/one.txt")), "1");
    NodeFacts facts;
    // An intermediate folder made only by a place reports as a Folder.
    ASSERT_EQ(tree->Facts(NodeAt(*tree, "sub/deep"), facts), 0);
    EXPECT_EQ(facts.kind, NodeKind::Folder);
}

constexpr std::uint8_t kFill[3] = {0, 64, 128};

// Pictures "encoded" as their size and raw pixels, counted.
struct RawEncoder {
    // The counter is held through a shared pointer, so any copy of the encoder, including one kept
    // by the settings, counts into the same total.
    std::shared_ptr<std::atomic<int>> encodes = std::make_shared<std::atomic<int>>(0);
    std::string operator()(const Bitmap& picture) const
    {
        ++*encodes;
        return std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) + ":" +
               std::string(reinterpret_cast<const char*>(picture.Bytes()), picture.RowBytes() * picture.Height());
    }
};

std::string RawOf(const std::string& entryBytes, EntryKind kind, std::int32_t image)
{
    // Decodes the entry directly for the image number used in the wall-N names and encodes it with
    // a fresh encoder. This gives the bytes a mounted picture must match without touching the
    // test's counter.
    DecodeRequest request;
    request.choice.imageNumber = image;
    return RawEncoder()(*DecodeEntry(kind, AsBytes(entryBytes), request).picture.bitmap);
}

TEST_F(MountTreeTest, PicturesBesideXmgAndTmEntriesAreDrawnAsRenderDrawsThem)
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("stone", TestCard(16, 8, kFill)),
                 EncodeTmImage("moss", TestCard(8, 4, kFill))};
    TmFileSpec wrongIdentifier;
    wrongIdentifier.identifier = std::string(4, '\0');
    XmgHeaderFields noWidth;
    noWidth.height = 4;
    const std::string card = EncodeXmg(TestCard(10, 6, kFill), kFill);
    const std::string wall = BuildTm(tm);
    RawEncoder encoder;
    MountSettings settings;
    settings.pictures = encoder;
    settings.pictureCacheBytes = 1;  // each picture pushes the one before out
    auto tree = TreeOf({SourceAt(Archive({{"pics\\card.xmg", card},
                                          {"pics\\wall.TM", wall},
                                          {"pics\\zero.xmg", XmgHeader(noWidth)},
                                          {"pics\\bad.tm", BuildTm(wrongIdentifier)},
                                          {"pics\\note.txt", "n"}}))},
                       settings);
    // Pictures list after the entries, one .png per image, with -1 and -2 when the TM file holds
    // two images. Both .TM and .tm are recognised, bad.tm and note.txt get no picture, and
    // zero.xmg still gets zero.png.
    EXPECT_EQ(NamesIn(*tree, NodeAt(*tree, "pics")),
              (std::vector<std::string>{"card.xmg", "wall.TM", "zero.xmg", "bad.tm", "note.txt", "card.png",
                                        "wall-1.png", "wall-2.png", "zero.png"}));
    EXPECT_EQ(*encoder.encodes, 0);  // listing encodes nothing

    const struct {
        const char* name;
        std::string expected;
    } kPictures[] = {
        {"pics/card.png", RawOf(card, EntryKind::Xmg, 1)},
        {"pics/wall-1.png", RawOf(wall, EntryKind::Tm, 1)},
        {"pics/wall-2.png", RawOf(wall, EntryKind::Tm, 2)},
    };
    // Facts must report the encoded size, so asking for it encodes each picture once, three
    // encodes in all.
    for (const auto& picture : kPictures) {
        NodeFacts facts;
        ASSERT_EQ(tree->Facts(NodeAt(*tree, picture.name), facts), 0);
        EXPECT_EQ(facts.size, static_cast<std::int64_t>(picture.expected.size())) << picture.name;
    }
    EXPECT_EQ(*encoder.encodes, 3);
    // After the Facts loop the cache holds wall-2. Reading card, then wall-1, then wall-2 misses
    // each time because each read evicts the one before, adding three more encodes.
    for (const auto& picture : kPictures)
        EXPECT_EQ(ReadAll(*tree, NodeAt(*tree, picture.name), 100), picture.expected) << picture.name;
    EXPECT_EQ(*encoder.encodes, 6);  // the cache keeps only the last

    NodeFacts facts;
    // Unlike entries, whose facts come from the catalogue, a picture that fails to decode answers
    // EIO to both Facts and Open.
    EXPECT_EQ(tree->Facts(NodeAt(*tree, "pics/zero.png"), facts), EIO);
    MountTree::OpenFile held;
    EXPECT_EQ(tree->Open(NodeAt(*tree, "pics/zero.png"), held), EIO);
}

// --- the folder walk ------------------------------------------------------------

std::vector<std::string> RelativePaths(const ArchiveFolderScan& scan)
{
    std::vector<std::string> paths;
    for (const FoundArchive& archive : scan.archives)
        paths.push_back(archive.relativePath);
    return paths;
}

TEST(ArchiveFolderTest, FindsArchivesInNestedFoldersWithTheExtensionInAnyCase)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "game/sub/deeper");
    fs::create_directories(dir.Path() / "game/folder.xarc");
    // Only files named with .xarc in any case and something before it count. The folder
    // folder.xarc is walked into rather than reported, and the bare .xarc, xarc and e.xarc.bak are
    // skipped.
    for (const char* name : {"game/a.xarc", "game/sub/B.XARC", "game/sub/deeper/c.XArc", "game/folder.xarc/d.xarc",
                             "game/notes.txt", "game/xarc", "game/.xarc", "game/e.xarc.bak"})
        WriteFile(dir / name, "");
    const ArchiveFolderScan scan = FindArchives(dir / "game");
    EXPECT_EQ(RelativePaths(scan),
              (std::vector<std::string>{"a.xarc", "folder.xarc/d.xarc", "sub/B.XARC", "sub/deeper/c.XArc"}));
    // relativePath uses "/" and is relative to the walked folder, while path keeps the full
    // location.
    EXPECT_EQ(scan.archives[2].path, dir / "game/sub/B.XARC");
    EXPECT_TRUE(scan.problems.empty());
}

TEST(ArchiveFolderTest, SymbolicLinksAreNeverFollowedSoTheWalkStaysInsideAndEnds)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "game/sub");
    fs::create_directories(dir.Path() / "outside");
    WriteFile(dir / "outside/secret.xarc", "");
    WriteFile(dir / "game/sub/real.xarc", "");
    // A link to an outside folder, loops to the parent and to itself, a link to an archive file
    // and a dangling link are all skipped, and none of them counts as a problem.
    fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "game/out");
    fs::create_directory_symlink("..", dir.Path() / "game/sub/loop");
    fs::create_directory_symlink(".", dir.Path() / "game/self");
    fs::create_symlink(dir.Path() / "outside/secret.xarc", dir.Path() / "game/link.xarc");
    fs::create_symlink(dir.Path() / "nowhere.xarc", dir.Path() / "game/dangling.xarc");
    const ArchiveFolderScan scan = FindArchives(dir / "game");
    EXPECT_EQ(RelativePaths(scan), std::vector<std::string>{"sub/real.xarc"});
    EXPECT_TRUE(scan.problems.empty());
}

TEST(ArchiveFolderTest, WhatCannotBeReadIsReportedAsValues)
{
    TempDir dir;
    // A missing top folder yields exactly one problem.
    EXPECT_EQ(FindArchives(dir / "missing").problems.size(), 1u);
    fs::create_directories(dir.Path() / "game");
    WriteFile(dir / "game/good.xarc", BuildXArc({{"x", "1"}}));
    WriteFile(dir / "game/vanished.xarc", "");
    std::vector<FoundArchive> found = FindArchives(dir / "game").archives;
    // The archive is removed between the walk and the load, so the loss shows up only per archive
    // in the load results, which keep the found order.
    fs::remove(dir / "game/vanished.xarc");
    const std::vector<LoadedArchive> loaded = LoadArchives(found, 2);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0].catalogue);
    EXPECT_EQ(loaded[0].catalogue->Count(), 1);
    EXPECT_FALSE(loaded[1].catalogue);
    // rfind at position 0 tests the problem text as a prefix that starts with the quoted full
    // path.
    EXPECT_EQ(loaded[1].problem.rfind("Cannot open file \"" + dir / "game/vanished.xarc" + "\"", 0), 0u)
        << loaded[1].problem;
}

}  // namespace
TEST(ArchiveFolderTest, SummariesCountEntriesAndBytesAndKeepWhatReadingTold)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "game");
    WriteFile(dir / "game/a.xarc", BuildXArc({{"x", "12"}, {"y", "345"}}));
    WriteFile(dir / "game/damaged.xarc", XArcHeader(0, 10, 132));
    WriteFile(dir / "game/vanished.xarc", "");
    const std::vector<FoundArchive> found = FindArchives(dir / "game").archives;
    fs::remove(dir / "game/vanished.xarc");
    std::atomic<std::size_t> read = 0;
    // The archives come back in the found order. a.xarc has 2 entries holding 2 + 3 = 5 bytes.
    // damaged.xarc is readable but has 0 entries and carries notices, and vanished.xarc is
    // unreadable with a problem. The shared counter ends at 3, one for each archive tried,
    // including the failures.
    const std::vector<ArchiveSummary> summaries = SummariseArchives(found, 2, &read);
    EXPECT_EQ(read, 3u);
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0].where.relativePath, "a.xarc");
    EXPECT_TRUE(summaries[0].readable);
    EXPECT_EQ(summaries[0].entries, 2);
    EXPECT_EQ(summaries[0].bytes, 5);
    EXPECT_TRUE(summaries[0].notices.Empty());
    EXPECT_TRUE(summaries[1].readable);
    EXPECT_EQ(summaries[1].entries, 0);
    EXPECT_FALSE(summaries[1].notices.Empty()) << "the damaged catalogue is told";
    EXPECT_FALSE(summaries[2].readable);
    EXPECT_FALSE(summaries[2].problem.empty());
}

}  // namespace morvek
