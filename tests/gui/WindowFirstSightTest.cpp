// The window a new user opens, at its default size and placement: every
// column of the list, the folder pane folded away until there is room, a
// line that says what the preview area will show, and a status bar whose
// texts can be read and heard.

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "FirstSight.h"
#include "WindowFixture.h"
#include "fixtures/TmEncoder.h"
#include "qtsupport/FoldingPane.h"

namespace morvek::testing {
namespace {

constexpr std::uint8_t kFill[3] = {30, 60, 90};

class FirstSightTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        TmFileSpec tm;
        tm.chunks = {ColourCubePalette(), EncodeTmImage("forest_floor_moss", TestCard(480, 640, kFill)),
                     EncodeTmImage("leaf", TestCard(8, 8, kFill))};
        Open(WriteArchive({{"readme.txt", "hello"}, {"textures\\forest.tm", BuildTm(tm)}, {"data\\a.bin", "x"}}));
    }
    app::EntryBrowser& Browser() const { return Ui().Browser(); }
    QWidget* FolderSide() const { return Browser().FolderPane()->parentWidget(); }
};

TEST_F(FirstSightTest, EveryColumnShowsWithTheFolderPaneFoldedAway)
{
    ExpectEveryColumnInView(Ui());
    EXPECT_TRUE(Browser().FolderFold().Wanted());
    EXPECT_TRUE(Browser().FolderToggle()->isVisible());
    EXPECT_FALSE(FolderSide()->isVisible());

    // Opened on demand, beside the list.
    QTest::mouseClick(Browser().FolderToggle(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(FolderSide()->isVisible());
    QTest::mouseClick(Browser().FolderToggle(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(FolderSide()->isVisible());

    // A wider window has room for both: the pane stands beside the list.
    form->resize(1000, form->height());
    Settle();
    EXPECT_TRUE(FolderSide()->isVisible());
    EXPECT_FALSE(Browser().FolderToggle()->isVisible());
    EXPECT_EQ(FolderSide()->width(), app::FoldingPane::kDefaultWidth);
    ExpectEveryColumnInView(Ui());

    // View → Folder pane hides pane and toggle alike, and is remembered.
    QAction* folderPane = nullptr;
    for (QAction* item : Ui().View1()->actions())
        if (item->text() == QLatin1String("F&older pane"))
            folderPane = item;
    ASSERT_NE(folderPane, nullptr);
    folderPane->trigger();
    EXPECT_FALSE(FolderSide()->isVisible());
    form->resize(624, form->height());
    Settle();
    EXPECT_FALSE(Browser().FolderToggle()->isVisible());
    form->close();
    form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    Settle();
    EXPECT_FALSE(Browser().FolderFold().Wanted());
    EXPECT_FALSE(Browser().FolderToggle()->isVisible());
    EXPECT_FALSE(FolderSide()->isVisible());
}

TEST_F(FirstSightTest, AWidthChosenBeforeIsKeptInTheNextWindow)
{
    form->resize(780, form->height());
    Settle();
    Browser().FolderFold().SetWidth(250);
    form->close();
    form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    Settle();
    EXPECT_EQ(form->width(), 780);
    EXPECT_TRUE(FolderSide()->isVisible());
    EXPECT_EQ(FolderSide()->width(), 250);
}

TEST_F(FirstSightTest, ThePreviewAreaSaysWhatItWillShowUntilAnEntryIsChosen)
{
    ASSERT_TRUE(Ui().Hint()->isVisible());
    EXPECT_EQ(Ui().Hint()->palette().color(QPalette::PlaceholderText),
              form->palette().color(QPalette::PlaceholderText));
    // Not a label: a screen reader hears it as the area's description.
    QAccessibleInterface* hint = QAccessible::queryAccessibleInterface(Ui().Hint());
    EXPECT_NE(hint->role(), QAccessible::StaticText);
    EXPECT_TRUE(hint->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Ui().Hint()->parentWidget())->text(QAccessible::Description),
              app::PreviewHint::Text());
    SelectRows({0});
    EXPECT_FALSE(Ui().Hint()->isVisible());
    Open(dir_ / "a.xarc");
    EXPECT_TRUE(Ui().Hint()->isVisible());
}

TEST_F(FirstSightTest, StatusTextsAreNeverCutOrCovered)
{
    SelectRows({1});
    ASSERT_NE(Ui().Facts()->text().toStdString().find("480 \u00D7 1309"), std::string::npos)
        << Ui().Facts()->text().toStdString();
    ExpectStatusTextsReadable(*form->statusBar());
    Ui().ListView1()->selectAll();
    Settle();
    ExpectStatusTextsReadable(*form->statusBar());
}

}  // namespace
}  // namespace morvek::testing
