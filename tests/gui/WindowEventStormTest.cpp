/*
 * Checks that the window, with the desktop's own event sink in place, does not turn a flood of
 * identical errors into a flood of message boxes, and that a texture whose pixels all index past
 * its palette still previews. SetUp shows the form before building the sink and putting it in
 * scope. TearDown releases them in the reverse order, so the scope ends before the sink it was
 * given goes away.
 */
#include <QMainWindow>
#include <QStatusBar>

#include "WindowFixture.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "preview/PictureView.h"
#include "qtsupport/QtUserEvents.h"

namespace morvek::testing {
namespace {

using namespace morvek::fixtures;

// The window with the desktop's own event sink, its message boxes recorded
// instead of shown.
class EventStormTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        desktop_ = std::make_unique<app::QtUserEvents>(
            form.get(), [this](const QString& text) { boxes.push_back(text.toStdString()); });
        scope_ = std::make_unique<ScopedUserEvents>(*desktop_);
    }
    void TearDown() override
    {
        scope_.reset();
        desktop_.reset();
        WindowTest::TearDown();
    }

    std::string StatusNote() const { return form->statusBar()->currentMessage().toStdString(); }

    std::vector<std::string> boxes;

private:
    std::unique_ptr<app::QtUserEvents> desktop_;
    std::unique_ptr<ScopedUserEvents> scope_;
};

TEST_F(EventStormTest, AThousandInvalidRunsShowOneBoxAndANoteOfTheRepeats)
{
    XmgHeaderFields header;
    std::string runs;
    for (int i = 0; i < 1000; ++i)
        runs += XmgRunHeader(3, 0, true);
    Open(WriteArchive({{"storm.xmg", XmgHeader(header) + runs}}));
    SelectRows({0});
    Settle();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Wrong OptCode !  Tile: 0", "Error. Size of file = 0."}));
    EXPECT_NE(StatusNote().find("999 more messages"), std::string::npos) << StatusNote();

    // The next action shows its messages again.
    boxes.clear();
    // Clearing the selection and then choosing the row again is a new action, so the repeat count
    // from before no longer holds back its boxes.
    SelectRows({});
    SelectRows({0});
    Settle();
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(EventStormTest, ATextureFullOfIndicesPastItsPaletteStillPreviews)
{
    TmFileSpec tm;
    // The palette is empty and every pixel is index 7, so each index lies past the palette; the
    // preview must still come up at 512 wide with no box.
    tm.chunks = {PaletteChunk({}), ImageChunk("void", 512, 512, 1, [](int, int, int) { return 7; })};
    Open(WriteArchive({{"void.tm", BuildTm(tm)}}));
    SelectRows({0});
    ASSERT_NE(Ui().Image1()->Picture(), nullptr);
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 512);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace morvek::testing
