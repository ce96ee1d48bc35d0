// The window through assistive technology and the keyboard: names of every
// control, the labelled image number, the picture's description, the
// list's count, the tab order and the tool tips; and under a dark palette.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <set>

#include "WindowFixture.h"
#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "preview/BytesPreview.h"
#include "preview/PictureView.h"
#include "preview/PictureViewer.h"

namespace morvek::testing {
namespace {

// Given to both TestCard and EncodeXmg, so every test picture is built with the same fill.
constexpr std::uint8_t kFill[3] = {0x10, 0x20, 0x30};

// A TM file with a palette chunk and two images; the first, "bark" at 96 × 96, is the one the
// picture tests describe.
std::string Texture()
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("bark", TestCard(96, 96, kFill)),
                 EncodeTmImage("leaf", TestCard(8, 4, kFill))};
    return BuildTm(tm);
}

// Only objects a user can act on must carry a name; containers and static text are left out.
// Graphic is included, so the picture needs a name too.
bool IsOperable(QAccessible::Role role)
{
    static const std::set<QAccessible::Role> operable = {
        QAccessible::PushButton,   QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::SpinBox,
        QAccessible::EditableText, QAccessible::ComboBox, QAccessible::Table,       QAccessible::Tree,
        QAccessible::List,         QAccessible::PageTab,  QAccessible::MenuItem,    QAccessible::ButtonMenu,
        QAccessible::Slider,       QAccessible::Graphic,  QAccessible::ScrollBar};
    return operable.count(role) > 0;
}

// Every visible object below `object` in the accessibility tree.
void Walk(QAccessibleInterface* object, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0)
{
    // A hidden object's whole subtree is skipped. The depth cap of 40 bounds the recursion if the
    // tree runs unexpectedly deep.
    if (!object || object->state().invisible || depth > 40)
        return;
    visit(object);
    for (int i = 0; i < object->childCount(); ++i)
        Walk(object->child(i), visit, depth + 1);
}

class AccessibilityTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The window is shown first; while it is hidden, every object reports invisible and the
        // walk would reach nothing.
        form->show();
        // The rows follow this order in the tests: 0 is the texture, 1 the XMG picture and 2 the
        // text file.
        Open(WriteArchive({{"textures\\tree.tm", Texture()},
                           {"sky.xmg", EncodeXmg(TestCard(20, 10, kFill), kFill)},
                           {"readme.txt", "hello"}}));
        SelectRows({0});
        // Events from setup are dropped, so each test sees only the events it causes itself.
        events.events.clear();
    }

    static std::string Description(QWidget* widget)
    {
        // The widget must have an accessible interface, because the result is used without a
        // check.
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description).toStdString();
    }
};

TEST_F(AccessibilityTest, EveryOperableObjectHasANameAndTheImageNumberIsLabelled)
{
    std::vector<std::string> unnamed;
    // The set records every object the walk reaches, so the loop below can prove that key controls
    // are in the tree. A control missing from the tree would otherwise pass the naming check just
    // by being absent.
    std::set<QObject*> seen;
    Walk(QAccessible::queryAccessibleInterface(form.get()), [&](QAccessibleInterface* object) {
        seen.insert(object->object());
        // Names are trimmed first, so a name made only of spaces counts as missing. A failure
        // lists the role number with the objectName, or "?" when there is no QObject.
        if (IsOperable(object->role()) && object->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.push_back(std::to_string(object->role()) + " " +
                              (object->object() ? object->object()->objectName().toStdString() : std::string("?")));
    });
    EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
    for (QObject* control : std::initializer_list<QObject*>{Ui().Edit2(), Ui().Browser().FilterBox(), Ui().ListView1(),
                                                            Ui().SpeedButton3(), Ui().Image1()})
        EXPECT_TRUE(seen.count(control)) << control->objectName().toStdString() << " not reached";

    QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(Ui().Edit2());
    EXPECT_EQ(spin->text(QAccessible::Name).toStdString(), "Image number");
    // The name must come with a real label-to-control link, checked here through Label5's buddy.
    EXPECT_EQ(Ui().Label5()->buddy(), Ui().Edit2());
    for (int panel = 0; panel < 3; ++panel)
        EXPECT_FALSE(Ui().StatusPanel(panel)->accessibleName().isEmpty()) << panel;
}

TEST_F(AccessibilityTest, ThePictureIsDescribedBySizeImageAndZoomAndTheListByItsCount)
{
    EXPECT_EQ(Description(Ui().Image1()), "Picture, 96 \u00D7 214 pixels, bark, zoom 100%");  // with its mipmaps
    // Switching CheckBox2 drops the stacked mipmaps and leaves the base 96 × 96 level. Settle lets
    // the update run before the description is read again.
    Ui().CheckBox2()->click();
    Settle();
    EXPECT_EQ(Description(Ui().Image1()), "Picture, 96 \u00D7 96 pixels, bark, zoom 100%");
    // The zoom change shows in the description at once, with no Settle needed.
    Ui().Viewer().SetZoom(app::PictureZoom::Scaled, 2.0);
    EXPECT_EQ(Description(Ui().Image1()), "Picture, 96 \u00D7 96 pixels, bark, zoom 200%");
    SelectRows({1});
    // The XMG entry has no image name, so that part is left out, and the 200% zoom carries over
    // across the change of selection.
    EXPECT_EQ(Description(Ui().Image1()), "Picture, 20 \u00D7 10 pixels, zoom 200%");

    EXPECT_EQ(Description(Ui().ListView1()), "3 entries");
    Ui().Browser().FilterBox()->setText(QStringLiteral("*.tm"));
    Settle();
    // Once the filter hides rows, the list's description reads "shown of total".
    EXPECT_EQ(Description(Ui().ListView1()), "1 of 3 entries");
}

// What a screen reader hears of the status bar after a selection: each
// segment's name and what it says now; and of a binary entry, its lines.
TEST_F(AccessibilityTest, StatusSegmentsAndTheHexViewCanBeRead)
{
    SelectRows({2});
    const auto heard = [](QWidget* widget, QAccessible::Text kind) {
        return QAccessible::queryAccessibleInterface(widget)->text(kind).toStdString();
    };
    EXPECT_EQ(heard(Ui().StatusPanel(0), QAccessible::Name), "Selected line");
    // Line numbers are one-based: selecting row index 2 reads "Line:3".
    EXPECT_EQ(heard(Ui().StatusPanel(0), QAccessible::Value), "Line:3");
    EXPECT_EQ(heard(Ui().StatusPanel(1), QAccessible::Name), "Archive");
    // The archive from setup was written without a name, and it is reported as a.xarc.
    EXPECT_EQ(heard(Ui().StatusPanel(1), QAccessible::Value), "File name: a.xarc");
    SelectRows({1});
    EXPECT_EQ(heard(Ui().StatusPanel(2), QAccessible::Name), "Preview time");
    // Only the label is checked, since the measured time changes from run to run.
    EXPECT_NE(heard(Ui().StatusPanel(2), QAccessible::Value).find("Extract time:"), std::string::npos);
    EXPECT_EQ(heard(Ui().Facts(), QAccessible::Name), "Picture facts");
    EXPECT_NE(heard(Ui().Facts(), QAccessible::Value).find("20 \u00D7 10"), std::string::npos)
        << heard(Ui().Facts(), QAccessible::Value);

    Ui().HexView1()->setChecked(true);
    // Settle lets the bytes view appear before its visibility is asserted.
    Settle();
    ASSERT_TRUE(Ui().BytesView()->isVisible());
    const std::string lines = heard(Ui().BytesView()->Hex(), QAccessible::Value);
    // The text must start with the line at offset 0 and hold a second line, after a newline, at
    // offset 0x10: sixteen bytes per line.
    EXPECT_EQ(lines.rfind("0000000000  ", 0), 0u) << lines;
    EXPECT_NE(lines.find("\n0000000010  "), std::string::npos) << lines;
}

// Controls that show only now and then are named too: the filter box's
// clear button once something is typed, and the description a click on
// which shows the chunk list or the bone rows.
TEST_F(AccessibilityTest, TheFilterClearButtonAndTheClickableDescriptionAreNamed)
{
    Ui().Browser().FilterBox()->setText(QStringLiteral("tree"));
    Settle();
    int clearButtons = 0;
    // Hidden tool buttons are skipped. Once text is typed, exactly one visible button, the clear
    // button, must appear, and it must be named.
    for (QToolButton* button : Ui().Browser().FilterBox()->findChildren<QToolButton*>()) {
        if (!button->isVisible())
            continue;
        ++clearButtons;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).toStdString(),
                  "Empty the filter");
    }
    EXPECT_EQ(clearButtons, 1);
    SelectRows({0});
    EXPECT_EQ(Description(Ui().Label3()), "Click for the chunk list");
    EXPECT_EQ(Ui().Label3()->toolTip().toStdString(), "Click for the chunk list");

    CirFixture mesh;
    mesh.materials = {{"hull", "hull.tm", 2}};
    // The material, bone and mesh values only need to form a mesh that loads; the test reads
    // nothing from them except the description.
    mesh.bones = {{0x3F800000u, 0, 0, 0xFFFFFFFFu}};
    mesh.meshes = {{0, {{0, 1}, {2, 1}}, 1}};
    // The filter is emptied first, or "tree" would hide the new archive's only entry.
    Ui().Browser().FilterBox()->clear();
    Open(WriteArchive({{"ship.cir", BuildCir(mesh)}}, "mesh.xarc"));
    SelectRows({0});
    EXPECT_EQ(Description(Ui().Label3()), "Click for the bone rows");
    EXPECT_EQ(Ui().Label3()->toolTip().toStdString(), "Click for the bone rows");
}

TEST_F(AccessibilityTest, TabGoesFromTheFilterThroughTheListAndThePictureControlsIntoThePreview)
{
    const std::vector<QWidget*> expected = {Ui().Browser().FilterBox(), Ui().Browser().FolderPane(),
                                            Ui().ListView1(),           Ui().Edit2(),
                                            Ui().CheckBox2(),           Ui().CheckBox1(),
                                            Ui().SpeedButton1(),        Ui().SpeedButton2(),
                                            Ui().SpeedButton3(),        Ui().PreviewTabs()};
    std::vector<QWidget*> order;
    QWidget* at = Ui().Browser().FilterBox();
    // The focus chain is walked from the filter box and each expected widget is recorded on its
    // first visit only. Unlisted widgets may sit between them, but the relative order must match.
    // The 200-step cap stops the walk on the circular chain.
    for (int step = 0; step < 200 && order.size() < expected.size(); ++step, at = at->nextInFocusChain())
        if (std::find(expected.begin(), expected.end(), at) != expected.end() &&
            std::find(order.begin(), order.end(), at) == order.end())
            order.push_back(at);
    EXPECT_EQ(order, expected);
    for (QToolButton* button : {Ui().SpeedButton1(), Ui().SpeedButton2(), Ui().SpeedButton3()}) {
        // Each picture button must be reachable with Tab, not only by mouse, and must carry its
        // own name.
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << button->objectName().toStdString();
        EXPECT_FALSE(button->accessibleName().isEmpty());
    }
    // A tool tip names the key for its action in parentheses.
    EXPECT_EQ(Ui().SpeedButton1()->toolTip().toStdString(), "Brighter (+)");
    EXPECT_EQ(Ui().SpeedButton3()->toolTip().toStdString(), "Brightness back to 100% (Esc)");
}

// Under a dark palette no part of the window stays white: its colours
// come from the palette (the picture's own pixels aside).
TEST_F(AccessibilityTest, ADarkPaletteLeavesNoWhiteAreas)
{
    // The palette is saved so it can be restored, leaving later tests in the same process
    // unaffected. The Fusion style is used because it draws its colours from the palette.
    const QPalette before = QApplication::palette();
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(fusion);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Base, QColor(0x25, 0x25, 0x25));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
    QApplication::setPalette(dark);
    // The text view is chosen so the picture's own pixels don't enter the count.
    SelectRows({2});  // the text view
    // A fixed size makes the pixel threshold below comparable from run to run.
    form->resize(800, 600);
    Settle();
    const QImage shot = form->grab().toImage();
    // Only pure white counts; near-white pixels are not counted.
    int white = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            white += shot.pixel(x, y) == qRgb(255, 255, 255);
    // The palette and style are put back before the check. The style is set back to Fusion rather
    // than to the style used before the test.
    QApplication::setPalette(before);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Fewer than one pixel in 500 may be white: at 800 × 600 that allows at most 959.
    EXPECT_LT(white, shot.width() * shot.height() / 500) << white << " white pixels";
}

}  // namespace
}  // namespace morvek::testing
