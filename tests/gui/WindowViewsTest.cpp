// The views around the previews: text and hex views, the picture
// viewer's zoom and background, the picture facts and the Info tab.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QThread>
#include <QWheelEvent>

#include <fstream>
#include <functional>

#include "WindowFixture.h"
#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/cir/CirText.h"
#include "formats/xmg/XmgBitmap.h"
#include "preview/HexLines.h"
#include "settings/IniFile.h"
#include "support/PixelAt.h"
#include "support/RecordingEvents.h"

namespace morvek::testing {
namespace {

using namespace morvek::fixtures;
using app::PictureBackground;
using app::PictureZoom;

// The card's fill colour, used for the picture and texture entries.
constexpr std::uint8_t kFill[3] = {10, 200, 30};
// 2^30 = 1,073,741,824, which fits in a signed 32-bit value. kGiB − 1 is 0x3FFFFFFF.
constexpr std::int32_t kGiB = 1 << 30;

// Byte i holds i & 0xFF, so the line at 0x120 starts with 20 and offset 4095 holds FF.
std::string Counting(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(i & 0xFF);
    return bytes;
}

std::string Texture()
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("bark", TestCard(16, 16, kFill)),
                 EncodeTmImage("leaf", TestCard(8, 4, kFill))};
    return BuildTm(tm);
}

std::string Mesh()
{
    CirFixture cir;
    cir.materials = {{"hull", "hull.tm", 2}};
    cir.bones = {{0x3F800000u, 0, 0, 0xFFFFFFFFu}};
    cir.meshes = {{0, {{0, 1}, {2, 1}}, 1}};
    return BuildCir(cir);
}

// The process's peak resident memory in bytes, as the kernel counts it.
std::int64_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// On Linux, writing 5 to clear_refs resets the VmHWM peak, so later readings count only what
// follows.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class ViewsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fixed window size keeps the viewport, and so the fit and scroll results, the same on
        // every run.
        form->resize(800, 700);
        form->show();
        // Row indices are noted beside the entries. one.bin puts its W at offset 15, the last byte
        // of the first hex line.
        archive_ = WriteArchive({{"notes.txt", "h\xC3\xA9llo\r\nworld\nend"},                       // 0
                                 {"SETUP.INI", "caf\xE9=1\r\n\x93q\x94\r\n"},                       // 1
                                 {"data.dat", Counting(4096)},                                      // 2
                                 {"sky.xmg", EncodeXmg(TestCard(20, 10, kFill), kFill)},            // 3
                                 {"tree.tm", Texture()},                                            // 4
                                 {"ship.cir", Mesh()},                                              // 5
                                 {"one.bin", std::string(15, ' ') + "W" + std::string(16, ' ')}});  // 6
        Open(archive_);
        events.events.clear();
    }

    app::HexView& Hex() const { return *Ui().BytesView()->Hex(); }
    QString Text() const { return Ui().BytesView()->Text()->toPlainText(); }
    QSize ShownSize() const { return Ui().Image1()->size(); }
    // Presses a short cut of the View menu, as the key would.
    void Press(const QKeySequence& keys) const
    {
        for (QAction* item : Ui().View1()->actions())
            if (item->shortcuts().contains(keys)) {
                item->trigger();
                return;
            }
        ADD_FAILURE() << "no item for " << keys.toString().toStdString();
    }

    std::string archive_;
};

TEST_F(ViewsTest, TextEntriesShowAsTextInUtf8OrWindows1252)
{
    SelectRows({0});
    ASSERT_TRUE(Ui().BytesView()->isVisible());
    EXPECT_FALSE(Ui().BytesView()->ShowsHex());
    // The CRLF in the entry shows as a single newline.
    EXPECT_EQ(Text(), QString::fromUtf8("h\xC3\xA9llo\nworld\nend"));
    EXPECT_TRUE(Ui().BytesView()->Text()->isReadOnly());
    EXPECT_FALSE(Ui().BytesView()->Text()->LineNumbers());
    EXPECT_EQ(Caption(Ui().Label3()), "");

    SelectRows({1});
    // These bytes are not valid UTF-8, so the entry is shown through Windows-1252.
    EXPECT_EQ(Text(), QString::fromUtf8("caf\xC3\xA9=1\n\xE2\x80\x9Cq\xE2\x80\x9D\n"));
    Ui().LineNumbers1()->trigger();
    EXPECT_TRUE(Ui().BytesView()->Text()->LineNumbers());
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ViewsTest, ABinaryEntryShowsInHexWithTheRightBytesAtAnOffset)
{
    SelectRows({2});
    ASSERT_TRUE(Ui().BytesView()->isVisible());
    ASSERT_TRUE(Ui().BytesView()->ShowsHex());
    // The top line snaps to the 16-byte boundary below the offset: 0x125 gives 0x120.
    Hex().GoToOffset(0x125);
    EXPECT_EQ(Hex().TopOffset(), 0x120);
    // A ten-digit offset, sixteen hex bytes, then the bytes as text.
    EXPECT_EQ(Hex().LineAt(0x125).toStdString(),
              "0000000120  20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F   !\"#$%&'()*+,-./");
    // The ends may be given in either order. 0x12A to 0x128 selects the three bytes from 0x128
    // upward.
    Hex().SelectBytes(0x12A, 0x128);
    EXPECT_EQ(Hex().SelectedHex().toStdString(), "28 29 2A");
    Hex().CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "28 29 2A");
    // An offset past the end selects byte 4095, whose value is 4095 & 0xFF = FF.
    Hex().GoToOffset(1 << 20);  // past the end: the last byte
    EXPECT_EQ(Hex().SelectedHex().toStdString(), "FF");
    EXPECT_LT(Hex().TopOffset(), 4096);
}

TEST_F(ViewsTest, TheHexToggleShowsAnyEntryInHexBesideItsPreview)
{
    // With the toggle on, even a picture entry shows hex, and it is still decoded.
    Ui().HexView1()->trigger();
    SelectRows({3});
    ASSERT_TRUE(Ui().BytesView()->isVisible());
    ASSERT_TRUE(Ui().BytesView()->ShowsHex());
    EXPECT_NE(Ui().Image1()->Picture(), nullptr);  // the picture is still decoded
    SelectRows({0});
    EXPECT_TRUE(Ui().BytesView()->ShowsHex());  // text too
    Ui().HexView1()->trigger();
    EXPECT_FALSE(Ui().BytesView()->ShowsHex());
    // With the toggle off, a picture entry no longer shows the bytes view.
    SelectRows({3});
    EXPECT_FALSE(Ui().BytesView()->isVisible());
}

TEST_F(ViewsTest, AGibibyteEntryOpensInTheHexAndTextViewsWithoutReadingItWhole)
{
    const std::string huge = dir_ / "huge.xarc";
    // A sparse entry of 1 GiB whose only written bytes are at its start.
    ASSERT_TRUE(WriteSparseXArc(huge, {}, "huge.bin", kGiB,
                                "\x01\x02"
                                "HEAD"));
    const std::string text = dir_ / "text.xarc";
    std::string lines;
    // About 8 MiB of 80-character lines, more than the text view may load ahead.
    while (lines.size() < (std::size_t{8} << 20))
        lines += std::string(79, 'x') + "\n";
    ASSERT_TRUE(WriteSparseXArc(text, {}, "huge.txt", kGiB, lines));
    Settle();
    // The peak is reset after the archives are written, so building them does not count.
    ResetPeakResident();
    const std::int64_t before = PeakResidentBytes();
    ASSERT_GT(before, 0);

    Open(huge);
    SelectRows({0});
    ASSERT_TRUE(Ui().BytesView()->ShowsHex());
    // The third byte, 48, is the 'H' of "HEAD".
    EXPECT_EQ(Hex().LineAt(0).left(20).toStdString(), "0000000000  01 02 48");
    Hex().GoToOffset(kGiB - 1);
    // kGiB − 1 = 0x3FFFFFFF lies on the line starting 0x3FFFFFF0.
    EXPECT_EQ(Hex().LineAt(kGiB - 1).left(12).toStdString(), "003FFFFFF0  ");
    Ui().BytesView()->Hex()->repaint();
    // Growth under 64 MiB after showing both ends shows the entry was not read whole.
    EXPECT_LT(PeakResidentBytes() - before, std::int64_t{64} << 20);

    // The text view reads a few MiB ahead at most, whatever the window's pace.
    Open(text);
    SelectRows({0});
    ASSERT_FALSE(Ui().BytesView()->ShowsHex());
    EXPECT_GT(Ui().BytesView()->Text()->LoadedBytes(), 0);
    // Twenty 20 ms rounds of event processing give background loading time before the bound is
    // checked.
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(20);
        QApplication::processEvents();
    }
    EXPECT_LE(Ui().BytesView()->Text()->LoadedBytes(), std::int64_t{5} << 20);
}

TEST_F(ViewsTest, PicturesFitShowAtOneToOneAndZoom)
{
    SelectRows({3});
    EXPECT_EQ(ShownSize(), QSize(20, 10));  // its own size stays the default
    app::PictureViewer& viewer = Ui().Viewer();
    EXPECT_EQ(viewer.Zoom(), PictureZoom::OwnSize);

    Press(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // The numbers match steps of 1.25: 20×1.25 = 25 and 10×1.25 = 12.5, shown as 13.
    EXPECT_EQ(ShownSize(), QSize(25, 13));
    Press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    Press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Two steps down from there give 0.8 of the own size, 16×8.
    EXPECT_EQ(ShownSize(), QSize(16, 8));
    Press(QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(ShownSize(), QSize(20, 10));

    // One wheel notch up (angle delta 120) with Control held zooms in like Ctrl+Plus.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Ui().ScrollBox1()->viewport(), &wheel);
    EXPECT_EQ(ShownSize(), QSize(25, 13));

    viewer.SetZoom(PictureZoom::Fit);
    const QSize room = Ui().ScrollBox1()->viewport()->size();
    // Fit uses the smaller of the two ratios. A 600×400 viewport gives min(30, 40) = 30, so
    // 600×300.
    const double scale = std::min(room.width() / 20.0, room.height() / 10.0);
    EXPECT_EQ(ShownSize(), QSize(int(std::lround(20 * scale)), int(std::lround(10 * scale))));

    viewer.SetZoom(PictureZoom::OwnSize);
    Ui().CheckBox1()->click();
    EXPECT_EQ(ShownSize(), QSize(40, 20));
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 20);  // the picture itself never changes
}

// What a person sees of a picture larger than its pane, scrolled to its far
// corner, is the picture's own pixels there: at its own size, at twice its
// size, and zoomed to a size that is no multiple of it.
TEST_F(ViewsTest, APictureScrolledToItsCornerShowsItsOwnPixelsThere)
{
    const std::uint8_t fill[3] = {90, 20, 160};
    const std::string xmgBytes = EncodeXmg(TestCard(1600, 1200, fill), fill);
    Open(WriteArchive({{"big.xmg", xmgBytes}}, "big.xarc"));
    SelectRows({0});
    TXMGFile xmg;
    ReadXMG(AsBytes(xmgBytes), xmg, PresentAfterCall{});
    const std::unique_ptr<Bitmap> expected = XMGToBitmap(xmg, PresentAfterCall{});
    ASSERT_NE(expected, nullptr);
    QScrollArea& pane = *Ui().ScrollBox1();

    // The cases run in order on one window, so each starts from the state the previous one left.
    struct Case {
        const char* name;
        std::function<void()> choose;
    };
    const Case cases[] = {
        {"own size", [] {}},
        {"twice its size", [&] { Ui().CheckBox1()->click(); }},
        {"zoomed in once",
         [&] {
             // The previous case left doubling on, so this click turns it off before zooming in
             // from the own size.
             Ui().CheckBox1()->click();
             Press(QKeySequence(Qt::CTRL | Qt::Key_Plus));
         }},
    };
    for (const Case& c : cases) {
        c.choose();
        Settle();
        pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->maximum());
        pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
        Settle();
        const QImage seen = pane.viewport()->grab().toImage();
        const QSize shown = ShownSize();
        // The picture's top-left in viewport coordinates. It is negative once the pane is scrolled
        // into the picture.
        const QPoint corner = Ui().Image1()->mapTo(pane.viewport(), QPoint(0, 0));
        ASSERT_LT(corner.x(), 0) << c.name << ": the pane shows the picture's far part";
        int compared = 0;
        // Every seventh pixel in each direction is enough samples while keeping the loop short.
        for (int y = 0; y < seen.height(); y += 7)
            for (int x = 0; x < seen.width(); x += 7) {
                // Scales the viewport position back into the 1600×1200 picture by the ratio of
                // picture size to shown size.
                const int pictureX = (x - corner.x()) * 1600 / shown.width();
                const int pictureY = (y - corner.y()) * 1200 / shown.height();
                // Skips points past the picture's shown edge, where the pane shows only its
                // background.
                if (x - corner.x() >= shown.width() || y - corner.y() >= shown.height())
                    continue;
                const QRgb pixel = seen.pixel(x, y);
                const std::uint32_t own = PixelAt(*expected, pictureX, pictureY);
                const bool sameRun = PixelAt(*expected, std::max(0, pictureX - 1), pictureY) == own &&
                                     PixelAt(*expected, std::min(1599, pictureX + 1), pictureY) == own;
                if (!sameRun)
                    continue;  // at the edge of a block of one colour, rounding may pick its neighbour
                // Packs the screen pixel with red in the low byte, then green, then blue, the
                // layout the value from PixelAt is compared in.
                ASSERT_EQ(std::uint32_t(qRed(pixel)) | std::uint32_t(qGreen(pixel)) << 8 |
                              std::uint32_t(qBlue(pixel)) << 16,
                          own)
                    << c.name << " at " << x << "," << y;
                ++compared;
            }
        // Requiring over 100 comparisons stops the skips from letting a case pass without checking
        // anything.
        EXPECT_GT(compared, 100) << c.name;
        // Scrolls back so the next case's scroll to the maximum starts from the top-left.
        pane.horizontalScrollBar()->setValue(0);
        pane.verticalScrollBar()->setValue(0);
    }
}

// The zooms are one choice: choosing the chosen one keeps it, and "scale
// image x2", which acts on the picture at its own size only, is greyed out
// in the others.
TEST_F(ViewsTest, TheZoomsAreOneChoiceAndScaleTwiceActsOnlyAtTheOwnSize)
{
    SelectRows({3});
    QAction* fit = nullptr;
    QAction* own = nullptr;
    // Looks the zoom actions up by their visible text.
    for (QAction* item : Ui().View1()->actions()) {
        if (item->text() == QLatin1String("Fit picture to window"))
            fit = item;
        if (item->text() == QLatin1String("Picture at its own size"))
            own = item;
    }
    ASSERT_TRUE(fit && own);
    EXPECT_TRUE(own->isChecked());
    EXPECT_TRUE(Ui().CheckBox1()->isEnabled());
    fit->trigger();
    EXPECT_TRUE(fit->isChecked());
    EXPECT_FALSE(own->isChecked());
    EXPECT_FALSE(Ui().CheckBox1()->isEnabled());
    fit->trigger();  // chosen again: stays chosen
    EXPECT_TRUE(fit->isChecked());
    EXPECT_EQ(Ui().Viewer().Zoom(), PictureZoom::Fit);
    Press(QKeySequence(Qt::CTRL | Qt::Key_Plus));  // zoomed: none of the three
    EXPECT_FALSE(fit->isChecked() || own->isChecked());
    own->trigger();
    EXPECT_TRUE(own->isChecked());
    EXPECT_TRUE(Ui().CheckBox1()->isEnabled());
}

// The selected byte is drawn where its characters are, also at the end of
// a line, where cells placed by a rounded width would have drifted off.
TEST_F(ViewsTest, TheHexSelectionCoversItsCharacters)
{
    SelectRows({6});
    // Forces the hex view on, since one.bin would not be chosen for hex on its content alone.
    Ui().HexView1()->setChecked(true);
    Settle();
    ASSERT_TRUE(Ui().BytesView()->ShowsHex());
    Hex().SelectBytes(15, 15);
    const QImage shot = Hex().viewport()->grab().toImage();
    const QRgb base = Hex().palette().base().color().rgb();
    const QRgb highlight = Hex().palette().highlight().color().rgb();
    // The fractional advance of '0', one character cell in the hex view's font.
    const double cell = QFontMetricsF(Hex().font()).horizontalAdvance(QLatin1Char('0'));
    // Starts the scan one cell before the column of byte 0, so the offset column to the left is
    // left out.
    const int from = int(cell * double(CharColumnOfByte(0) - 1));
    int highFirst = shot.width(), highLast = -1, inkFirst = shot.width(), inkLast = -1;
    // Only the first text line is scanned, the one that holds byte 15.
    for (int y = 0; y < Hex().fontMetrics().height(); ++y)
        for (int x = from; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (pixel == highlight) {
                highFirst = std::min(highFirst, x);
                highLast = std::max(highLast, x);
            } else if (pixel != base) {
                inkFirst = std::min(inkFirst, x);
                inkLast = std::max(inkLast, x);
            }
        }
    ASSERT_GE(highLast, 0) << "no selection drawn";
    ASSERT_GE(inkLast, 0) << "no W drawn";
    // One pixel of slack on each side allows for antialiasing at the edges of the glyph.
    EXPECT_GE(inkFirst, highFirst - 1);  // the W lies within its cell's highlight
    EXPECT_LE(inkLast, highLast + 1);
}

// The facts in the status bar describe the image shown, as the image number
// and "Show mipmaps" change.
TEST_F(ViewsTest, TextureFactsFollowTheImageNumberAndTheMipmaps)
{
    SelectRows({4});
    EXPECT_NE(Ui().Facts()->text().toStdString().find("TM image bark"), std::string::npos);
    Ui().Edit2()->setValue(2);
    Settle();
    const std::string leaf = Ui().Facts()->text().toStdString();
    EXPECT_NE(leaf.find("TM image leaf"), std::string::npos) << leaf;
    Ui().CheckBox2()->click();
    Settle();
    // With mipmaps off, the facts start with the leaf image's own size, 8 × 4.
    EXPECT_EQ(Ui().Facts()->text().toStdString().rfind("8 \u00D7 4 ", 0), 0u) << Ui().Facts()->text().toStdString();
}

TEST_F(ViewsTest, TheZoomAndTheBackgroundPersist)
{
    // Each change is written at once, under its own PictureViewer section, with the zoom as a
    // percentage. Nothing is written under TForm1.
    Ui().Viewer().SetBackground(PictureBackground::Checkerboard);
    Ui().Viewer().SetZoom(PictureZoom::Scaled, 2.0);
    const IniFile stored = IniFile::Load(SettingsPath());
    EXPECT_EQ(stored.Value("PictureViewer", "Background").value_or(""), "checkerboard");
    EXPECT_EQ(stored.Value("PictureViewer", "Zoom").value_or(""), "200");
    EXPECT_FALSE(stored.Value("TForm1", "PictureViewer.Zoom"));

    // A new window must read back the background, the zoom mode and the scale.
    form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    Settle();
    EXPECT_EQ(Ui().Viewer().Background(), PictureBackground::Checkerboard);
    EXPECT_EQ(Ui().Viewer().Zoom(), PictureZoom::Scaled);
    EXPECT_DOUBLE_EQ(Ui().Viewer().Scale(), 2.0);
    Open(archive_);
    SelectRows({3});
    // At the stored scale of 2, the 20×10 picture shows at 40×20.
    EXPECT_EQ(ShownSize(), QSize(40, 20));
}

TEST_F(ViewsTest, PictureFactsGoToASegmentOfTheirOwn)
{
    SelectRows({3});
    const std::string xmg = Ui().Facts()->text().toStdString();
    // The facts begin with the size and the format, and end with a time in ms.
    EXPECT_EQ(xmg.rfind("20 \u00D7 10 \u00B7 XMG, tiles: ", 0), 0u) << xmg;
    EXPECT_EQ(xmg.substr(xmg.size() - 3), " ms");
    EXPECT_NE(Panel(2).find("Extract time"), std::string::npos);  // the time panel keeps its text

    SelectRows({4});
    const std::string tm = Ui().Facts()->text().toStdString();
    EXPECT_NE(tm.find("TM image bark, 216 colours"), std::string::npos) << tm;
    SelectRows({5});
    // A mesh has no picture facts, so the segment is empty.
    EXPECT_EQ(Ui().Facts()->text(), "");
}

TEST_F(ViewsTest, TheInfoTabShowsHeadersChunksAndTheMeshText)
{
    SelectRows({4});
    // The Info tab starts with the same header as the label.
    EXPECT_EQ(Ui().Info()->Text().left(15).toStdString(), "Identifer: BIFF");
    ASSERT_TRUE(Ui().Info()->DetailsButton()->isVisibleTo(Ui().Info()));
    // In the tab, the details button appends the chunk listing instead of opening a message box.
    Ui().Info()->DetailsButton()->click();
    EXPECT_NE(Ui().Info()->Text().indexOf(QStringLiteral("0)  W:0 H:0\n")), -1) << Ui().Info()->Text().toStdString();
    EXPECT_TRUE(events.events.empty());  // no message box

    SelectRows({5});
    TCirFile cir;
    ReadCirFile(AsBytes(Mesh()), cir, PresentAfterCall{});
    // The mesh text uses CRLF, which the tab shows as single newlines.
    auto plain = [](std::string text) {
        return QString::fromLatin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    EXPECT_EQ(Ui().Info()->Text(), plain(CirDisplayText(cir)));
    // Shift picks summary level 2, as it does for a label click.
    events.shiftDown = true;
    Ui().Info()->DetailsButton()->click();
    EXPECT_TRUE(Ui().Info()->Text().endsWith(plain(CirSummaryText(cir, 2))));
}

TEST_F(ViewsTest, LargeEntriesDecodeAsideWithTheirEventsInTheWrittenOrder)
{
    TmFileSpec wrong;
    wrong.identifier = std::string(4, '\0');
    // 2 MiB of padding makes the bad texture large as well, so both entries take the large-entry
    // path.
    const std::string padding(2 << 20, '\x7F');
    const std::string bigXmg = EncodeXmg(TestCard(1024, 1024, kFill), kFill);
    // The test relies on the picture being over 1 MiB.
    ASSERT_GT(bigXmg.size(), std::size_t{1} << 20);
    Open(WriteArchive({{"big.xmg", bigXmg}, {"bad.tm", BuildTm(wrong) + padding}}, "big.xarc"));
    events.events.clear();

    SelectRows({0});
    // A large good picture still reports nothing.
    EXPECT_TRUE(events.events.empty());
    TXMGFile xmg;
    ReadXMG(AsBytes(bigXmg), xmg, PresentAfterCall{});
    const auto expected = XMGToBitmap(xmg, PresentAfterCall{});
    ASSERT_NE(Ui().Image1()->Picture(), nullptr);
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 1024);
    EXPECT_TRUE(
        std::equal(expected->Bytes(), expected->Bytes() + expected->ByteCount(), Ui().Image1()->Picture()->Bytes()));

    SelectRows({1});
    // The events arrive in the same order as for a small bad texture, and the previous picture
    // stays.
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"message: Error. Wrong identifer : '", "message: Error. BitMap = 0.", "beep"}));
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 1024);  // the previous picture stays
    EXPECT_EQ(Caption(Ui().Label3()), "Identifer: ");
}

}  // namespace
}  // namespace morvek::testing
