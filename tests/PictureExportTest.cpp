// Picture entries written as picture files: where each picture goes, which
// pictures an entry gives under each choice, and the writer's naming,
// replacing and refusals below the destination.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "fixtures/RgbPicture.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/PictureExport.h"
#include "imaging/PictureReaders.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;

// The same three bytes are handed to TestCard and EncodeXmg throughout this file.
constexpr std::uint8_t kFill[3] = {0x40, 0x80, 0xC0};

// Backslashes become slashes and the extension is dropped. An Xmg entry ignores the image name. A
// Tm entry uses a plain image name in the entry's folder. Without a usable name, the entry's stem
// takes the number: "tex\\wood.tm" with "" and 2 gives "tex/wood2", and with ".." and 3 gives
// "tex/wood3".
TEST(PicturePathTest, PicturesAreNamedAfterTheEntryOrAfterASafeImageName)
{
    struct Case {
        EntryKind kind;
        const char* entry;
        const char* imageName;
        std::int32_t number;
        const char* path;
    };
    const Case cases[] = {
        {EntryKind::Xmg, "pics\\sky.xmg", "", 1, "pics/sky"},
        {EntryKind::Xmg, "sky.xmg", "ignored", 1, "sky"},
        {EntryKind::Tm, "tex\\wood.tm", "bark", 1, "tex/bark"},
        {EntryKind::Tm, "tex\\wood.tm", "", 2, "tex/wood2"},
        // Chunk names that could name a folder or climb out are not used.
        {EntryKind::Tm, "tex\\wood.tm", "..", 3, "tex/wood3"},
        {EntryKind::Tm, "tex\\wood.tm", "a/b", 1, "tex/wood1"},
        {EntryKind::Tm, "tex\\wood.tm", "a\\b", 1, "tex/wood1"},
        {EntryKind::Tm, "tex\\wood.tm", "C:bark", 1, "tex/wood1"},
        {EntryKind::Tm, "wood.tm", "bark", 1, "bark"},
    };
    for (const Case& c : cases) {
        EntryPicture picture;
        picture.imageName = c.imageName;
        // generic_string gives forward slashes on every platform, so the expected paths need no
        // per-platform form.
        EXPECT_EQ(PicturePath(c.kind, c.entry, picture, c.number).generic_string(), c.path)
            << c.entry << " / " << c.imageName;
    }
}

// The steps of one entry, as the export hands them over.
struct Steps {
    // One kind and one text are recorded for every step handed over.
    std::vector<ExportStep::Kind> kinds;
    // Stems and heights are recorded only for Picture steps, so their indexes count pictures, not
    // steps.
    std::vector<std::string> stems;
    std::vector<std::int32_t> heights;
    std::vector<std::string> texts;
    // Set for each Picture step in turn, so it holds the state of the last picture only.
    bool encodedAhead = false;
};

class ExportEntryTest : public ::testing::Test {
protected:
    // Builds the archive bytes from the fixture entries, writes them to path_ and reads them back
    // into archive_ for Export to use.
    void UseArchive(const std::vector<XArcFixtureEntry>& entries)
    {
        WriteFile(path_, BuildXArc(entries));
        Notices ignored;
        ASSERT_TRUE(ReadXArc(path_, archive_, ignored));
    }

    // Runs ExportEntry on one entry and gathers what each step carries; the callback always
    // returns true.
    Steps Export(std::int32_t index, const PictureExportSettings& settings)
    {
        Steps steps;
        ExportEntry(archive_, path_, index, settings, [&steps](ExportStep&& step) {
            steps.kinds.push_back(step.kind);
            steps.texts.push_back(step.text);
            if (step.kind == ExportStep::Kind::Picture) {
                steps.stems.push_back(step.stem.generic_string());
                // A picture counts as encoded ahead when it arrives as bytes with no bitmap; its
                // height is then recorded as 0.
                steps.encodedAhead = !step.bitmap && !step.bytes.empty();
                steps.heights.push_back(step.bitmap ? step.bitmap->Height() : 0);
            }
            return true;
        });
        return steps;
    }

    // A Tm file with a palette chunk and two images: "bark" at 16 x 8 and "leaf" at 4 x 4.
    static std::string Forest()
    {
        TmFileSpec tm;
        tm.chunks = {ColourCubePalette(), EncodeTmImage("bark", TestCard(16, 8, kFill)),
                     EncodeTmImage("leaf", TestCard(4, 4, kFill))};
        return BuildTm(tm);
    }

    TempDir dir_;
    // path_ is built from dir_, so dir_ must stay declared above it, because members are
    // initialised in declaration order.
    std::string path_ = dir_ / "a.xarc";
    TXArc archive_;
};

TEST_F(ExportEntryTest, TheChoicesDecideWhichPicturesATmGivesAndHowTall)
{
    UseArchive({{"tex\\forest.tm", Forest()}});
    struct Case {
        bool allImages;
        bool mipmaps;
        std::vector<std::string> stems;
        std::vector<std::int32_t> heights;
    };
    // With its mipmap levels stacked below it a picture is taller than the
    // image (-1: taller than without them).
    const Case cases[] = {
        {true, false, {"tex/bark", "tex/leaf"}, {8, 4}},
        {false, false, {"tex/bark"}, {8}},
        {false, true, {"tex/bark"}, {-1}},
        {true, true, {"tex/bark", "tex/leaf"}, {-1, -1}},
    };
    for (const Case& c : cases) {
        // Each case gives Converted as the first step and then one Picture step per stem.
        const Steps steps = Export(0, {.mipmaps = c.mipmaps, .allImages = c.allImages});
        EXPECT_EQ(steps.kinds.front(), ExportStep::Kind::Converted);
        EXPECT_EQ(steps.stems, c.stems) << c.allImages << c.mipmaps;
        ASSERT_EQ(steps.heights.size(), c.heights.size());
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            // A positive height must match exactly. For -1 the picture need only be taller than
            // its base image: 8 for bark at index 0, 4 for leaf.
            if (c.heights[i] > 0) {
                EXPECT_EQ(steps.heights[i], c.heights[i]);
            } else {
                EXPECT_GT(steps.heights[i], i == 0 ? 8 : 4) << "mipmap levels not drawn";
            }
        }
    }
}

// The first three names climb above the folder, start at the root, or name a drive. Each must give
// a single Failed step that quotes the entry's name, while the fourth name exports normally.
TEST_F(ExportEntryTest, ANameThatIsNoPathBelowTheFolderIsRefusedUnread)
{
    const std::string xmg = EncodeXmg(TestCard(8, 8, kFill), kFill);
    UseArchive({{"..\\up.xmg", xmg}, {"/abs.xmg", xmg}, {"C:\\drive.xmg", xmg}, {"ok.xmg", xmg}});
    for (std::int32_t index : {0, 1, 2}) {
        const Steps steps = Export(index, {});
        ASSERT_EQ(steps.kinds, std::vector<ExportStep::Kind>{ExportStep::Kind::Failed}) << index;
        EXPECT_EQ(steps.texts[0], "'" + std::string(archive_.FileName(static_cast<std::size_t>(index))) +
                                      "' is not usable as a path below the output folder, not converted");
    }
    // With encodeAhead the picture must come as bytes, not as a bitmap.
    const Steps fine = Export(3, {.encodeAhead = true});
    EXPECT_EQ(fine.stems, std::vector<std::string>{"ok"});
    EXPECT_TRUE(fine.encodedAhead);
}

// The writer works in one temporary tree: the destination "out" and a
// folder "outside" that no write may touch, checked after every test.
class PictureWriterTest : public ::testing::Test {
protected:
    // Plants a file outside the destination, so that TearDown can show it untouched.
    void SetUp() override
    {
        fs::create_directories(root_.Path() / "out");
        fs::create_directories(root_.Path() / "outside");
        WriteFile(root_ / "outside/victim.png", "precious");
    }

    void TearDown() override
    {
        // Both snapshots drop the out folder, so writes inside it are free, but anything else must
        // match the tree taken by Planted. Names starting ".morvek-" must not be left in out.
        EXPECT_EQ(WithoutFolder(SnapshotTree(root_.Path()), out_), WithoutFolder(before_, out_))
            << "something outside the destination changed";
        for (const auto& [path, what] : SnapshotTree(out_))
            EXPECT_EQ(fs::path(path).filename().string().rfind(".morvek-", 0), std::string::npos)
                << "temporary file left: " << path;
    }

    // Takes the tree as it is before the writes.
    void Planted() { before_ = SnapshotTree(root_.Path()); }

    // Defaults to Ask with an empty question, the case of nobody to ask.
    PictureWriter Writer(ReplacePolicy policy = ReplacePolicy::Ask, AskReplaceQuestion ask = {})
    {
        return PictureWriter(out_.string(), PictureFormat::Png, ReplaceRule(policy, std::move(ask)));
    }

    // Returns a producer of the picture's bytes that counts its calls through asked, so a test can
    // tell whether encoding happened at all.
    static std::function<std::string()> Bytes(const std::string& bytes, int* asked = nullptr)
    {
        return [bytes, asked] {
            if (asked)
                ++*asked;
            return bytes;
        };
    }

    TempDir root_;
    // Built from root_, which is declared above it and so is initialised first.
    fs::path out_ = root_.Path() / "out";
    TreeSnapshot before_;
};

// One writer remembers the paths it wrote. The second "a" becomes a~2, and "sub/a" is its own
// path. The third "a" becomes a~3, and "a~2" is already taken, so it becomes a~2~2.
TEST_F(PictureWriterTest, APathTakenInTheRunGetsTheNextFreeCopyNumber)
{
    Planted();
    PictureWriter writer = Writer();
    std::vector<std::string> written;
    for (const char* stem : {"a", "a", "sub/a", "a", "a~2"}) {
        const PictureWriteResult result = writer.Write(stem, Bytes(stem));
        EXPECT_EQ(result.outcome, PictureWriteOutcome::Written) << result.reason;
        written.push_back(fs::relative(result.path, out_).generic_string());
    }
    // "a~2" was taken by the run already, so its own copy follows.
    EXPECT_EQ(written, (std::vector<std::string>{"a.png", "a~2.png", "sub/a.png", "a~3.png", "a~2~2.png"}));
    // The copy holds the bytes of its own write, not those of an earlier one.
    EXPECT_EQ(ReadFile((out_ / "a~3.png").string()), "a");
}

TEST_F(PictureWriterTest, AnExistingPictureIsReplacedOnlyAsTheRuleSays)
{
    struct Case {
        ReplacePolicy policy;
        std::optional<ReplaceAnswer> answer;
        PictureWriteOutcome outcome;
        const char* after;
        int encoded;
    };
    const Case cases[] = {
        {ReplacePolicy::ReplaceAll, std::nullopt, PictureWriteOutcome::Written, "new", 1},
        {ReplacePolicy::SkipAll, std::nullopt, PictureWriteOutcome::Kept, "old", 0},
        {ReplacePolicy::Ask, ReplaceAnswer::Yes, PictureWriteOutcome::Written, "new", 1},
        {ReplacePolicy::Ask, ReplaceAnswer::No, PictureWriteOutcome::Kept, "old", 0},
        {ReplacePolicy::Ask, ReplaceAnswer::Quit, PictureWriteOutcome::Quit, "old", 0},
        // Nobody to ask: the file stays.
        {ReplacePolicy::Ask, std::nullopt, PictureWriteOutcome::Kept, "old", 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a p.png that holds "old" and takes a fresh snapshot.
        WriteFile((out_ / "p.png").string(), "old");
        Planted();
        std::vector<std::string> questions;
        AskReplaceQuestion ask;
        // Without an answer, the question stays empty.
        if (c.answer)
            ask = [&questions, answer = *c.answer](const std::string&, const std::string& question) {
                questions.push_back(question);
                return answer;
            };
        PictureWriter writer = Writer(c.policy, ask);
        int encoded = 0;
        const PictureWriteResult result = writer.Write("p", Bytes("new", &encoded));
        EXPECT_EQ(result.outcome, c.outcome) << static_cast<int>(c.policy);
        EXPECT_EQ(ReadFile((out_ / "p.png").string()), c.after);
        // Counts calls to the byte producer; any outcome other than Written must leave it at 0.
        EXPECT_EQ(encoded, c.encoded) << "encoded without being written";
        EXPECT_EQ(questions.size(), c.answer ? 1u : 0u);
        if (!questions.empty()) {
            // The question must name the full path of the file in the way.
            EXPECT_NE(questions[0].find((out_ / "p.png").string()), std::string::npos) << questions[0];
        }
    }
}

TEST_F(PictureWriterTest, NothingIsReachedThroughALinkBelowTheDestination)
{
    // Three traps below out: a folder link to "outside", a file link to the planted file, and a
    // real folder named like a picture.
    fs::create_directory_symlink(root_.Path() / "outside", out_ / "pics");
    fs::create_symlink(root_.Path() / "outside" / "victim.png", out_ / "victim.png");
    fs::create_directory(out_ / "folder.png");
    Planted();
    // ReplaceAll permits every replacement, so only the traps themselves can stop a write.
    PictureWriter writer = Writer(ReplacePolicy::ReplaceAll);

    // Writing through the linked folder is refused, and the reason names the link and the target
    // path.
    PictureWriteResult result = writer.Write("pics/victim", Bytes("evil"));
    EXPECT_EQ(result.outcome, PictureWriteOutcome::Failed);
    EXPECT_EQ(result.reason, "'" + (out_ / "pics").string() + "' is a symbolic link or not a folder, not written: '" +
                                 (out_ / "pics/victim.png").string() + "'");

    // A folder standing where folder.png would go is not removed.
    result = writer.Write("folder", Bytes("evil"));
    EXPECT_EQ(result.outcome, PictureWriteOutcome::Failed);
    EXPECT_EQ(result.reason,
              "something other than a file is in the way, not written: '" + (out_ / "folder.png").string() + "'");

    // A link in the picture's place is replaced by the picture, never followed.
    result = writer.Write("victim", Bytes("picture"));
    EXPECT_EQ(result.outcome, PictureWriteOutcome::Written) << result.reason;
    EXPECT_FALSE(fs::is_symlink(out_ / "victim.png"));
    EXPECT_EQ(ReadFile((out_ / "victim.png").string()), "picture");
    // The file behind the replaced link still holds its planted bytes.
    EXPECT_EQ(ReadFile((root_.Path() / "outside" / "victim.png").string()), "precious");
}

}  // namespace
}  // namespace morvek
