// Changing archives and importing pictures into their entries.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "_MyFunc/SafeFiles.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/ImportPicture.h"
#include "formats/tm/TmEncode.h"
#include "formats/tm/TmPicture.h"
#include "formats/xarc/ArchiveEditor.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/PictureReaders.h"
#include "imaging/PictureWriters.h"
#include "support/InChild.h"
#include "support/RecordingEvents.h"
#include "support/Succeeded.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;
namespace fs = std::filesystem;

// Fill colour given to the test cards, and set as the .xmg header fill where the encoder tests
// need it to match.
const std::uint8_t kFill[3] = {10, 200, 30};

// One catalogue record as the tests compare it; the defaulted == lets a whole listing be checked
// with one EXPECT_EQ.
struct ListedEntry {
    std::string name;
    std::int32_t size;
    std::int32_t unknown;
    bool operator==(const ListedEntry&) const = default;
};

// Reads the catalogue at path and returns its records in order; when the catalogue cannot be
// loaded the loop's guard gives an empty list instead.
std::vector<ListedEntry> Listed(const std::string& path)
{
    const Result<TXArc> archive = LoadCatalogue(path).catalogue;
    std::vector<ListedEntry> listed;
    for (std::size_t i = 0; archive && i < archive->Entries.size(); ++i)
        listed.push_back({std::string(archive->FileName(i)), archive->Entries[i].Size, archive->Entries[i].Unknown});
    return listed;
}

// Slices an entry's data straight from the file using the record's Start and Size, so it shows
// what was written, not what an editor plans. The catalogue must load and index must be in range.
std::string Data(const std::string& path, std::int32_t index)
{
    const Result<TXArc> archive = LoadCatalogue(path).catalogue;
    const TXArcFileHeader& entry = archive->Entries[static_cast<std::size_t>(index)];
    return ReadFile(path).substr(static_cast<std::size_t>(entry.Start), static_cast<std::size_t>(entry.Size));
}

// Sizes are compared first so the byte comparison never reads past the smaller bitmap.
bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bytes(), a.Bytes() + a.ByteCount(), b.Bytes());
}

// Peak signal-to-noise ratio over every byte, in decibels; b must hold at least a's byte count. A
// mean squared error of 65.025 gives 10 * log10(65025 / 65.025) = 30 dB; identical bitmaps give
// infinity.
double Psnr(const Bitmap& a, const Bitmap& b)
{
    double squares = 0;
    for (std::size_t i = 0; i < a.ByteCount(); ++i) {
        const double d = double(a.Bytes()[i]) - double(b.Bytes()[i]);
        squares += d * d;
    }
    const double mse = squares / static_cast<double>(a.ByteCount());
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(archive_, BuildXArc({{"a.txt", "alpha"}, {"dir\\b.bin", "bravo!"}, {"c.txt", "charlie"}}));
        WriteFile(dir_ / "new.dat", "new bytes");
    }
    // Opens the fixture archive for editing and reports a failure with its reason.
    ArchiveEditor Open()
    {
        Result<ArchiveEditor> editor = ArchiveEditor::Open(archive_, {}, PresentAfterCall{});
        EXPECT_TRUE(editor) << editor.Reason();
        return std::move(*editor);
    }
    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
    RecordingEvents events_;
};

TEST_F(EditTest, AddRenameRemoveAndReplaceGiveTheExpectedCatalogueAndData)
{
    ArchiveEditor editor = Open();
    EXPECT_FALSE(editor.HasChanges());
    // The trailing 77 sets the added record's unknown; AddBytes below passes none, and that entry
    // lists with 0.
    EXPECT_TRUE(Succeeded(editor.AddFile("sub/new.dat", dir_ / "new.dat", 77)));
    EXPECT_TRUE(Succeeded(editor.AddBytes("made.bin", "xyz")));
    // Find matches "dir/b.bin" against the stored dir\b.bin, and the new name is stored with
    // backslashes.
    EXPECT_TRUE(Succeeded(editor.Rename(*editor.Find("dir/b.bin"), "moved/b.bin")));
    // Index 0 is a.txt. Indices keep naming the entries as opened until the write, so the 2 on the
    // next line is still c.txt, not the entry that slid into its place.
    EXPECT_TRUE(Succeeded(editor.Remove(0)));
    EXPECT_TRUE(Succeeded(editor.ReplaceWithBytes(2, "CHARLIE, longer")));
    EXPECT_TRUE(editor.HasChanges());
    ASSERT_TRUE(Succeeded(editor.WriteTo(archive_)));

    // Surviving opened entries keep their order and unknowns, sizes follow the new data (15 for
    // c.txt), and added entries come last in the order added.
    EXPECT_EQ(Listed(archive_),
              (std::vector<ListedEntry>{
                  {"moved\\b.bin", 6, 10}, {"c.txt", 15, 20}, {"sub\\new.dat", 9, 77}, {"made.bin", 3, 0}}));
    EXPECT_EQ(Data(archive_, 0), "bravo!");
    EXPECT_EQ(Data(archive_, 1), "CHARLIE, longer");
    EXPECT_EQ(Data(archive_, 2), "new bytes");
    EXPECT_EQ(Data(archive_, 3), "xyz");
    EXPECT_TRUE(events_.events.empty());
}

// A plan, entry by entry, as it would be written: for comparing plans
// before and after steps are taken back and made again.
std::vector<std::string> PlanOf(const ArchiveEditor& editor)
{
    std::vector<std::string> plan;
    for (std::size_t i = 0; i < editor.Entries().size(); ++i) {
        const ArchiveEditor::PlannedEntry& entry = editor.Entries()[i];
        // An added entry taken back is not in the plan: nothing lists or writes it.
        if (entry.removed && i >= editor.Catalogue().Entries.size())
            continue;
        if (entry.removed) {
            plan.push_back(entry.name + " removed");
            continue;
        }
        // EntryBytes gives a replaced entry's new data, and where bytes cannot be had the reason
        // stands in, so plans still compare.
        const Result<std::string> bytes = editor.EntryBytes(static_cast<std::int32_t>(i));
        plan.push_back(entry.name + (entry.renamed ? " renamed " : " ") + (bytes ? *bytes : bytes.Reason()));
    }
    return plan;
}

// what names the case; labels are the step labels the steps must leave in DoneSteps, in the order
// made.
struct UndoCase {
    const char* what;
    std::vector<std::string> labels;
    // Each step's changes, made through the editor.
    std::function<void(ArchiveEditor&, const std::string& folder)> steps;
};

// Every kind of change, alone and mixed, is taken back whole step by step
// and made again exactly: the plan after each undo is the plan before that
// step, and the archive written after redoing all is the one planned.
TEST_F(EditTest, EveryKindOfChangeAndAnyMixIsTakenBackAndMadeAgainStepByStep)
{
    // Wraps one change in BeginStep and EndStep so it is kept as a single labelled step. An ASSERT
    // failing inside change returns from change only, so EndStep still runs.
    const auto step = [](ArchiveEditor& editor, const std::string& label, const std::function<void()>& change) {
        editor.BeginStep(label);
        change();
        editor.EndStep();
    };
    const std::vector<UndoCase> cases = {
        {"add",
         {"addition"},
         [&](ArchiveEditor& e, const std::string& folder) {
             // folder is the test folder, where SetUp wrote new.dat.
             step(e, "addition", [&] { ASSERT_TRUE(Succeeded(e.AddFile("new.dat", folder + "/new.dat"))); });
         }},
        {"replace with a file and with bytes",
         {"replace", "import"},
         [&](ArchiveEditor& e, const std::string& folder) {
             // Two replacements of one entry in two steps: undoing the second must give back the
             // file's bytes, and undoing the first the opened bytes.
             step(e, "replace", [&] { ASSERT_TRUE(Succeeded(e.ReplaceWithFile(0, folder + "/new.dat"))); });
             step(e, "import", [&] { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(0, "imported"))); });
         }},
        {"rename twice",
         {"rename", "rename again"},
         [&](ArchiveEditor& e, const std::string&) {
             step(e, "rename", [&] { ASSERT_TRUE(Succeeded(e.Rename(1, "x/b.bin"))); });
             step(e, "rename again", [&] { ASSERT_TRUE(Succeeded(e.Rename(1, "y.bin"))); });
         }},
        {"delete several at once",
         {"delete"},
         [&](ArchiveEditor& e, const std::string&) {
             // Both removals sit in one step, so one undo brings both back; index 2 is still c.txt
             // after index 0 goes.
             step(e, "delete", [&] {
                 ASSERT_TRUE(Succeeded(e.Remove(0)));
                 ASSERT_TRUE(Succeeded(e.Remove(2)));
             });
         }},
        {"a mix, an added entry changed in later steps",
         {"add", "rename added", "replace added", "delete first"},
         [&](ArchiveEditor& e, const std::string&) {
             // The added entry takes index 3, after the three opened entries, and the next two
             // steps change it by that index.
             step(e, "add", [&] { ASSERT_TRUE(Succeeded(e.AddBytes("made.bin", "xyz"))); });
             step(e, "rename added", [&] { ASSERT_TRUE(Succeeded(e.Rename(3, "made2.bin"))); });
             step(e, "replace added", [&] { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(3, "longer bytes"))); });
             step(e, "delete first", [&] { ASSERT_TRUE(Succeeded(e.Remove(0))); });
         }},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveEditor editor = Open();
        // plans.front() holds the plan of the untouched archive.
        std::vector<std::vector<std::string>> plans{PlanOf(editor)};
        // The same steps in an editor that never takes them back.
        ArchiveEditor stepwise = Open();
        c.steps(stepwise, dir_.Path().string());
        // Only changes made between BeginStep and EndStep become steps, one label each, in the
        // order made.
        ASSERT_EQ(stepwise.DoneSteps(), c.labels);
        c.steps(editor, dir_.Path().string());
        // One undo per label: a step comes back whole in one call, however many changes it holds.
        for (std::size_t i = 0; i < c.labels.size(); ++i)
            ASSERT_TRUE(editor.Undo());
        EXPECT_EQ(PlanOf(editor), plans.front()) << "all taken back";
        EXPECT_FALSE(editor.HasChanges());
        // UndoneSteps lists labels in the order they were made, not the order they were taken
        // back.
        EXPECT_EQ(editor.UndoneSteps(), c.labels);
        // With nothing left to take back, Undo reports false.
        EXPECT_FALSE(editor.Undo());
        for (std::size_t i = 0; i < c.labels.size(); ++i)
            ASSERT_TRUE(editor.Redo());
        EXPECT_FALSE(editor.Redo());
        EXPECT_EQ(PlanOf(editor), PlanOf(stepwise)) << "all made again";
        // Undoing the last step in both editors checks that a redone step can be taken back like
        // one never undone.
        ASSERT_TRUE(editor.Undo());
        ASSERT_TRUE(stepwise.Undo());
        EXPECT_EQ(PlanOf(editor), PlanOf(stepwise)) << "the last step alone";

        ASSERT_TRUE(editor.Redo());
        const std::string redone = dir_ / "redone.xarc";
        const std::string direct = dir_ / "direct.xarc";
        // stepwise must have a step to redo before it writes; with none, the Problem fails the
        // assertion.
        ASSERT_TRUE(Succeeded(stepwise.Redo() ? stepwise.WriteTo(direct) : Problem("no redo")));
        ASSERT_TRUE(Succeeded(editor.WriteTo(redone)));
        // The two written archives must match byte for byte, so redoing rebuilds the plan exactly,
        // positions included.
        EXPECT_EQ(ReadFile(redone), ReadFile(direct));
    }
}

TEST_F(EditTest, ANewStepDropsWhatWasTakenBackAndRefusedOrEmptyStepsAreNotKept)
{
    ArchiveEditor editor = Open();
    editor.BeginStep("rename");
    ASSERT_TRUE(Succeeded(editor.Rename(0, "z.txt")));
    editor.EndStep();
    // The undone rename now waits in UndoneSteps.
    ASSERT_TRUE(editor.Undo());
    // A step whose only change is refused is dropped at EndStep, and since it changed nothing the
    // undone rename stays ready to be redone.
    editor.BeginStep("refused");
    EXPECT_FALSE(Succeeded(editor.Rename(0, "c.txt")));  // the name is taken
    editor.EndStep();
    EXPECT_EQ(editor.UndoneSteps(), std::vector<std::string>{"rename"}) << "a step that changed nothing";
    // A step that does change something clears what was taken back.
    editor.BeginStep("delete");
    ASSERT_TRUE(Succeeded(editor.Remove(2)));
    editor.EndStep();
    EXPECT_EQ(editor.DoneSteps(), std::vector<std::string>{"delete"});
    EXPECT_TRUE(editor.UndoneSteps().empty()) << "what was taken back cannot be made again after another change";

    ASSERT_TRUE(Succeeded(editor.Rename(1, "outside.bin")));  // outside any step
    // A change made with no step open takes effect but adds no label.
    EXPECT_EQ(editor.DoneSteps(), std::vector<std::string>{"delete"});
}

// What an archive holds, by name: its order aside.
std::map<std::string, std::pair<std::string, std::int32_t>> Holdings(const std::string& path)
{
    std::map<std::string, std::pair<std::string, std::int32_t>> held;
    const std::vector<ListedEntry> listed = Listed(path);
    for (std::size_t i = 0; i < listed.size(); ++i)
        held[listed[i].name] = {Data(path, static_cast<std::int32_t>(i)), listed[i].unknown};
    return held;
}

// After a save the steps stay: taking them all back and saving again gives
// the archive as it was opened (entries brought back come last), making
// them again gives the archive as saved, and the bytes a step brings back
// come from the archive the save replaced.
TEST_F(EditTest, StepsMadeBeforeASaveAreTakenBackAndMadeAgainAfterIt)
{
    const auto step = [](ArchiveEditor& editor, const std::string& label, const std::function<void()>& change) {
        editor.BeginStep(label);
        change();
        editor.EndStep();
    };
    // takenBackBeforeTheSave is how many of the steps are undone before saving; they must survive
    // the save as steps still to be redone.
    struct Case {
        const char* what;
        std::function<void(ArchiveEditor&)> steps;
        std::size_t takenBackBeforeTheSave = 0;
    };
    const std::string folder = dir_.Path().string();
    const std::vector<Case> cases = {
        {"add",
         [&](ArchiveEditor& e) {
             step(e, "add", [&] { ASSERT_TRUE(Succeeded(e.AddFile("new.dat", folder + "/new.dat"))); });
         }},
        {"replace",
         [&](ArchiveEditor& e) {
             step(e, "replace", [&] { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(0, "ALPHA, longer"))); });
         }},
        {"rename",
         [&](ArchiveEditor& e) { step(e, "rename", [&] { ASSERT_TRUE(Succeeded(e.Rename(1, "x\\b.bin"))); }); }},
        {"delete",
         [&](ArchiveEditor& e) {
             step(e, "delete", [&] {
                 ASSERT_TRUE(Succeeded(e.Remove(0)));
                 ASSERT_TRUE(Succeeded(e.Remove(1)));
             });
         }},
        {"a mix on one entry and others",
         [&](ArchiveEditor& e) {
             step(e, "add", [&] { ASSERT_TRUE(Succeeded(e.AddBytes("made.bin", "xyz"))); });
             // Index 2 is c.txt, renamed, replaced and deleted in three steps; the added entry,
             // index 3, is deleted last.
             step(e, "rename", [&] { ASSERT_TRUE(Succeeded(e.Rename(2, "c2.txt"))); });
             step(e, "replace", [&] { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(2, "CHARLIE"))); });
             step(e, "delete", [&] { ASSERT_TRUE(Succeeded(e.Remove(2))); });
             step(e, "delete added", [&] { ASSERT_TRUE(Succeeded(e.Remove(3))); });
         }},
        {"steps taken back before the save are made again after it",
         [&](ArchiveEditor& e) {
             // Only this replace is saved: the two steps after it are undone first and wait to be
             // redone after the save.
             step(e, "replace", [&] { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(1, "B"))); });
             step(e, "delete", [&] { ASSERT_TRUE(Succeeded(e.Remove(0))); });
             step(e, "add", [&] { ASSERT_TRUE(Succeeded(e.AddBytes("made.bin", "xyz"))); });
         },
         2},
    };
    // Each case starts again from these bytes, since SaveAndCarryOn overwrites archive_.
    const std::string opened = ReadFile(archive_);
    const auto openedHoldings = Holdings(archive_);
    const std::string asOpened = dir_ / "as-opened.xarc";
    const std::string asSaved = dir_ / "as-saved.xarc";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(archive_, opened);
        ArchiveEditor editor = Open();
        c.steps(editor);
        for (std::size_t i = 0; i < c.takenBackBeforeTheSave; ++i)
            ASSERT_TRUE(editor.Undo());
        // Counts and labels taken before the save, which must leave them as they are.
        const std::size_t done = editor.DoneSteps().size();
        const std::size_t undone = editor.UndoneSteps().size();
        const std::vector<std::string> labels = editor.DoneSteps();
        // SaveAndCarryOn writes over the archive's own path and keeps the editor open on the
        // result with its steps.
        const Result<ArchiveEditor::AfterSave> saved = editor.SaveAndCarryOn(archive_);
        ASSERT_TRUE(saved) << saved.Reason();
        ASSERT_EQ(*saved, ArchiveEditor::AfterSave::CarriedOn);
        const std::string savedBytes = ReadFile(archive_);
        EXPECT_FALSE(editor.HasChanges()) << "the plan is the archive saved";
        EXPECT_EQ(editor.DoneSteps(), labels);
        ASSERT_EQ(editor.UndoneSteps().size(), undone);
        // PlanOf lists removed opened entries too; equal sizes show the plan now starts from the
        // saved catalogue, with nothing left marked removed.
        EXPECT_EQ(PlanOf(editor).size(), Listed(archive_).size());

        // Undoing the saved steps reaches back past the save; the bytes an undo brings back must
        // come from the archive the save replaced.
        for (std::size_t i = 0; i < done; ++i)
            ASSERT_TRUE(editor.Undo());
        // Once saved, undoing any step is a change against the saved archive.
        EXPECT_EQ(editor.HasChanges(), done > 0);
        ASSERT_TRUE(Succeeded(editor.WriteTo(asOpened)));
        // Compared by name, since brought-back entries come last.
        EXPECT_EQ(Holdings(asOpened), openedHoldings) << "all taken back, the archive holds what it did";
        for (std::size_t i = 0; i < done; ++i)
            ASSERT_TRUE(editor.Redo());
        EXPECT_FALSE(editor.HasChanges());
        ASSERT_TRUE(Succeeded(editor.WriteTo(asSaved)));
        // Redoing exactly the saved steps must give the saved archive byte for byte.
        EXPECT_EQ(ReadFile(asSaved), savedBytes) << "made again, the archive is the one saved";
        // The steps undone before the save are redone last, and after them nothing is left to
        // redo.
        for (std::size_t i = 0; i < undone; ++i)
            ASSERT_TRUE(editor.Redo());
        EXPECT_FALSE(editor.Redo());
    }
}

// A second save carries the steps on again; a deleted entry brought back
// after two saves still has its bytes, from the first archive.
TEST_F(EditTest, StepsCarryOnAcrossSeveralSavesAndASaveUnderAnotherName)
{
    ArchiveEditor editor = Open();
    editor.BeginStep("delete");
    // Index 1 is dir\b.bin, deleted before the first save.
    ASSERT_TRUE(Succeeded(editor.Remove(1)));
    editor.EndStep();
    ASSERT_TRUE(editor.SaveAndCarryOn(archive_));
    editor.BeginStep("rename");
    ASSERT_TRUE(Succeeded(editor.Rename(0, "first.txt")));
    editor.EndStep();
    const std::string copy = dir_ / "copy.xarc";
    // Saving under another name moves the editor to that file: ArchivePath and later saves refer
    // to copy.
    ASSERT_TRUE(editor.SaveAndCarryOn(copy));
    EXPECT_EQ(editor.ArchivePath(), copy);
    // After the first save the catalogue is a.txt and c.txt, so index 0 is a.txt; c.txt keeps its
    // unknown of 20.
    EXPECT_EQ(Listed(copy), (std::vector<ListedEntry>{{"first.txt", 5, 0}, {"c.txt", 7, 20}}));

    // The two undos take back the rename and the delete; there is no third step.
    ASSERT_TRUE(editor.Undo());
    ASSERT_TRUE(editor.Undo());
    EXPECT_FALSE(editor.Undo());
    fs::remove(archive_);  // the first archive is open still
    ASSERT_TRUE(editor.SaveAndCarryOn(copy));
    // The brought-back entry comes last and keeps its unknown of 10.
    EXPECT_EQ(Listed(copy), (std::vector<ListedEntry>{{"a.txt", 5, 0}, {"c.txt", 7, 20}, {"dir\\b.bin", 6, 10}}));
    // bravo! is the deleted entry's data from the very first archive, read after two saves and
    // after that file's name was removed.
    EXPECT_EQ(Data(copy, 2), "bravo!");
    // Both steps, taken back, still wait to be redone across this save.
    EXPECT_EQ(editor.UndoneSteps(), (std::vector<std::string>{"delete", "rename"}));
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(Succeeded(editor.WriteTo(copy)));
    EXPECT_EQ(Listed(copy), (std::vector<ListedEntry>{{"first.txt", 5, 0}, {"c.txt", 7, 20}}));
}

// Where the planted fault flips a byte of the new archive.
std::int64_t gFlipAt = -1;

// Given the new archive's descriptor through the test hook, reads the byte at gFlipAt and writes
// it back with bit 0x20 flipped, so the file differs from what was written. pread and pwrite leave
// the descriptor's offset alone; a failing ASSERT returns from this function only.
void FlipAByte(int fd)
{
    char byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, gFlipAt), 1);
    byte = static_cast<char>(byte ^ 0x20);
    ASSERT_EQ(::pwrite(fd, &byte, 1, gFlipAt), 1);
}

// A byte changed on its way to the disk is found when the new archive is
// read back: the save fails naming what differs, and the old archive stays
// as it was, with nothing left beside it.
TEST_F(EditTest, ASavedArchiveThatDoesNotReadBackAsWrittenKeepsTheOldOne)
{
    // Each case makes one change, picks an offset in the new archive, and gives the text the
    // failure must name.
    struct Case {
        const char* what;
        std::function<void(ArchiveEditor&)> change;
        std::int64_t flipAt;  // in the new archive
        const char* named;
    };
    // The catalogue of a.txt, dir\b.bin and c.txt takes 12 + 3 * 8 + 6 + 10 + 6 bytes.
    const std::int64_t data = 12 + 3 * 8 + 6 + 10 + 6;
    // Offsets start at data, where entry data begins: data + 7 is dir\b.bin's third byte after
    // a.txt's 5; a name 5 letters longer moves everything by 5, so data + 17 is c.txt's second
    // byte; the new.dat record, 8 bytes plus its name plus one as each record here, moves data by
    // 16, so data + 35 is new.dat's second byte; 13 falls inside the first record.
    const std::vector<Case> cases = {
        {"new bytes written in place",
         [](ArchiveEditor& e) { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(1, "BRAVO!"))); }, data + 5 + 2,
         "\"dir\\b.bin\""},
        {"entries moved by a longer name", [](ArchiveEditor& e) { ASSERT_TRUE(Succeeded(e.Rename(0, "longer.txt"))); },
         data + 5 + 5 + 6 + 1, "\"c.txt\""},
        {"an added file", [&](ArchiveEditor& e) { ASSERT_TRUE(Succeeded(e.AddFile("new.dat", dir_ / "new.dat"))); },
         data + 14 + 18 + 3, "\"new.dat\""},
        {"the catalogue", [](ArchiveEditor& e) { ASSERT_TRUE(Succeeded(e.Remove(2))); }, 13, "catalogue"},
    };
    const std::string original = ReadFile(archive_);
    const TreeSnapshot before = SnapshotTree(dir_.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveEditor editor = Open();
        c.change(editor);
        gFlipAt = c.flipAt;
        // The hook is static, so it is set just around this write and cleared before any assertion
        // could end the test with it still set.
        ArchiveEditor::plantFaultForTests = FlipAByte;
        const Result<void> saved = editor.WriteTo(archive_);
        ArchiveEditor::plantFaultForTests = nullptr;
        // The save must fail, naming what differed and saying the old archive was kept, and the
        // folder must hold nothing new.
        ASSERT_TRUE(saved.Failed());
        EXPECT_NE(saved.Reason().find(c.named), std::string::npos) << saved.Reason();
        EXPECT_NE(saved.Reason().find("kept as it was"), std::string::npos) << saved.Reason();
        EXPECT_EQ(ReadFile(archive_), original);
        EXPECT_EQ(SnapshotTree(dir_.Path()), before) << "no temporary file is left";

        // The same editor saves without the fault, so the failed save left its plan intact; the
        // file is then reset for the next case.
        ASSERT_TRUE(Succeeded(editor.WriteTo(archive_))) << "without the fault the same save succeeds";
        WriteFile(archive_, original);
    }
}

TEST_F(EditTest, AnArchiveWrittenInPlaceKeepsItsPermissions)
{
    // Owner read and write only; a write in place must leave exactly these permissions.
    fs::permissions(archive_, fs::perms::owner_read | fs::perms::owner_write);
    ArchiveEditor editor = Open();
    EXPECT_TRUE(Succeeded(editor.Remove(0)));
    ASSERT_TRUE(Succeeded(editor.WriteTo(archive_)));
    EXPECT_EQ(fs::status(archive_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Listed(archive_).size(), 2u);
}

TEST_F(EditTest, TheArchiveHeaderUnknownIsKeptAndAnUnchangedArchiveComesOutIdentical)
{
    std::string bytes = BuildXArc({{"a", "1"}, {"b", "22"}});
    // Sets the first header byte by hand; an archive opened and written with no change must come
    // out identical, that byte included.
    bytes[0] = 0x5A;
    WriteFile(archive_, bytes);
    ASSERT_TRUE(Succeeded(Open().WriteTo(dir_ / "copy.xarc")));
    EXPECT_EQ(ReadFile(dir_ / "copy.xarc"), bytes);
}

TEST_F(EditTest, NamesExtractionWouldRefuseAndTakenNamesAreRefusedAndChangeNothing)
{
    ArchiveEditor editor = Open();
    // Names that climb out, start at a root or drive, are empty, hold an empty or dot part or a
    // control character, and two names already taken, one written with a slash. Each is refused
    // both as a new entry and as c.txt's new name.
    for (const std::string& name :
         std::vector<std::string>{"..\\up", "a/../../x", "\\root", "c:drive", "", "two\\\\seps", "dot\\.\\x", "ctl\x01",
                                  "a.txt", "dir/b.bin"}) {
        SCOPED_TRACE(name);
        const Result<void> added = editor.AddBytes(name, "x");
        EXPECT_TRUE(added.Failed());
        EXPECT_TRUE(editor.Rename(2, name).Failed()) << "rename to " << name;
    }
    EXPECT_EQ(editor.AddBytes("a.txt", "x").Reason(), "The archive already holds an entry named \"a.txt\"");
    EXPECT_EQ(editor.AddBytes("..\\up", "x").Reason(),
              "\"..\\up\" cannot be an entry name: extraction would refuse it");
    // None of the refusals changed the plan.
    EXPECT_FALSE(editor.HasChanges());
    // Renaming an entry to its own name is allowed, not refused as taken.
    EXPECT_TRUE(Succeeded(editor.Rename(2, "c.txt")));  // its own name
    EXPECT_TRUE(Succeeded(editor.Remove(1)));
    // A removed entry's index counts as no entry at all.
    EXPECT_EQ(editor.Remove(1).Reason(), "There is no entry 1");
    // Removing dir\b.bin frees its name for an added entry.
    EXPECT_TRUE(Succeeded(editor.AddBytes("dir\\b.bin", "again")));  // the removed entry's name is free
}

TEST_F(EditTest, AWriteStoppedByTheFileSizeLimitLeavesTheOriginalAndNoTemporaryFile)
{
    // A 1 MiB entry makes the rewritten archive larger than the 256 KiB limit set below.
    WriteFile(archive_, BuildXArc({{"big.bin", std::string(1 << 20, 'b')}, {"small", "s"}}));
    const TreeSnapshot before = SnapshotTree(dir_.Path());
    // InChild runs the body in a child process and gives back its exit status, so the limit set
    // there never reaches the test runner. Status 2 means setup failed; 1 means the write failed
    // for another reason or succeeded, leaving the reason empty.
    const int status = InChild([&] {
        // With the file-size signal ignored, a write past the limit fails with an error instead of
        // ending the process, and the editor's reason must carry that error's text.
        IgnoreFileSizeSignal();
        Result<ArchiveEditor> editor = ArchiveEditor::Open(archive_, {}, PresentAfterCall{});
        if (!editor || editor->AddBytes("more", std::string(1000, 'm')).Failed())
            return 2;
        // The limit is set only after the archive is opened and the addition planned, so only the
        // write meets it.
        const rlimit limit{256 << 10, 256 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Result<void> problem = editor->WriteTo(archive_);
        return problem.Reason().find("File too large") != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // Matching the snapshot shows the original untouched and no temporary file left.
    EXPECT_EQ(SnapshotTree(dir_.Path()), before);
}

TEST_F(EditTest, AnArchiveChangedSinceOpeningOrWithDataOutsideItIsNotWritten)
{
    ArchiveEditor editor = Open();
    // Five bytes appended after opening make the file differ from what the editor read, so the
    // write is refused rather than overwriting it.
    WriteFile(archive_, ReadFile(archive_) + "grown");
    EXPECT_NE(editor.WriteTo(archive_).Reason().find("changed since it was opened"), std::string::npos);

    // The last entry claims more bytes than the file holds.
    WriteFile(archive_, XArcHeader(0, 2, 12 + 2 * 10) + XArcRecord("a", 1, 0) + XArcRecord("b", 50, 0) + "ab");
    // A header and two records with one-letter names, 12 + 2 * 10 bytes, then two data bytes: b
    // starts at the second and claims 50.
    ArchiveEditor damaged = Open();
    // The refusal names the entry and what to do, and no output file is created.
    EXPECT_EQ(damaged.WriteTo(dir_ / "out.xarc").Reason(),
              "The data of \"b\" lie outside the archive; replace or remove the entry");
    EXPECT_FALSE(fs::exists(dir_ / "out.xarc"));
    // Removing the damaged entry lets the same archive be written.
    EXPECT_TRUE(Succeeded(damaged.Remove(1)));
    EXPECT_TRUE(Succeeded(damaged.WriteTo(dir_ / "out.xarc")));
    EXPECT_EQ(Data(dir_ / "out.xarc", 0), "a");
}

// Changes that keep the catalogue's length keep the old archive's bytes
// where they were, and the rest follows on: every case must give exactly
// the archive written afresh from the entries asked for, nothing after.
TEST_F(EditTest, ChangesThatKeepPlacesAndChangesThatMoveThemGiveTheSameArchiveAsWrittenAfresh)
{
    // Five entries, one of them empty, so a size-0 entry sits between others.
    const std::vector<XArcFixtureEntry> original = {
        {"one", "1111"}, {"two", "22222222"}, {"six", "666666"}, {"ten", ""}, {"end", "eeeee"}};
    struct Case {
        const char* what;
        std::function<void(ArchiveEditor&, const std::string& file)> edit;
        std::vector<XArcFixtureEntry> expected;  // with the fixture's unknowns, index * 10
    };
    // The first four cases keep every size, so bytes can stay where they were; the fifth keeps
    // entry 0's size then changes entries 2 and 3 (6 to 7, 0 to 8), and the last changes entry 0,
    // so all later data moves.
    const Case cases[] = {
        {"the same size in the middle",
         [](ArchiveEditor& e, const std::string&) { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(1, "abcdefgh"))); },
         {{"one", "1111"}, {"two", "abcdefgh"}, {"six", "666666"}, {"ten", ""}, {"end", "eeeee"}}},
        {"the same size first, from a file",
         [](ArchiveEditor& e, const std::string& file) { ASSERT_TRUE(Succeeded(e.ReplaceWithFile(0, file))); },
         {{"one", "FILE"}, {"two", "22222222"}, {"six", "666666"}, {"ten", ""}, {"end", "eeeee"}}},
        {"the same size last",
         [](ArchiveEditor& e, const std::string&) { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(4, "EEEEE"))); },
         {{"one", "1111"}, {"two", "22222222"}, {"six", "666666"}, {"ten", ""}, {"end", "EEEEE"}}},
        {"a rename of the same length and the same size",
         [](ArchiveEditor& e, const std::string&) {
             ASSERT_TRUE(Succeeded(e.Rename(2, "SIX")));
             ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(2, "xxxxxx")));
         },
         {{"one", "1111"}, {"two", "22222222"}, {"SIX", "xxxxxx"}, {"ten", ""}, {"end", "eeeee"}}},
        {"the same size, then another size further on",
         [](ArchiveEditor& e, const std::string&) {
             ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(0, "AAAA")));
             ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(2, "shorter")));
             ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(3, "now some")));
         },
         {{"one", "AAAA"}, {"two", "22222222"}, {"six", "shorter"}, {"ten", "now some"}, {"end", "eeeee"}}},
        {"another size first",
         [](ArchiveEditor& e, const std::string&) { ASSERT_TRUE(Succeeded(e.ReplaceWithBytes(0, "1"))); },
         {{"one", "1"}, {"two", "22222222"}, {"six", "666666"}, {"ten", ""}, {"end", "eeeee"}}},
    };
    WriteFile(dir_ / "four.bin", "FILE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(archive_, BuildXArc(original));
        ArchiveEditor editor = Open();
        c.edit(editor, dir_ / "four.bin");
        ASSERT_TRUE(Succeeded(editor.WriteTo(dir_ / "out.xarc")));
        // A fresh build is the reference: whether bytes stayed or moved, the output must equal it,
        // with nothing left after its end.
        EXPECT_EQ(ReadFile(dir_ / "out.xarc"), BuildXArc(c.expected));
    }
}

// The last entry claims more bytes than the file holds; new bytes of that
// size must not make the write read past the file.
TEST_F(EditTest, NewBytesOfTheSizeADamagedEntryClaimsAreWrittenWithoutReadingPastTheArchive)
{
    // b claims 50 bytes, though only one data byte follows a's.
    WriteFile(archive_, XArcHeader(0, 2, 12 + 2 * 10) + XArcRecord("a", 1, 0) + XArcRecord("b", 50, 0) + "ab");
    ArchiveEditor editor = Open();
    // The new data has exactly the claimed size, so the catalogue stays as it was; all 50 bytes
    // must come from the new data, none from the file.
    ASSERT_TRUE(Succeeded(editor.ReplaceWithBytes(1, std::string(50, 'B'))));
    ASSERT_TRUE(Succeeded(editor.WriteTo(dir_ / "out.xarc")));
    // Same header and records, a's byte, then the 50 new bytes; the old lone "b" is gone.
    EXPECT_EQ(ReadFile(dir_ / "out.xarc"), XArcHeader(0, 2, 12 + 2 * 10) + XArcRecord("a", 1, 0) +
                                               XArcRecord("b", 50, 0) + "a" + std::string(50, 'B'));
}

// --- Pictures --------------------------------------------------------------

TEST(PictureReaders, PngJpegAndBmpFilesComeBackAndOtherBytesAreRefused)
{
    TempDir dir;
    // A small card for the lossless PNG and BMP, and a larger one for JPEG, whose loss is judged
    // by PSNR.
    const auto card = ToBitmap(TestCard(13, 7, kFill));
    WritePng(*card, dir / "p.png");
    WriteBmp(*card, dir / "p.bmp");
    const auto smooth = ToBitmap(TestCard(64, 48, kFill));
    // JPEG loses detail even at quality 100, so it is only required to come back above 22 dB.
    WriteJpeg(*smooth, dir / "p.jpg", 100);
    EXPECT_TRUE(SamePixels(**ReadPicture(dir / "p.png"), *card));
    EXPECT_TRUE(SamePixels(**ReadPicture(dir / "p.bmp"), *card));
    const auto jpeg = ReadPicture(dir / "p.jpg");
    ASSERT_TRUE(jpeg) << jpeg.Reason();
    EXPECT_GT(Psnr(**jpeg, *smooth), 22);  // the writer halves the chroma

    WriteFile(dir / "t.txt", "hello");
    const std::string text = dir / "t.txt";
    // Bytes of no known kind are refused naming the path and the three kinds read.
    EXPECT_EQ(ReadPicture(text).Reason(), std::string("\"") + text + "\" is not a PNG, JPEG or BMP picture");
    // 40 bytes keep the PNG signature but cut its data, so the file is taken as a PNG and then
    // fails to decode; 30 bytes of the JPEG fail the same way.
    WriteFile(dir / "cut.png", ReadFile(dir / "p.png").substr(0, 40));
    EXPECT_NE(ReadPicture(dir / "cut.png").Reason().find("is not a readable PNG picture"), std::string::npos);
    WriteFile(dir / "cut.jpg", ReadFile(dir / "p.jpg").substr(0, 30));
    EXPECT_NE(ReadPicture(dir / "cut.jpg").Reason().find("is not a readable JPEG picture"), std::string::npos);
    // A missing file fails at opening, before any kind is judged.
    EXPECT_NE(ReadPicture(dir / "missing.png").Reason().find("Cannot open file"), std::string::npos);
}

// Decodes .xmg bytes and draws them as a bitmap; callers check the result.
std::unique_ptr<Bitmap> RenderXmg(const std::string& bytes)
{
    TXMGFile xmg;
    ReadXMG(AsBytes(bytes), xmg, PresentAfterCall{});
    return XMGToBitmap(xmg, PresentAfterCall{});
}

TEST(EncodeXmg, LosslessGivesBackEveryPixelForEvenAndOddSizes)
{
    // Tiles are 2 x 2, so odd sides and pictures smaller than a tile check that partial tiles at
    // the right and lower edges come back exactly.
    for (const auto& [w, h] : {std::pair{64, 48}, {7, 5}, {1, 1}, {2, 3}, {9, 2}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto card = ToBitmap(TestCard(w, h, kFill));
        // Only the fill colour is set; the picture supplies the size.
        XmgFileHeader header;
        header.Red = kFill[0];
        header.Green = kFill[1];
        header.Blue = kFill[2];
        const auto back = RenderXmg(EncodeXmg(*card, header, XmgEncoding::Lossless));
        ASSERT_TRUE(back);
        EXPECT_TRUE(SamePixels(*back, *card));
    }
}

TEST(EncodeXmg, GreyAndFlatTilesBecomeLumaChromaGroupsOnlyWhereExact)
{
    // 64 x 2 is one band of 32 tiles: the left 16 hold greys and become groups, the right 16 hold
    // varying colours and are stored.
    auto picture = Bitmap::Create(64, 2);
    for (std::int32_t x = 0; x < 64; ++x) {
        const std::uint8_t v = static_cast<std::uint8_t>(x * 4);
        // Packs v into all three channels, the first channel in the low byte as ColourAt reads it.
        const std::uint32_t grey = v | v << 8 | std::uint32_t{v} << 16;
        picture->SetPixel(x, 0, x < 32 ? grey : 0x123456u + x);
        picture->SetPixel(x, 1, x < 32 ? grey : 0x654321u);
    }
    const std::string bytes = EncodeXmg(*picture, {}, XmgEncoding::Lossless);
    TXMGFile xmg;
    ReadXMG(AsBytes(bytes), xmg, PresentAfterCall{});
    // Two runs: 16 grey tiles as groups (kind 0), then 16 stored tiles (kind 2).
    ASSERT_EQ(xmg.Tiles.size(), 2u);
    EXPECT_EQ(xmg.Tiles[0].OptCode, 0);
    EXPECT_EQ(xmg.Tiles[0].Count, 16);
    EXPECT_EQ(xmg.Tiles[1].OptCode, 2);
    EXPECT_TRUE(SamePixels(*XMGToBitmap(xmg, PresentAfterCall{}), *picture));

    // Lossy must be smaller even here, and on the test card stay above 30 dB.
    const std::string lossy = EncodeXmg(*picture, {}, XmgEncoding::Lossy);
    EXPECT_LT(lossy.size(), bytes.size());
    const auto card = ToBitmap(TestCard(64, 48, kFill));
    EXPECT_GT(Psnr(*RenderXmg(EncodeXmg(*card, {}, XmgEncoding::Lossy)), *card), 30);
}

TEST(EncodeXmg, HeaderFieldsAreKeptAndLongRunsSplit)
{
    // The header's width, height and scan line of 10, 10 and 30 give way to the picture's 200, 100
    // and 200 * 3 = 600, 30 being 10 * 3, a row length; the other fields come through as given.
    XmgFileHeader header{3, 1, 2, 3, 4, 10, 10, 30, -5, 99};
    auto flat = Bitmap::Create(200, 100);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            flat->SetPixel(x, y, 0x030201u);
    const std::string bytes = EncodeXmg(*flat, header, XmgEncoding::Lossless);
    TXMGFile xmg;
    ReadXMG(AsBytes(bytes), xmg, PresentAfterCall{});
    EXPECT_EQ(bytes.size(), 28u + 2u + 2u);  // 5,000 tiles: runs of 4,095 and 905
    EXPECT_EQ((std::vector<std::int32_t>{xmg.Unknown1, xmg.Red, xmg.Green, xmg.Blue, xmg.Unknown2, xmg.Width,
                                         xmg.Height, xmg.ScanLineLength, xmg.Unknown3, xmg.Unknown4}),
              (std::vector<std::int32_t>{3, 1, 2, 3, 4, 200, 100, 600, -5, 99}));
    header.ScanLineLength = 17;  // not a row length: kept
    // xmg = {} clears the struct before the second read so no field carries over.
    ReadXMG(AsBytes(EncodeXmg(*flat, header, XmgEncoding::Lossless)), xmg = {}, PresentAfterCall{});
    EXPECT_EQ(xmg.ScanLineLength, 17);
}

// The runs as the reader sees them: kind and tile count, in file order.
std::vector<std::pair<int, int>> RunsOf(const std::string& bytes)
{
    TXMGFile xmg;
    ReadXMG(AsBytes(bytes), xmg, PresentAfterCall{});
    std::vector<std::pair<int, int>> runs;
    for (const TXMGTiles& run : xmg.Tiles)
        runs.emplace_back(run.OptCode, run.Count);
    return runs;
}

// The low byte of v in all three channels.
std::uint32_t Grey(int v)
{
    const std::uint32_t g = static_cast<std::uint32_t>(v) & 0xFF;
    return g | g << 8 | g << 16;
}

TEST(EncodeXmg, StoredRunsTakeOneHeaderByteBelow64TilesAndSplitAfter4095)
{
    // One band: 64 grey tiles (groups), 63 tiles whose pixels differ in
    // their channel differences (RGB), one grey tile.
    auto band = Bitmap::Create(2 * 128, 2);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 256; ++x) {
            // Two pixels per tile across the band of 128 tiles.
            const int tile = x / 2;
            // The stored tiles' pixels differ from column to column and row to row, so no group
            // fits and each is stored as 12 bytes of RGB.
            band->SetPixel(x, y,
                           tile < 64 || tile == 127 ? Grey(10 + tile) : 0x000040u + (x % 2) * 0x3000u + y * 0x500000u);
        }
    const std::string bytes = EncodeXmg(*band, {}, XmgEncoding::Lossless);
    EXPECT_EQ(RunsOf(bytes), (std::vector<std::pair<int, int>>{{0, 64}, {2, 63}, {0, 1}}));
    // 28 header bytes; the group run has a 2-byte header and 6 bytes a tile, the stored run 1 + 63
    // * 12, the last grey tile 1 + 6.
    ASSERT_EQ(bytes.size(), 28u + (2 + 64 * 6) + (1 + 63 * 12) + (1 + 6));
    // The run of 64 takes the two-byte form, 0xC0 then the count; the run of 63 fits one byte,
    // 0x80 with the count in the low bits.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[28]), 0xC0);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[29]), 64);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[30 + 64 * 6]), 0x80 | 63);
    EXPECT_TRUE(SamePixels(*RenderXmg(bytes), *band));

    // 5,000 grey tiles over 50 bands: one run of groups goes on from band to
    // band until it is full.
    auto greys = Bitmap::Create(200, 100);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            greys->SetPixel(x, y, Grey(1 + (x * 7 + y * 3) % 255));  // never the black fill colour
    const std::string long_ = EncodeXmg(*greys, {}, XmgEncoding::Lossless);
    // 100 tiles a band over 50 bands: the run crosses band ends and splits only at 4,095, leaving
    // 905.
    EXPECT_EQ(RunsOf(long_), (std::vector<std::pair<int, int>>{{0, 4095}, {0, 905}}));
    EXPECT_TRUE(SamePixels(*RenderXmg(long_), *greys));
}

TEST(EncodeXmg, EdgeTilesOfOddSidesAreJudgedByTheirShownPixels)
{
    // 5 x 3 in the fill colour but for two pixels: the tiles of the right
    // column and the lower row show only some of their pixels.
    auto picture = Bitmap::Create(5, 3);
    // kFill packed first channel in the low byte, matching ColourAt.
    const std::uint32_t fill = kFill[0] | kFill[1] << 8 | std::uint32_t{kFill[2]} << 16;
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            picture->SetPixel(x, y, fill);
    picture->SetPixel(0, 0, 0x030201u);
    picture->SetPixel(2, 2, 0x112233u);
    XmgFileHeader header;
    header.Red = kFill[0];
    header.Green = kFill[1];
    header.Blue = kFill[2];
    const std::string bytes = EncodeXmg(*picture, header, XmgEncoding::Lossless);
    // Tiles in row order: (0,0) holds the odd pixel, stored; (1,0), (2,0) showing only x 4, and
    // (0,1) showing only y 2 are all fill, one run of 3; (1,1) shows (2,2), stored; (2,1) shows
    // only (4,2), fill. A tile is judged by the pixels inside the picture.
    EXPECT_EQ(RunsOf(bytes), (std::vector<std::pair<int, int>>{{2, 1}, {1, 3}, {2, 1}, {1, 1}}));
    EXPECT_TRUE(SamePixels(*RenderXmg(bytes), *picture));
}

TEST(EncodeXmg, APictureEncodedInTwoHalvesAtOnceGivesBackEveryPixel)
{
    // Over 256 bands, odd on both sides: patches of noise, of greys shifted
    // alike (groups) and of the fill colour, which also runs down the right
    // column and along the lower row.
    constexpr std::int32_t kWidth = 333, kHeight = 601;
    auto picture = Bitmap::Create(kWidth, kHeight);
    const std::uint32_t fill = kFill[0] | kFill[1] << 8 | std::uint32_t{kFill[2]} << 16;
    std::mt19937 random(29);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            // Diagonal bands of 16-pixel patches: 0 noise, 1 shifted greys, 2 fill.
            const int patch = (x / 16 + y / 16) % 3;
            // v runs from 30 to 229, so v + 20 and v - 25 stay within a byte.
            const int v = (x + 2 * y) % 200 + 30;
            const std::uint32_t shifted = static_cast<std::uint32_t>(v + 20) | static_cast<std::uint32_t>(v) << 8 |
                                          static_cast<std::uint32_t>(v - 25) << 16;
            const bool edge = x == kWidth - 1 || y == kHeight - 1;
            // The last column and row are fill, so the one-pixel edge tiles are wholly fill.
            picture->SetPixel(x, y, edge || patch == 2 ? fill : patch == 1 ? shifted : random() & 0xFFFFFF);
        }
    XmgFileHeader header;
    header.Red = kFill[0];
    header.Green = kFill[1];
    header.Blue = kFill[2];
    const std::string lossless = EncodeXmg(*picture, header, XmgEncoding::Lossless);
    const auto runs = RunsOf(lossless);
    std::array<int, 3> tiles{};
    for (const auto& [kind, count] : runs)
        tiles[static_cast<std::size_t>(kind)] += count;
    EXPECT_EQ(tiles[0] + tiles[1] + tiles[2], 167 * 301);
    // Groups and fill tiles must each make up more than a fifth of all tiles, so the picture
    // exercises both.
    EXPECT_GT(tiles[0], 167 * 301 / 5);
    EXPECT_GT(tiles[1], 167 * 301 / 5);
    EXPECT_TRUE(SamePixels(*RenderXmg(lossless), *picture));

    const std::string lossy = EncodeXmg(*picture, header, XmgEncoding::Lossy);
    for (const auto& [kind, count] : RunsOf(lossy))
        EXPECT_NE(kind, 2);
    EXPECT_LT(lossy.size(), lossless.size());
    EXPECT_EQ(EncodeXmg(*picture, header, XmgEncoding::Lossless), lossless);  // the same bytes every time
}

// A texture of palette P1, image A (with levels), palette P2 and image B
// (with levels and a child of another kind), then a top-level other chunk.
std::string Texture(std::int32_t version = 3)
{
    TmFileSpec tm;
    tm.version = version;
    TmChunkSpec p1 = PaletteChunk({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}});
    // Image A's four levels hold (x + y + k) % 4, always within P1's four colours.
    TmChunkSpec a =
        ImageChunk("first", 8, 8, 4, [](int x, int y, int k) { return static_cast<std::uint8_t>((x + y + k) % 4); });
    TmChunkSpec p2 = ColourCubePalette();
    TmChunkSpec b = EncodeTmImage("second", TestCard(16, 16, kFill));
    TmChunkSpec other;
    other.type = 7;
    other.unknown6 = 9;
    b.children = {other};
    // Read back, chunks come flat with children after their parent: 0 P1, 1 A, 2 P2, 3 B, 4 B's
    // child, 5 the other; images are numbered 1 (A) and 2 (B).
    tm.chunks = {p1, a, p2, b, other};
    return BuildTm(tm);
}

// Reads the texture and draws the image numbered from 1, with every level when mipmaps is set.
std::unique_ptr<Bitmap> RenderTm(const std::string& bytes, std::int32_t image, bool mipmaps = false)
{
    TTMFile tm;
    ReadTM(AsBytes(bytes), tm, PresentAfterCall{});
    TmChoice choice;
    return TMToBitmap(tm, image, mipmaps, choice, PresentAfterCall{});
}

TEST(ReplaceTmImage, AColourfulPictureComesBackWithinQuantisationAndTheRestStaysByteForByte)
{
    // Version 2 puts 4 more bytes before a chunk's body, as the offsets below allow.
    for (const std::int32_t version : {2, 3}) {
        SCOPED_TRACE(version);
        const std::string before = Texture(version);
        const auto picture = ToBitmap(TestCard(40, 30, kFill));
        const Result<std::string> after =
            ReplaceTmImage(AsBytes(before), 2, *picture, SharedPalette::Requantise, PresentAfterCall{});
        ASSERT_TRUE(after) << after.Reason();

        const auto back = RenderTm(*after, 2);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Width(), 40);
        EXPECT_GE(Psnr(*back, *picture), 35.0);

        TTMFile old, now;
        ReadTM(AsBytes(before), old, PresentAfterCall{});
        ReadTM(AsBytes(*after), now, PresentAfterCall{});
        ASSERT_EQ(now.Chunks.size(), old.Chunks.size());
        // Chunks 0, 1, 4 and 5 are P1, A, B's child and the other chunk.
        for (std::size_t i : {0u, 1u, 4u, 5u}) {
            EXPECT_EQ(now.Chunks[i].ChunkType, old.Chunks[i].ChunkType);
            EXPECT_EQ(now.Chunks[i].Body.Mips, old.Chunks[i].Body.Mips);
            EXPECT_EQ(now.Chunks[i].Body.Unknown6, old.Chunks[i].Body.Unknown6);
        }
        EXPECT_EQ(now.Chunks[2].Body.Palette.size(), 216u);  // the length stays
        EXPECT_EQ(now.Chunks[3].Body.Name, "second");
        EXPECT_EQ(now.Chunks[3].Body.MipCount, 5);  // 16x16 had 5 levels, 40x30 allows 5
        // Level 4 of 40 x 30 after 20 x 15, 10 x 7 and 5 x 3 is 2 x 1, one index byte a pixel.
        EXPECT_EQ(now.Chunks[3].Body.Mips[4].size(), 2u * 1u);
        EXPECT_EQ(now.Chunks[3].ChildCount, 1);

        // Everything up to the second palette's body is unchanged, and so
        // is everything after the image's levels.
        const std::size_t paletteBody =
            static_cast<std::size_t>(old.Chunks[2].Body.DataOffset) + (version == 2 ? 4 : 0);
        EXPECT_EQ(after->substr(0, paletteBody), before.substr(0, paletteBody));
        // B's back marker and child count, then two one-byte chunks.
        const std::size_t tailFromChild = 8 + 2 * (16 + (version == 2 ? 4u : 0u) + 1 + 8);
        EXPECT_EQ(after->substr(after->size() - tailFromChild), before.substr(before.size() - tailFromChild));
        // Image A, drawn with P1, comes back the same with all its levels.
        EXPECT_TRUE(SamePixels(*RenderTm(*after, 1, true), *RenderTm(before, 1, true)));
    }
}

TEST(ReplaceTmImage, APictureOfFewColoursComesBackExactlyWithMipLevelsFromBoxFiltering)
{
    // The colour steps every 3 columns and every 2 rows, 4 x 4 = 16 colours, few enough for P2 to
    // hold, so the image returns exact.
    auto picture = Bitmap::Create(12, 8);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            picture->SetPixel(x, y, (x / 3) * 0x3F0000u + (y / 2) * 0x40u + 7);
    const Result<std::string> after =
        ReplaceTmImage(AsBytes(Texture()), 2, *picture, SharedPalette::Requantise, PresentAfterCall{});
    ASSERT_TRUE(after) << after.Reason();
    EXPECT_TRUE(SamePixels(*RenderTm(*after, 2), *picture));

    TTMFile tm;
    ReadTM(AsBytes(*after), tm, PresentAfterCall{});
    ASSERT_EQ(tm.Chunks[3].Body.Mips.size(), 4u);  // 12x8, 6x4, 3x2, 1x1 of the five the old image had
    EXPECT_EQ(tm.Chunks[3].Body.Mips[1].size(), 24u);
}

TEST(ReplaceTmImage, ASharedPaletteIsKeptAndOtherImagesStayAsTheyWere)
{
    // Both images draw with the one colour cube; Keep must leave the cube and image two as they
    // were.
    TmFileSpec texture;
    texture.chunks = {ColourCubePalette(), EncodeTmImage("one", TestCard(8, 8, kFill)),
                      EncodeTmImage("two", TestCard(4, 4, kFill))};
    const std::string before = BuildTm(texture);
    const auto picture = ToBitmap(TestCard(6, 6, kFill));
    const Result<std::string> after =
        ReplaceTmImage(AsBytes(before), 1, *picture, SharedPalette::Keep, PresentAfterCall{});
    ASSERT_TRUE(after) << after.Reason();
    TTMFile old, now;
    ReadTM(AsBytes(before), old, PresentAfterCall{});
    ReadTM(AsBytes(*after), now, PresentAfterCall{});
    EXPECT_EQ(now.Chunks[0].Body.Palette.size(), old.Chunks[0].Body.Palette.size());
    EXPECT_TRUE(std::equal(
        now.Chunks[0].Body.Palette.begin(), now.Chunks[0].Body.Palette.end(), old.Chunks[0].Body.Palette.begin(),
        [](const TmColor& a, const TmColor& b) { return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue; }));
    EXPECT_EQ(now.Chunks[2].Body.Mips, old.Chunks[2].Body.Mips);
    EXPECT_GT(Psnr(*RenderTm(*after, 1), *picture), 20);  // the cube's colours only
}

// Three images drawing with one colour cube, made from smooth pictures.
struct SharedTexture {
    // sources are kept so each image can be measured against the picture it was made from.
    std::vector<RgbPicture> sources;
    std::string bytes;
};

SharedTexture ThreeImagesSharingAPalette()
{
    const std::uint8_t dusk[2][3] = {{40, 60, 140}, {230, 150, 90}};
    const std::uint8_t meadow[2][3] = {{150, 200, 240}, {60, 140, 50}};
    SharedTexture texture;
    texture.sources = {TestCard(32, 24, kFill), PhotoCard(40, 32, dusk[0], dusk[1]),
                       PhotoCard(24, 24, meadow[0], meadow[1])};
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("card", texture.sources[0]),
                 EncodeTmImage("dusk", texture.sources[1]), EncodeTmImage("meadow", texture.sources[2])};
    texture.bytes = BuildTm(tm);
    return texture;
}

// Every other image drawing with the palette stays within 1 dB of what it
// was against the picture it was made from, and the new picture, which
// the colour cube drew at about 25 dB, comes back above 30 dB.
TEST(ReplaceTmImage, ASharedPaletteIsChosenAgainForThePictureAndEveryImageDrawingWithIt)
{
    const std::uint8_t sea[2][3] = {{200, 220, 255}, {10, 50, 110}};
    const std::uint8_t ember[2][3] = {{250, 200, 60}, {90, 10, 20}};
    struct Case {
        const char* name;
        RgbPicture picture;
        std::int32_t image;
    };
    // Each case puts a picture into one of the three images; the other two must be redrawn for the
    // new palette.
    const Case cases[] = {
        {"a photograph of a sea for the card", PhotoCard(64, 48, sea[0], sea[1]), 1},
        {"a photograph of embers for the dusk", PhotoCard(48, 48, ember[0], ember[1]), 2},
        {"a test card for the meadow", TestCard(40, 40, kFill), 3},
    };
    const SharedTexture texture = ThreeImagesSharingAPalette();
    TTMFile old;
    ReadTM(AsBytes(texture.bytes), old, PresentAfterCall{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = ToBitmap(c.picture);
        const Result<std::string> after =
            ReplaceTmImage(AsBytes(texture.bytes), c.image, *picture, SharedPalette::Requantise, PresentAfterCall{});
        ASSERT_TRUE(after) << after.Reason();
        EXPECT_GE(Psnr(*RenderTm(*after, c.image), *picture), 30.0);

        TTMFile now;
        ReadTM(AsBytes(*after), now, PresentAfterCall{});
        ASSERT_EQ(now.Chunks.size(), old.Chunks.size());
        EXPECT_EQ(now.Chunks[0].Body.Palette.size(), 216u);
        for (std::int32_t other = 1; other <= 3; ++other) {
            if (other == c.image)
                continue;
            SCOPED_TRACE(other);
            const auto source = ToBitmap(texture.sources[static_cast<std::size_t>(other - 1)]);
            // Against its own source, each other image may lose at most 1 dB.
            EXPECT_GE(Psnr(*RenderTm(*after, other), *source), Psnr(*RenderTm(texture.bytes, other), *source) - 1.0);
            // Every level is redrawn, near what it was, and keeps its place.
            EXPECT_GE(Psnr(*RenderTm(*after, other, true), *RenderTm(texture.bytes, other, true)), 30.0);
            const TTMChunkSecond& was = old.Chunks[static_cast<std::size_t>(other)].Body;
            const TTMChunkSecond& is = now.Chunks[static_cast<std::size_t>(other)].Body;
            EXPECT_EQ(is.Name, was.Name);
            EXPECT_EQ(is.MipCount, was.MipCount);
            ASSERT_EQ(is.Mips.size(), was.Mips.size());
            for (std::size_t k = 0; k < was.Mips.size(); ++k)
                EXPECT_EQ(is.Mips[k].size(), was.Mips[k].size()) << "level " << k;
        }
    }
}

// Kept, the palette draws the picture with its nearest colours, at about
// the colour cube's 25 dB; it is the palette and the other images that stay
// byte for byte.
TEST(ReplaceTmImage, AKeptSharedPaletteDrawsThePictureInItsColoursAndLeavesEveryOtherByte)
{
    const SharedTexture texture = ThreeImagesSharingAPalette();
    const std::uint8_t sea[2][3] = {{200, 220, 255}, {10, 50, 110}};
    const auto picture = ToBitmap(PhotoCard(40, 32, sea[0], sea[1]));
    const Result<std::string> after =
        ReplaceTmImage(AsBytes(texture.bytes), 2, *picture, SharedPalette::Keep, PresentAfterCall{});
    ASSERT_TRUE(after) << after.Reason();
    EXPECT_GT(Psnr(*RenderTm(*after, 2), *picture), 23.0);
    // The new picture has the old one's size, so only the image's levels differ.
    TTMFile old;
    ReadTM(AsBytes(texture.bytes), old, PresentAfterCall{});
    // Image 2 ("dusk") has its levels after a 2-byte name length, 5 bytes of name, Unknown6 and 12
    // bytes of size and level count.
    const std::size_t levels = static_cast<std::size_t>(old.Chunks[2].Body.DataOffset) + 2 + 5 + 1 + 12;
    ASSERT_EQ(after->size(), texture.bytes.size());
    EXPECT_EQ(after->substr(0, levels), texture.bytes.substr(0, levels));
    // Six levels, 40 x 32 down to 1 x 1, one byte a pixel: 1,705 bytes.
    const std::size_t levelsEnd = levels + 40 * 32 + 20 * 16 + 10 * 8 + 5 * 4 + 2 * 2 + 1;
    EXPECT_EQ(after->substr(levelsEnd), texture.bytes.substr(levelsEnd));
}

// A redrawn image keeps the bytes of indices that have no colour, and
// every byte of the texture outside the palette, the new image and the
// other images' levels stays as it was.
TEST(ReplaceTmImage, AChosenAgainPaletteLeavesIndicesWithoutColourAndTheRestOfTheTexture)
{
    TmFileSpec texture;
    texture.version = 2;
    TmChunkSpec unrelated;
    unrelated.type = 7;
    unrelated.unknown6 = 9;
    TmChunkSpec palette = PaletteChunk({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}});
    palette.children = {unrelated};
    // Image a is 4 x 4 with one level of index 0; image b is 4 x 2 with two levels, its pixel (3,
    // 1) on level 0 holding 200, past the palette's four colours.
    texture.chunks = {palette, ImageChunk("a", 4, 4, 1, [](int, int, int) { return 0; }),
                      ImageChunk("b", 4, 2, 2,
                                 [](int x, int y, int k) {
                                     return static_cast<std::uint8_t>(k == 0 && x == 3 && y == 1 ? 200 : (x + y) % 4);
                                 }),
                      unrelated};
    const std::string before = BuildTm(texture);
    const auto picture = ToBitmap(TestCard(4, 4, kFill));
    const Result<std::string> after =
        ReplaceTmImage(AsBytes(before), 1, *picture, SharedPalette::Requantise, PresentAfterCall{});
    ASSERT_TRUE(after) << after.Reason();
    TTMFile old, now;
    ReadTM(AsBytes(before), old, PresentAfterCall{});
    ReadTM(AsBytes(*after), now, PresentAfterCall{});
    ASSERT_EQ(now.Chunks.size(), old.Chunks.size());
    ASSERT_EQ(now.Chunks[3].Body.Mips.size(), 2u);
    // Index 7 is y 1 * 4 + x 3: the colourless 200 survives the redraw.
    EXPECT_EQ(now.Chunks[3].Body.Mips[0][7], 200);
    EXPECT_NE(Psnr(*RenderTm(*after, 2, true), *RenderTm(before, 2, true)), INFINITY);  // b is redrawn

    // The picture has image a's size, so every byte keeps its place; only
    // the palette's colours, a's levels and b's levels may differ.
    ASSERT_EQ(after->size(), before.size());
    // Version 2 puts 4 bytes before each body.
    const auto bodyOf = [&](std::size_t chunk) {
        return static_cast<std::size_t>(old.Chunks[chunk].Body.DataOffset) + 4;
    };
    const std::size_t levelsAt = 2 + 2 + 1 + 12;  // name length, name, Unknown6, size and level count
    // The palette's colours start 4 bytes into its body; a's one 4 x 4 level is 16 bytes, b's two
    // are 4 x 2 and 2 x 1.
    const std::pair<std::size_t, std::size_t> changing[] = {{bodyOf(0) + 4, bodyOf(0) + 4 + 4 * 6},
                                                            {bodyOf(2) + levelsAt, bodyOf(2) + levelsAt + 16},
                                                            {bodyOf(3) + levelsAt, bodyOf(3) + levelsAt + 8 + 2}};
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool mayChange = std::any_of(std::begin(changing), std::end(changing),
                                           [i](const auto& span) { return i >= span.first && i < span.second; });
        EXPECT_TRUE(mayChange || (*after)[i] == before[i]) << "byte " << i;
    }
}

using Rgb = std::array<std::uint8_t, 3>;

// Pixels are 3 bytes each, first channel first.
Rgb ColourAt(const Bitmap& picture, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* p = picture.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

Rgb ColourOf(const TmColor& c)
{
    return {c.Red, c.Green, c.Blue};
}

std::set<Rgb> ColoursOf(const Bitmap& picture)
{
    std::set<Rgb> colours;
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            colours.insert(ColourAt(picture, x, y));
    return colours;
}

// A picture whose colour at (x, y) is colours[pick(x, y)].
std::unique_ptr<Bitmap> Painted(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& colours,
                                const std::function<std::size_t(int, int)>& pick)
{
    auto picture = Bitmap::Create(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            picture->SetPixel(x, y, colours[pick(x, y)]);
    return picture;
}

// The first index of the colour nearest to `colour` (squared RGB distance)
// among the first `count` of `palette`.
std::size_t NearestIn(const std::vector<TmColor>& palette, std::size_t count, Rgb colour)
{
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < count; ++i) {
        const Rgb p = ColourOf(palette[i]);
        int distance = 0;
        for (std::size_t c = 0; c < 3; ++c)
            distance += (p[c] - colour[c]) * (p[c] - colour[c]);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

TEST(ReplaceTmImage, APictureThatFitsItsPaletteKeepsExactlyItsColoursAndOneThatDoesNotIsQuantised)
{
    const auto checker = [](int x, int y) { return static_cast<std::size_t>((x + y) % 2); };
    // Quadrants of 4 x 4 pixels, numbered 0 to 3 across an 8 x 8 picture.
    const auto quadrants = [](int x, int y) { return static_cast<std::size_t>((x / 4) + 2 * (y / 4)); };
    // Four tight pairs of colours: eight in all for a palette of four.
    const std::vector<std::uint32_t> pairs = {0x102030, 0x102036, 0x806040, 0x806046,
                                              0x30C0A0, 0x30C0A6, 0xF0F0E0, 0xF0F0E6};
    struct Case {
        const char* name;
        std::unique_ptr<Bitmap> picture;
        std::int32_t image;  // 1 draws with a palette of 4 colours, 2 with one of 216
        bool exact;
    };
    Case cases[] = {
        {"black and white checks, whose levels are grey", Painted(8, 8, {0x000000, 0xFFFFFF}, checker), 1, true},
        {"four colours filling the palette", Painted(8, 8, {0x0000FF, 0x00FF00, 0xFF0000, 0x808080}, quadrants), 1,
         true},
        {"one colour, odd sides", Painted(5, 3, {0x123456}, [](int, int) { return std::size_t{0}; }), 2, true},
        {"eight colours for four places", Painted(8, 8, pairs, [](int x, int y) { return (x + 8 * y) % 8u; }), 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> after =
            ReplaceTmImage(AsBytes(Texture()), c.image, *c.picture, SharedPalette::Requantise, PresentAfterCall{});
        ASSERT_TRUE(after) << after.Reason();
        TTMFile tm;
        ReadTM(AsBytes(*after), tm, PresentAfterCall{});
        // Images 1 and 2 are chunks 1 and 3, drawing with the palettes in chunks 0 and 2.
        const TTMChunks& image = tm.Chunks[c.image == 1 ? 1 : 3];
        const std::vector<TmColor>& palette = tm.Chunks[c.image == 1 ? 0 : 2].Body.Palette;
        const auto back = RenderTm(*after, c.image);
        ASSERT_TRUE(back);
        const std::set<Rgb> colours = ColoursOf(*c.picture);

        if (!c.exact) {
            // The quantiser's choice: near every colour, though not all of them.
            EXPECT_FALSE(SamePixels(*back, *c.picture));
            for (std::int32_t y = 0; y < 8; ++y)
                for (std::int32_t x = 0; x < 8; ++x)
                    for (std::size_t k = 0; k < 3; ++k)
                        EXPECT_NEAR(ColourAt(*back, x, y)[k], ColourAt(*c.picture, x, y)[k], 8) << x << "," << y;
            continue;
        }
        EXPECT_TRUE(SamePixels(*back, *c.picture));
        // The palette holds the picture's colours and black past them.
        std::set<Rgb> held;
        // Only the first colours.size() entries are taken, as a set, so their order is free.
        for (std::size_t i = 0; i < colours.size(); ++i)
            held.insert(ColourOf(palette[i]));
        EXPECT_EQ(held, colours);
        for (std::size_t i = colours.size(); i < palette.size(); ++i)
            EXPECT_EQ(ColourOf(palette[i]), (Rgb{0, 0, 0})) << i;
        // Each level draws the picture's colour nearest to its box-filtered
        // pixels.
        auto level = HalveBox(*c.picture);
        // Each HalveBox level must match the stored level's size, one index a pixel.
        for (std::size_t k = 1; k < image.Body.Mips.size(); ++k, level = HalveBox(*level)) {
            ASSERT_TRUE(level);
            ASSERT_EQ(image.Body.Mips[k].size(), level->ByteCount() / 3);
            for (std::int32_t y = 0; y < level->Height(); ++y)
                for (std::int32_t x = 0; x < level->Width(); ++x)
                    EXPECT_EQ(image.Body.Mips[k][static_cast<std::size_t>(y * level->Width() + x)],
                              NearestIn(palette, colours.size(), ColourAt(*level, x, y)))
                        << "level " << k << " at " << x << "," << y;
        }
    }
}

TEST(ReplaceTmImage, ChecksWhoseLevelsAreGreyDrawTheLevelsInTheNearerOfTheirTwoColours)
{
    // Every 2x2 block of the checks means grey 128, one nearer white (127)
    // than black (128).
    const auto picture = Painted(8, 8, {0x000000, 0xFFFFFF}, [](int x, int y) { return (x + y) % 2u; });
    const Result<std::string> after =
        ReplaceTmImage(AsBytes(Texture()), 1, *picture, SharedPalette::Requantise, PresentAfterCall{});
    ASSERT_TRUE(after) << after.Reason();
    TTMFile tm;
    ReadTM(AsBytes(*after), tm, PresentAfterCall{});
    const std::vector<TmColor>& palette = tm.Chunks[0].Body.Palette;
    // 8 x 8 gives levels of 8, 4, 2 and 1, four as image A had.
    ASSERT_EQ(tm.Chunks[1].Body.Mips.size(), 4u);
    for (std::size_t k = 1; k < 4; ++k)
        for (std::uint8_t index : tm.Chunks[1].Body.Mips[k])
            EXPECT_EQ(ColourOf(palette.at(index)), (Rgb{255, 255, 255})) << "level " << k;
}

TEST(ReplaceTmImage, ASharedPaletteHoldingEveryColourOfEveryLevelDrawsThePictureExactly)
{
    TmFileSpec texture;
    texture.chunks = {ColourCubePalette(), EncodeTmImage("one", TestCard(8, 8, kFill)),
                      EncodeTmImage("two", TestCard(4, 4, kFill))};
    const std::string before = BuildTm(texture);
    // Quadrants of cube colours whose means, down to 1 x 1, are cube colours.
    const auto picture = Painted(8, 8, {0x000000, 0x0000CC, 0x00CC00, 0xCCCCCC},
                                 [](int x, int y) { return static_cast<std::size_t>((x / 4) + 2 * (y / 4)); });
    const Result<std::string> after =
        ReplaceTmImage(AsBytes(before), 1, *picture, SharedPalette::Keep, PresentAfterCall{});
    ASSERT_TRUE(after) << after.Reason();
    EXPECT_TRUE(SamePixels(*RenderTm(*after, 1), *picture));
    TTMFile old, now;
    ReadTM(AsBytes(before), old, PresentAfterCall{});
    ReadTM(AsBytes(*after), now, PresentAfterCall{});
    ASSERT_EQ(now.Chunks[0].Body.Palette.size(), old.Chunks[0].Body.Palette.size());
    for (std::size_t i = 0; i < old.Chunks[0].Body.Palette.size(); ++i)
        EXPECT_EQ(ColourOf(now.Chunks[0].Body.Palette[i]), ColourOf(old.Chunks[0].Body.Palette[i])) << i;
    const auto levels = RenderTm(*after, 1, true);
    ASSERT_TRUE(levels);
    // The 1 x 1 mean, red in the low byte: red (0 + 204 + 0 + 204) / 4 = 102, green (0 + 0 + 204 +
    // 204) / 4 = 102, blue (0 + 0 + 0 + 204) / 4 = 51.
    EXPECT_EQ(ColourAt(*levels, 0, 8 + 4 + 4 + 4 + 2 + 4), (Rgb{102, 102, 51}));  // the 1 x 1 level
}

TEST(ReplaceTmImage, WhatCannotTakeThePictureIsRefusedWithTheReason)
{
    const auto picture = ToBitmap(TestCard(4, 4, kFill));
    // Images are numbered from 1, so 0 and 3 are both out of range for a texture of two.
    EXPECT_EQ(ReplaceTmImage(AsBytes(Texture()), 3, *picture, SharedPalette::Requantise, PresentAfterCall{}).Reason(),
              "The texture has no image 3 (it has 2)");
    EXPECT_EQ(ReplaceTmImage(AsBytes(Texture()), 0, *picture, SharedPalette::Requantise, PresentAfterCall{}).Reason(),
              "The texture has no image 0 (it has 2)");
    // 200 bytes cut the texture short.
    const std::string damaged = Texture().substr(0, 200);
    EXPECT_EQ(ReplaceTmImage(AsBytes(damaged), 1, *picture, SharedPalette::Requantise, PresentAfterCall{}).Reason(),
              "The texture is damaged; it cannot take a picture");
    TmFileSpec one;
    // A palette of one colour is too small to take a picture.
    one.chunks = {PaletteChunk({{1, 2, 3}}), ImageChunk("x", 2, 2, 1, [](int, int, int) { return 0; })};
    EXPECT_EQ(
        ReplaceTmImage(AsBytes(BuildTm(one)), 1, *picture, SharedPalette::Requantise, PresentAfterCall{}).Reason(),
        "The palette of image 1 holds 1 colours; a picture needs 2 to 256");
}

TEST_F(EditTest, ImportPictureEncodesByTheEntrysKindAndRefusesOthers)
{
    // Unknown3 of 1234 shows the import keeps header fields of the entry it replaces.
    XmgHeaderFields fields;
    fields.unknown3 = 1234;
    fields.red = kFill[0];
    fields.green = kFill[1];
    fields.blue = kFill[2];
    // The capitalised .TM is still taken as a texture; .cir is not a kind that takes pictures.
    WriteFile(archive_, BuildXArc({{"p.xmg", XmgHeader(fields)}, {"t.TM", Texture()}, {"m.cir", "x"}}));
    ArchiveEditor editor = Open();
    const auto picture = ToBitmap(TestCard(11, 9, kFill));
    // The .xmg needs no image number, so default options do.
    EXPECT_TRUE(Succeeded(ImportPicture(editor, 0, *picture, {}, PresentAfterCall{})));
    EXPECT_TRUE(Succeeded(ImportPicture(editor, 1, *picture, {.imageNumber = 2}, PresentAfterCall{})));
    EXPECT_EQ(ImportPicture(editor, 2, *picture, {}, PresentAfterCall{}).Reason(),
              "\"m.cir\" is not an .xmg or .tm entry; only those take pictures");
    // A texture's refusal carries the entry's name before its reason.
    EXPECT_EQ(ImportPicture(editor, 1, *picture, {.imageNumber = 9}, PresentAfterCall{}).Reason(),
              "\"t.TM\": The texture has no image 9 (it has 2)");
    ASSERT_TRUE(Succeeded(editor.WriteTo(archive_)));

    // Read back from the written archive, the .xmg keeps Unknown3 and every pixel, and the
    // texture's image 2 comes back above 35 dB.
    const std::string xmgBytes = Data(archive_, 0);
    TXMGFile xmg;
    ReadXMG(AsBytes(xmgBytes), xmg, PresentAfterCall{});
    EXPECT_EQ(xmg.Unknown3, 1234);
    EXPECT_TRUE(SamePixels(*XMGToBitmap(xmg, PresentAfterCall{}), *picture));
    EXPECT_GE(Psnr(*RenderTm(Data(archive_, 1), 2), *picture), 35.0);
}

}  // namespace
}  // namespace morvek
