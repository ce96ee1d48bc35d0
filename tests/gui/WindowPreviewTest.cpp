/*
 * Drives the main window through the WindowTest fixture and checks what each kind of archive entry
 * shows: XMG pictures, TM textures, CIR meshes and plain files. Each test selects list rows, then
 * reads the picture, the header label, the status panels and the recorded events (messages and
 * beeps). It also checks the brightness buttons, saving, and settings written to and read back
 * from the INI file. SetUp opens one archive and clears the events, so every test sees only what
 * its own steps caused. The last three tests call EntryPreviews, PictureSaving and the
 * stored-number functions directly, without a window.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <regex>

#include "WindowFixture.h"
#include "_MyFunc/NumberFormat.h"
#include "document/ArchiveEditing.h"
#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/cir/CirText.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/Brightness.h"
#include "preview/PictureSaving.h"
#include "qtsupport/WindowSettings.h"
#include "settings/IniFile.h"
#include "settings/StoredNumber.h"
#include "support/RecordingEvents.h"

namespace morvek::testing {
namespace {

using namespace morvek::fixtures;

// Passed both to TestCard and to EncodeXmg, so the first pixel of a decoded card reads 10 200 30,
// which is 0A C8 1E in hex, as the header caption expects.
constexpr std::uint8_t kFill[3] = {10, 200, 30};

// Equal arguments give equal bytes, so a test can rebuild an entry's content to compute the
// picture the window should show.
std::string Xmg(int width, int height)
{
    return EncodeXmg(TestCard(width, height, kFill), kFill);
}

// Runs the same two-step decode, ReadXMG then XMGToBitmap, to give a reference bitmap for
// comparing with what the window displays.
std::unique_ptr<Bitmap> Decoded(const std::string& xmgBytes)
{
    TXMGFile xmg;
    ReadXMG(AsBytes(xmgBytes), xmg, PresentAfterCall{});
    return XMGToBitmap(xmg, PresentAfterCall{});
}

// The && stops before std::equal unless width and height match, and then only a's ByteCount bytes
// are compared with b's.
bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bytes(), a.Bytes() + a.ByteCount(), b.Bytes());
}

// A palette chunk followed by two images. The window first shows "bark" (16×16), and the
// image-number spin box set to 2 shows "leaf" (8×4).
std::string TwoImageTexture()
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("bark", TestCard(16, 16, kFill)),
                 EncodeTmImage("leaf", TestCard(8, 4, kFill))};
    return BuildTm(tm);
}

// A header whose identifier the reader rejects and no chunks, so a preview yields both the
// wrong-identifier and the "BitMap = 0" messages.
std::string WrongIdentifierTexture()
{
    TmFileSpec tm;
    tm.identifier = std::string(4, '\0');
    return BuildTm(tm);
}

// The signature is a parameter so that a second entry can differ from the default only there. The
// reader then reports a wrong signature but keeps the materials read before the check.
std::string Mesh(const std::string& signature = "-noselgroup-")
{
    CirFixture cir;
    cir.materials = {{"hull", "hull.tm", 2}};
    cir.bones = {{0x3F800000u, 0, 0, 0xFFFFFFFFu}};
    cir.meshes = {{0, {{0, 1}, {2, 1}}, 1}};
    cir.signature = signature;
    return BuildCir(cir);
}

// Shares one archive of nine entries across the tests, with the row that SelectRows uses noted
// beside each entry.
class PreviewTest : public WindowTest {
protected:
    // The events are cleared after Open, so anything reported while opening never appears in a
    // test's expected event list.
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        // zero.xmg holds only a header and empty.xmg holds no bytes. Both report "Size of file =
        // 0", but the beep and the message come in opposite orders.
        archive_ = WriteArchive({{"pics\\sky.xmg", Xmg(20, 10)},        // 0
                                 {"FLAT.XMG", Xmg(6, 4)},               // 1
                                 {"zero.xmg", XmgHeader({})},           // 2
                                 {"empty.xmg", ""},                     // 3
                                 {"tree.tm", TwoImageTexture()},        // 4
                                 {"bad.tm", WrongIdentifierTexture()},  // 5
                                 {"ship.cir", Mesh()},                  // 6
                                 {"wreck.cir", Mesh("-noselgroup_")},   // 7
                                 {"notes.txt", "hello"}});              // 8
        Open(archive_);
        events.events.clear();
    }

    // Settles once after all the clicks, so repeated presses compound before the window handles
    // pending events.
    void PressButton(QToolButton* button, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            button->click();
        Settle();
    }

    std::string StoredBrightness() const
    {
        return IniFile::Load(SettingsPath()).Value("TForm1", "Brightness1").value_or("<none>");
    }

    std::string archive_;
};

TEST_F(PreviewTest, AnXmgShowsItsPictureHeaderAndTiming)
{
    // Selecting a good picture reports nothing, so the event list stays empty.
    SelectRows({0});
    EXPECT_TRUE(events.events.empty());
    ASSERT_NE(Ui().Image1()->Picture(), nullptr);
    EXPECT_TRUE(SamePixels(*Ui().Image1()->Picture(), *Decoded(Xmg(20, 10))));
    // Only the first 29 characters are compared: the decimal and hex RGB of the first pixel,
    // ending in a carriage return.
    EXPECT_EQ(Caption(Ui().Label3()).substr(0, 29), "RGB: 10 200 30  [ 0A C8 1E ]\r");
    // Accepts either decimal separator and requires exactly three decimals, so the check does not
    // depend on the locale or on how long extraction took.
    EXPECT_TRUE(std::regex_match(Panel(2), std::regex(" Extract time: \\d+[.,]\\d{3} sec\\.")));
    EXPECT_EQ(Panel(0), "Line:1");
    EXPECT_EQ(Ui().Image1()->width(), 20);
    EXPECT_TRUE(Ui().Savepicture1()->isEnabled());
    EXPECT_TRUE(Ui().SpeedButton1()->isVisible());
    // For an XMG the reset button stays hidden. The Esc test depends on this.
    EXPECT_FALSE(Ui().SpeedButton3()->isVisible());
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 100%");

    // The doubling checkbox changes only the displayed size: 20×10 becomes 40×20.
    Ui().CheckBox1()->click();
    EXPECT_EQ(Ui().Image1()->width(), 40);
    EXPECT_EQ(Ui().Image1()->height(), 20);
}

TEST_F(PreviewTest, XmgFailuresKeepThePreviousPicture)
{
    SelectRows({1});
    const Bitmap* before = Ui().Image1()->Picture();
    ASSERT_NE(before, nullptr);
    const auto kept = Decoded(Xmg(6, 4));

    // A failed read leaves the last good picture shown, but the header caption switches to the
    // failed entry's zeros.
    SelectRows({2});
    EXPECT_EQ(events.events, (std::vector<std::string>{"message: Error. Size of file = 0.", "beep"}));
    EXPECT_TRUE(SamePixels(*Ui().Image1()->Picture(), *kept));
    EXPECT_EQ(Caption(Ui().Label3()).substr(0, 10), "RGB: 0 0 0");
    // Saving stays enabled because a picture is still shown.
    EXPECT_TRUE(Ui().Savepicture1()->isEnabled());

    events.events.clear();
    SelectRows({3});
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Error. Size of file = 0."}));

    events.events.clear();
    // Index -1 means no entry is chosen, which gives its own message after the beep.
    form->ReadImage2(archive_, -1);
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Error. Select any file"}));

    events.events.clear();
    // With the archive gone, selecting reports the missing path and still keeps the old picture.
    std::filesystem::remove(archive_);
    SelectRows({0});
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"beep", "message: Error. File '" + archive_ + "' is not exists."}));
    EXPECT_TRUE(SamePixels(*Ui().Image1()->Picture(), *kept));
}

TEST_F(PreviewTest, ATextureShowsTheChosenImageWithItsControls)
{
    SelectRows({4});
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(Ui().TMImageName(), "bark");
    EXPECT_TRUE(Ui().Edit2()->isVisible());
    EXPECT_TRUE(Ui().SpeedButton3()->isVisible());
    // The spin box's upper bound is 2, the number at which "leaf" shows.
    EXPECT_EQ(Ui().Edit2()->maximum(), 2);
    // With mipmaps shown, the expected height reads as the halving heights 16, 8, 4, 2, 1 with 4
    // between each, 47 in all.
    EXPECT_EQ(Ui().Image1()->Picture()->Height(), 16 + 4 + 8 + 4 + 4 + 4 + 2 + 4 + 1);

    Ui().Edit2()->setValue(2);
    Settle();
    EXPECT_EQ(Ui().TMImageName(), "leaf");
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 8);
    // Turning mipmaps off leaves only the leaf image's own 4 rows.
    Ui().CheckBox2()->click();
    Settle();
    EXPECT_EQ(Ui().Image1()->Picture()->Height(), 4);
    EXPECT_EQ(Caption(Ui().Label3()).substr(0, 15), "Identifer: BIFF");

    events.events.clear();
    // Clicking the header of a texture gives one message listing the chunks. Chunk 0, the palette,
    // reports no width or height.
    form->Label3Click();
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].substr(0, 22), "message: 0)  W:0 H:0\r\n");
}

TEST_F(PreviewTest, ATextureWithoutPictureReportsAndKeepsThePrevious)
{
    SelectRows({4});
    const Bitmap& shown = *Ui().Image1()->Picture();
    // The bytes are copied because the reference to the shown bitmap may no longer be valid once
    // another entry is read.
    const std::vector<std::uint8_t> before(shown.Bytes(), shown.Bytes() + shown.ByteCount());
    SelectRows({5});
    // Both reader messages come before the single beep.
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"message: Error. Wrong identifer : '", "message: Error. BitMap = 0.", "beep"}));
    EXPECT_EQ(Caption(Ui().Label3()), "Identifer: ");
    EXPECT_EQ(Ui().TMImageName(), "");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Ui().Image1()->Picture()->Bytes()));
    // With no image to choose, the image-number box is hidden.
    EXPECT_FALSE(Ui().Edit2()->isVisible());
    EXPECT_TRUE(Ui().Savepicture1()->isEnabled());
}

TEST_F(PreviewTest, AMeshShowsItsSummaryAndTheClickPicksRowsByModifierKeys)
{
    SelectRows({6});
    TCirFile cir;
    ReadCirFile(AsBytes(Mesh()), cir, PresentAfterCall{});
    EXPECT_EQ(Caption(Ui().Label3()), CirDisplayText(cir));
    EXPECT_TRUE(Ui().Label3()->isVisible());
    EXPECT_FALSE(Ui().ScrollBox1()->isVisible());
    EXPECT_FALSE(Ui().Savepicture1()->isEnabled());

    // Modifier keys pick the summary level: none gives 1, Shift gives 2, Control gives 0, and both
    // give 2, so Shift wins over Control.
    const struct {
        bool shift, control;
        int level;
    } clicks[] = {{false, false, 1}, {true, false, 2}, {false, true, 0}, {true, true, 2}};
    for (const auto& click : clicks) {
        events.events.clear();
        events.shiftDown = click.shift;
        events.controlDown = click.control;
        form->Label3Click();
        EXPECT_EQ(events.events, std::vector<std::string>{"message: " + CirSummaryText(cir, click.level)});
    }
}

TEST_F(PreviewTest, ALongMeshTextComesAPageAtATimeAsTheViewScrollsDown)
{
    CirFixture many;
    many.materials = {{"hull", "hull.tm", 2}};
    many.bones = {{0x3F800000u, 0, 0, 0xFFFFFFFFu}};
    // 6000 meshes make the display text longer than the label's first page, so the caption starts
    // as a strict prefix of it.
    many.meshes.assign(6000, {0, {{0, 1}}, 1});
    const std::string bytes = BuildCir(many);
    Open(WriteArchive({{"fleet.cir", bytes}}, "fleet.xarc"));
    SelectRows({0});
    TCirFile cir;
    ReadCirFile(AsBytes(bytes), cir, PresentAfterCall{});
    const std::string whole = CirDisplayText(cir);
    std::string caption = Caption(Ui().Label3());
    ASSERT_LT(caption.size(), whole.size());
    EXPECT_EQ(whole.compare(0, caption.size(), caption), 0);

    QScrollBar* bar = Ui().Label3Scroll()->verticalScrollBar();
    // Each scroll to the bottom should append the next page. The 100-page bound ends the loop if
    // it never catches up.
    for (int page = 0; page < 100 && caption.size() < whole.size(); ++page) {
        bar->setValue(bar->maximum());
        Settle();
        caption = Caption(Ui().Label3());
    }
    EXPECT_EQ(caption, whole);
}

TEST_F(PreviewTest, AMeshWithAWrongSignatureShowsWhatWasRead)
{
    SelectRows({7});
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Wrong signature 1"}));
    const std::string caption = Caption(Ui().Label3());
    // The materials read before the bad signature are shown, but none of the "MaterInd" lines that
    // would follow them.
    EXPECT_NE(caption.find("0 hull :: hull.tm :: 2\r\n\r\n"), std::string::npos);
    EXPECT_EQ(caption.find("MaterInd"), std::string::npos);
}

TEST_F(PreviewTest, OtherEntriesClearThePreviewAndClicksOnTheLabelDoNothing)
{
    SelectRows({0});
    // A plain text entry hides the picture, clears the caption and disables saving.
    SelectRows({8});
    EXPECT_FALSE(Ui().ScrollBox1()->isVisible());
    EXPECT_EQ(Caption(Ui().Label3()), "");
    EXPECT_FALSE(Ui().Savepicture1()->isEnabled());
    EXPECT_NE(Panel(2), "");  // the last timing stays
    events.events.clear();
    // Header clicks do nothing both with a non-preview entry selected and with no selection at
    // all.
    form->Label3Click();
    Ui().ListView1()->clearSelection();
    Settle();
    form->Label3Click();
    EXPECT_TRUE(events.events.empty());
}

TEST_F(PreviewTest, OpeningAnArchiveAgainHidesThePreviewAndDisablesSaving)
{
    SelectRows({0});
    ASSERT_TRUE(Ui().Savepicture1()->isEnabled());
    // Reopening resets the preview state, while extraction stays available.
    Open(archive_);
    EXPECT_FALSE(Ui().Savepicture1()->isEnabled());
    EXPECT_TRUE(Ui().Extract1()->isEnabled());
    EXPECT_FALSE(Ui().ScrollBox1()->isVisible());
    EXPECT_EQ(Caption(Ui().Label3()), "");
}

TEST_F(PreviewTest, BrightnessButtonsCompoundAndAreStoredAtOnce)
{
    SelectRows({0});
    PressButton(Ui().SpeedButton1());
    // One press writes at once the single-precision step factor in its widened double form, 15
    // significant digits.
    EXPECT_EQ(StoredBrightness(), "1.04999995231628");
    PressButton(Ui().SpeedButton1(), 9);
    // Ten compounding presses: 1.05 raised to the 10th is about 1.629, shown as 163%.
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 163%");
    auto expected = Decoded(Xmg(20, 10));
    // The expected picture is the fresh decode adjusted once by the total factor. Brightening the
    // already-brightened picture step by step could round differently and fail this comparison.
    AdjustBrightness(*expected, FactorAfterPresses(10));
    EXPECT_TRUE(SamePixels(*Ui().Image1()->Picture(), *expected));
    PressButton(Ui().SpeedButton3());
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 100%");
    // The reset is stored at once, written as "1".
    EXPECT_EQ(StoredBrightness(), "1");
    PressButton(Ui().SpeedButton2(), 3);
    // Three darker steps from 100% give 86%.
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 86%");
}

// A brightness button shows the picture again without decoding it, but only
// while the archive file is the one its catalogue was read from: another
// file put in its place makes the read refused, never the old picture shown
// brighter.
TEST_F(PreviewTest, ABrightnessButtonAfterTheArchiveChangedOnDiskShowsNoOldPicture)
{
    SelectRows({0});
    PressButton(Ui().SpeedButton1());
    auto expected = Decoded(Xmg(20, 10));
    AdjustBrightness(*expected, FactorAfterPresses(1));
    EXPECT_TRUE(SamePixels(*Ui().Image1()->Picture(), *expected));
    ASSERT_TRUE(events.events.empty()) << ::testing::PrintToString(events.events);

    // A different colour, so the old and the new picture can be told apart.
    const std::uint8_t other[3] = {250, 5, 90};
    // The new archive is written beside the old one and renamed over it, so the path stays the
    // same while the file is different.
    WriteFile(dir_ / "new.xarc", BuildXArc({{"pics\\sky.xmg", EncodeXmg(TestCard(20, 10, other), other)}}));
    std::filesystem::rename(dir_ / "new.xarc", archive_);
    Ui().SpeedButton1()->click();  // before the window hears of the change
    ASSERT_FALSE(events.events.empty());
    EXPECT_NE(events.events.front().find("changed on disk after it was opened"), std::string::npos)
        << ::testing::PrintToString(events.events);
    EXPECT_TRUE(SamePixels(*Ui().Image1()->Picture(), *expected)) << "the last picture shown stays as it was";

    // Once events are processed the window learns of the change. Selecting again reads the new
    // archive, and the refused click still raised the factor, so two presses apply.
    Settle();
    SelectRows({0});
    auto replaced = Decoded(EncodeXmg(TestCard(20, 10, other), other));
    AdjustBrightness(*replaced, FactorAfterPresses(2));
    // Polls in 20 ms steps for up to 5 seconds, since the new picture can arrive after selection
    // returns.
    for (int waited = 0; waited < 5000 && !SamePixels(*Ui().Image1()->Picture(), *replaced); waited += 20)
        QTest::qWait(20);
    EXPECT_TRUE(SamePixels(*Ui().Image1()->Picture(), *replaced));
}

TEST_F(PreviewTest, SavingWritesTheDecodedPictureAtFactorOneInTheChosenFormat)
{
    // With no picture, saving beeps and reports an empty image without opening a dialog.
    form->Button1Click();
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Image is empty."}));
    EXPECT_TRUE(dialogs.saveProposals.empty());

    SelectRows({0});
    PressButton(Ui().SpeedButton1(), 3);
    // A .jpg name paired with filter index 1 checks that the format follows the chosen filter, not
    // the extension.
    const std::string bmp = dir_ / "really-a-bmp.jpg";
    const std::string jpeg = dir_ / "picture.jpg";
    const std::string png = dir_ / "picture.png";
    // The indices match the filter list below: 0 JPEG, 1 BMP, 2 PNG.
    dialogs.saveAnswers = {app::SaveChoice{bmp, 1}, app::SaveChoice{jpeg, 0}, app::SaveChoice{png, 2}};
    for (int i = 0; i < 3; ++i)
        Ui().Savepicture1()->trigger();
    EXPECT_EQ(dialogs.saveProposals.front(), "pics/sky");  // "\\" between folders is a folder separator
    EXPECT_EQ(dialogs.saveFilters,
              (std::vector<std::string>{"Jpeg image (*.jpg)", "Bitmap image (*.bmp)", "PNG image (*.png)"}));
    const std::string bmpBytes = ReadFile(bmp);
    ASSERT_EQ(bmpBytes.substr(0, 2), "BM");
    const auto decoded = Decoded(Xmg(20, 10));
    // Bottom-up BGR rows of 60 bytes: the first stored pixel is the bottom-left one.
    const std::uint8_t* bottomLeft = decoded->Row(9);
    // The saved pixels equal the plain decode despite three presses, so saving uses factor one.
    // Offset 54 follows the 14-byte file header and 40-byte info header. Byte 54 is blue (index 2
    // of the RGB row) and byte 56 is red.
    EXPECT_EQ(static_cast<std::uint8_t>(bmpBytes[54]), bottomLeft[2]);
    EXPECT_EQ(static_cast<std::uint8_t>(bmpBytes[56]), bottomLeft[0]);
    // The files start with the JPEG start marker and the PNG signature, whose bytes 1 to 3 read
    // "PNG".
    EXPECT_EQ(ReadFile(jpeg).substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
    // Saving leaves the brightness as it was.
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 116%");

    SelectRows({4});
    // A nullopt answer cancels the dialog, so only the proposed name is checked: the texture's
    // current image name.
    dialogs.saveAnswers = {std::nullopt};
    form->Button1Click();
    EXPECT_EQ(dialogs.saveProposals.back(), "bark");
}

TEST_F(PreviewTest, SavingAfterAFailedPreviewWritesTheShownPictureUnderItsOwnNameAtFactorOne)
{
    SelectRows({1});
    PressButton(Ui().SpeedButton1(), 2);
    // zero.xmg fails, so FLAT.XMG's picture and the enabled save action remain.
    SelectRows({2});  // fails; the picture of FLAT.XMG stays, and so does saving
    ASSERT_TRUE(Ui().Savepicture1()->isEnabled());
    events.events.clear();
    const std::string bmp = dir_ / "flat.bmp";
    dialogs.saveAnswers = {app::SaveChoice{bmp, 1}};
    Ui().Savepicture1()->trigger();
    // The name comes from the entry whose picture is shown, not from the failed one.
    EXPECT_EQ(dialogs.saveProposals.back(), "FLAT");
    EXPECT_TRUE(events.events.empty());  // the failed preview did not run again
    const std::string bytes = ReadFile(bmp);
    ASSERT_EQ(bytes.substr(0, 2), "BM");
    const auto decoded = Decoded(Xmg(6, 4));
    const std::uint8_t* bottomLeft = decoded->Row(3);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[54]), bottomLeft[2]);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[55]), bottomLeft[1]);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[56]), bottomLeft[0]);
    // Two presses give 1.05 squared, 1.1025, shown as 110%.
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 110%");
    EXPECT_EQ(Caption(Ui().Label3()).substr(0, 10), "RGB: 0 0 0");  // the failed entry's header stays
}

TEST_F(PreviewTest, EscResetsTheBrightnessAlsoWhileTheButtonIsHiddenButEmptiesTheFilterInItsBox)
{
    SelectRows({0});
    PressButton(Ui().SpeedButton1(), 2);
    ASSERT_FALSE(Ui().SpeedButton3()->isVisible());
    // The window must be active so that the key click reaches the focused widget.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Ui().ListView1()->setFocus();
    // Esc in the list resets the factor even though the reset button is hidden, and the reset is
    // stored at once.
    QTest::keyClick(Ui().ListView1(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Ui().Brightness(), 1.0f);
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 100%");
    EXPECT_EQ(StoredBrightness(), "1");

    PressButton(Ui().SpeedButton1());
    QLineEdit* filter = Ui().Browser().FilterBox();
    filter->setFocus();
    filter->setText(QStringLiteral("sky"));
    Settle();
    // In the filter box Esc only empties the text. The single press after the reset stays at 105%.
    QTest::keyClick(filter, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(filter->text().isEmpty());
    EXPECT_EQ(Caption(Ui().Label6()), "Brightness: 105%");
}

TEST_F(PreviewTest, SettingsComeBackInANewWindow)
{
    Ui().CheckBox1()->click();
    Ui().CheckBox2()->click();
    PressButton(Ui().SpeedButton1(), 2);
    // Closing writes the settings, which are read back here before a new window is built.
    form->close();
    const IniFile settings = IniFile::Load(SettingsPath());
    EXPECT_EQ(settings.Value("TForm1", "OpenDialog1.FileName").value_or(""), archive_);
    EXPECT_EQ(settings.Value("TForm1", "CheckBox1.Checked").value_or(""), "1");
    // The mipmap box starts checked, so one click stores "0".
    EXPECT_EQ(settings.Value("TForm1", "CheckBox2.Checked").value_or(""), "0");

    // A fresh window must restore the checkboxes, the last archive path and the factor from the
    // file.
    form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    Settle();
    EXPECT_TRUE(Ui().CheckBox1()->isChecked());
    EXPECT_FALSE(Ui().CheckBox2()->isChecked());
    EXPECT_EQ(Ui().OpenDialog1FileName(), archive_);
    EXPECT_FLOAT_EQ(Ui().Brightness(), FactorAfterPresses(2));
}

TEST_F(PreviewTest, AStoredFactorIsTakenAtTheFirstShowAndKeptAsText)
{
    IniFile settings;
    // The comma is accepted as a decimal separator when the factor is read.
    settings.SetValue("TForm1", "Brightness1", "1,5");
    settings.SetValue("Other", "Keep", "this, too");
    ASSERT_TRUE(settings.Save(SettingsPath()));
    form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    Settle();
    EXPECT_FLOAT_EQ(Ui().Brightness(), 1.5f);
    form->close();
    const IniFile after = IniFile::Load(SettingsPath());
    // The stored text is written back unchanged as "1,5", not reformatted.
    EXPECT_EQ(after.Value("TForm1", "Brightness1").value_or(""), "1,5");
    // The lowercase lookup still finds "Other"/"Keep", and the other section survives the window's
    // save.
    EXPECT_EQ(after.Value("other", "keep").value_or(""), "this, too");
}

// The window keeps the last entry of each kind: a mesh read in between
// leaves the picture's record as it was, and a new picture replaces it whole.
TEST(EntryPreviews, KeepTheLastEntryOfEachKind)
{
    app::EntryPreviews previews;
    TXMGFile picture;
    picture.Width = 10;
    previews.Keep(std::move(picture));
    TCirFile mesh;
    mesh.MatLib.Materials.resize(1);
    previews.Keep(std::move(mesh));
    // A monostate changes neither record.
    previews.Keep(std::monostate{});
    EXPECT_EQ(previews.CurrentXMG().Width, 10);
    EXPECT_EQ(previews.CurrentCir().MatLib.Materials.size(), 1u);
    // A new empty picture replaces the old record whole, giving width 0, and leaves the mesh
    // record as it was.
    previews.Keep(TXMGFile{});
    EXPECT_EQ(previews.CurrentXMG().Width, 0);
    EXPECT_EQ(previews.CurrentCir().MatLib.Materials.size(), 1u);
    EXPECT_TRUE(previews.CurrentTM().Chunks.empty());
}

TEST(PictureSaving, ProposesANameByTheEntrysKind)
{
    app::EntryPreviews texture;
    TTMFile parsed;
    parsed.Chunks.resize(2);
    texture.Keep(std::move(parsed));
    texture.TMImageName = "bark";
    const app::EntryPreviews unread;
    const struct {
        const char* entry;
        const app::EntryPreviews& tm;
        const char* proposed;
    } cases[] = {
        {"pics\\sky.xmg", unread, "pics/sky"},  // "\\" between folders becomes "/"
        {"a.b\\FLAT.XMG", unread, "a.b/FLAT"}, {"tree.tm", texture, "bark"},
        {"tree.TM", unread, "tree3"},  // no chunks: the name and the image number
        {"notes.txt", texture, "last"},        {"pics.xmg\\readme", unread, "last"},  // the dot belongs to a folder
    };
    // Each case gets its own dialogs and settings. The file name starts as "last", so a case that
    // proposes nothing leaves it there. The 3 passed as the image number appears in "tree3".
    for (const auto& [entry, tm, proposed] : cases) {
        ScriptedDialogs dialogs;
        app::WindowSettings settings;
        app::PictureSaving saving(dialogs, settings);
        saving.SaveDialog1.FileName = "last";
        saving.ProposeNameFor(entry, tm, 3);
        EXPECT_EQ(saving.SaveDialog1.FileName, proposed) << entry;
    }
}

TEST(StoredNumber, TextToNumberRules)
{
    // The table fixes which forms are accepted and which are rejected, including cases where a
    // space or a sign's position decides the result.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"1,5", 1.5},
        {"1.5", 1.5},
        {" 2", 2.0},
        {"3E-1", 0.3},
        {"2  ", 2.0},
        {"-1.25", -1.25},
        {"+4", 4.0},
        {"   ", 0.0},
        {"0 7", 7.0},
        {"1e+2", 100.0},
        {"1.5x", std::nullopt},
        {"1..5", std::nullopt},
        {"5-", std::nullopt},
        {"", std::nullopt},
        {"1 5", std::nullopt},
        {" -2", std::nullopt},
        {"1E", std::nullopt},
        {"1E+", std::nullopt},
        {"e5", std::nullopt},
        {"1,5,0", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        const std::optional<double> parsed = ParseStoredNumber(text);
        ASSERT_EQ(parsed.has_value(), value.has_value()) << "'" << text << "'";
        if (value) {
            EXPECT_DOUBLE_EQ(*parsed, *value) << "'" << text << "'";
        }
    }
    // The format follows the decimal separator set here. It is set back to '\0' at the end so the
    // ',' does not carry over into later tests.
    SetDecimalSeparator('.');
    EXPECT_EQ(FormatStoredNumber(BrighterStep(1)), "1.04999995231628");
    EXPECT_EQ(FormatStoredNumber(1), "1");
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatStoredNumber(1.5), "1,5");
    SetDecimalSeparator('\0');
}

}  // namespace
}  // namespace morvek::testing
