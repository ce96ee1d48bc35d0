// The window on a small screen at 150 %: its first placement and a stored
// one from a larger screen both come out wholly on the screen.

#include <QGuiApplication>
#include <QScreen>

#include "FirstSight.h"
#include "WindowFixture.h"
#include "qtsupport/Accessibility.h"
#include "qtsupport/FoldingPane.h"
#include "settings/IniFile.h"

namespace morvek::testing {
namespace {

// Runs the window on the primary screen and compares frames with its available geometry, the area
// left after reserved parts such as panels.
class ScreenTest : public WindowTest {
protected:
    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(ScreenTest, TheScreenIsTheSmallOneAtOneAndAHalf)
{
    // The other tests in this file assume this screen: a pixel ratio of 1.5 and 853×533 available.
    EXPECT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
    EXPECT_EQ(Available().size(), QSize(853, 533));
}

TEST_F(ScreenTest, TheFirstPlacementFits)
{
    form->show();
    Settle();
    EXPECT_TRUE(Available().contains(form->frameGeometry()))
        << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width() << "x"
        << form->frameGeometry().height();
}

TEST_F(ScreenTest, AStoredPlacementFromALargerScreenIsMovedAndShrunkOntoThisOne)
{
    IniFile stored;
    // A stored frame far off this screen and larger than it in both directions.
    stored.SetValue("TForm1", "Left", "1900");
    stored.SetValue("TForm1", "Top", "1000");
    stored.SetValue("TForm1", "Width", "1400");
    stored.SetValue("TForm1", "Height", "1000");
    ASSERT_TRUE(stored.Save(SettingsPath()));
    form->show();
    Settle();
    EXPECT_TRUE(Available().contains(form->frameGeometry()));
    // Too large both ways, the frame is shrunk to the whole available area.
    EXPECT_EQ(form->frameGeometry().size(), Available().size());
}

TEST_F(ScreenTest, EveryColumnAndEveryStatusTextShowsAtTheDefaultSize)
{
    form->show();
    Open(WriteArchive({{"readme.txt", "hello"}, {"data\\levels\\level01.dat", "level"}}));
    SelectRows({1});
    ExpectEveryColumnInView(Ui());
    EXPECT_TRUE(Ui().Browser().FolderFold().Wanted());
    ExpectStatusTextsReadable(*form->statusBar());
}

// The cases fix the placement rule. For 700,400 at 400×300, x becomes 853−400 = 453 and y becomes
// 533−300 = 233. For 624×614 at 280,115, the height is cut to 533 with y 0, and x moves to 853−624
// = 229.
TEST(FitOnScreen, MovesAsLittleAndShrinksOnlyAsMuchAsNeeded)
{
    const QRect screen(0, 0, 853, 533);
    const struct {
        QRect frame, fitted;
    } cases[] = {
        {{100, 50, 400, 300}, {100, 50, 400, 300}},    // already on it
        {{700, 400, 400, 300}, {453, 233, 400, 300}},  // moved back, size kept
        {{-50, -20, 400, 300}, {0, 0, 400, 300}},
        {{280, 115, 624, 614}, {229, 0, 624, 533}},  // taller than the screen
        {{1900, 1000, 1400, 1000}, {0, 0, 853, 533}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::FitOnScreen(c.frame, screen), c.fitted) << c.frame.x() << "," << c.frame.y();
}

}  // namespace
}  // namespace morvek::testing
