// The opened archive without a window: what its observers are told, in
// which order, and which catalogue they find when told. Whatever reads the
// catalogue relies on the signal before a replacement still finding the old
// one, and on the one after finding the new.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/OpenedArchive.h"
#include "fixtures/XArcBuilder.h"
#include "support/RecordingEvents.h"
#include "support/Succeeded.h"
#include "support/TempDir.h"

namespace morvek::testing {
namespace {

using namespace morvek::fixtures;

class OpenedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        first_ = dir_.Path() / "first.xarc";
        second_ = dir_.Path() / "second.xarc";
        WriteFile(first_, BuildXArc({{"one.txt", "1"}, {"two.txt", "22"}}));
        WriteFile(second_, BuildXArc({{"only.txt", "3"}}));
        // Each signal as it comes, with the path and first name found then.
        const auto record = [this](const char* signal) {
            return [this, signal] {
                const TXArc& shown = archive_.Catalogue();
                told_.push_back(std::string(signal) + " " + archive_.Path() + " " +
                                (shown.Count() > 0 ? std::string(shown.FileName(0)) : "-"));
            };
        };
        QObject::connect(&archive_, &app::OpenedArchive::closing, [record](bool anotherFollows) {
            record(anotherFollows ? "closing, another follows," : "closing")();
        });
        QObject::connect(&archive_, &app::OpenedArchive::opened, record("opened"));
        QObject::connect(&archive_, &app::OpenedArchive::aboutToChange, record("aboutToChange"));
        QObject::connect(&archive_, &app::OpenedArchive::changed, record("changed"));
    }

    // What was told since the last call.
    std::vector<std::string> Told() { return std::exchange(told_, {}); }

    TempDir dir_;
    std::string first_;
    std::string second_;
    RecordingEvents events_;
    app::OpenedArchive archive_;
    std::vector<std::string> told_;
};

TEST_F(OpenedArchiveTest, OpeningEditingOpeningAgainAndClosingAreToldBeforeAndAfter)
{
    EXPECT_FALSE(archive_.IsOpen());
    ASSERT_TRUE(archive_.Open(first_));
    EXPECT_EQ(Told(), (std::vector<std::string>{"opened " + first_ + " one.txt"}));

    ASSERT_TRUE(Succeeded(archive_.Edits().Rename(0, "renamed.txt")));
    EXPECT_TRUE(Told().empty()) << "a change shows only when asked to";
    archive_.ShowPlanned();
    EXPECT_EQ(Told(),
              (std::vector<std::string>{"aboutToChange " + first_ + " one.txt", "changed " + first_ + " renamed.txt"}));
    EXPECT_TRUE(archive_.Edits().HasChanges());

    // Opened again, as after a change on disk: the plan goes with the old catalogue.
    ASSERT_TRUE(archive_.Open(first_));
    EXPECT_EQ(Told(), (std::vector<std::string>{"closing, another follows, " + first_ + " renamed.txt",
                                                "opened " + first_ + " one.txt"}));
    EXPECT_FALSE(archive_.Edits().HasChanges());

    ASSERT_TRUE(archive_.Open(second_));
    EXPECT_EQ(Told(), (std::vector<std::string>{"closing, another follows, " + first_ + " one.txt",
                                                "opened " + second_ + " only.txt"}));

    ASSERT_TRUE(Succeeded(archive_.Edits().Remove({0})));
    archive_.ShowPlanned();
    Told();
    archive_.Close();
    // Told while the catalogue is still there, its deleted entry listed.
    EXPECT_EQ(Told(), (std::vector<std::string>{"closing " + second_ + " only.txt"}));
    EXPECT_FALSE(archive_.IsOpen());
    EXPECT_EQ(archive_.Path(), "");
    EXPECT_EQ(archive_.Catalogue().Count(), 0);
    EXPECT_FALSE(archive_.Edits().HasChanges()) << "the plan went with the archive";
    EXPECT_TRUE(archive_.Edits().AddFile("new.txt", first_).Failed()) << "no archive to add to";
    archive_.Close();
    EXPECT_TRUE(Told().empty()) << "nothing was open";
    EXPECT_TRUE(events_.events.empty());
}

TEST_F(OpenedArchiveTest, AFileThatCannotBeOpenedIsReportedAndTheOpenArchiveStays)
{
    ASSERT_TRUE(archive_.Open(first_));
    ASSERT_TRUE(Succeeded(archive_.Edits().Rename(1, "kept.txt")));
    archive_.ShowPlanned();
    Told();
    EXPECT_FALSE(archive_.Open(dir_.Path() / "missing.xarc"));
    EXPECT_TRUE(Told().empty());
    ASSERT_EQ(events_.events.size(), 2u);
    EXPECT_EQ(events_.events[0], "beep");
    EXPECT_EQ(archive_.Path(), first_);
    EXPECT_EQ(archive_.Catalogue().FileName(1), "kept.txt");
    EXPECT_TRUE(archive_.Edits().HasChanges());
}

}  // namespace
}  // namespace morvek::testing
