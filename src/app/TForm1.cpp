/*
 * The main window shows a table of the open archive's entries above a preview area and a status
 * bar. Selecting a row leads to ListView1Change, which extracts the entry again from
 * OpenDialog1.FileName and, by its kind, shows an XMG or TM picture or CIR text; the spin box, the
 * check boxes and the brightness buttons run that preview again. Archive owns the entries and
 * model_ only views them, so the model is emptied before Archive is replaced or destroyed. Every
 * user action runs inside Guard. Window placement, options, brightness and recent archives persist
 * in one INI file, rewritten through UpdateSettingsFile.
 */
#include "TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QToolButton>
#include <QTableView>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "IniFile.h"
#include "StoredNumber.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/MyF.h"
#include "_MyFunc/NumberFormat.h"
#include "_MyFunc/TextCompare.h"
#include "formats/EntryKind.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xarc/Extract.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/Brightness.h"
#include "imaging/PictureWriters.h"

namespace morvek::app {

namespace {

// The window's settings are kept under this section name.
constexpr const char* kSettingsSection = "TForm1";
// Keys of their own, so that nothing of the window's section changes.
constexpr const char* kRecentSection = "Recent";
// Extractions beyond these show a progress dialog with Cancel.
constexpr std::size_t kProgressFromEntries = 20;
// 64 << 20 bytes is 64 MiB.
constexpr std::int64_t kProgressFromBytes = std::int64_t{64} << 20;

QString Latin1(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A label's caption shows its text up to the first zero byte.
void SetCaption(QLabel* label, const std::string& text)
{
    // Resizes the label to its new text straight away.
    label->setText(Latin1(ShownText(text)));
    label->adjustSize();
}

// The tag is a dynamic property that SpeedButton1Click reads back to tell the buttons apart; a
// fontPixels of 0 keeps the default font.
QToolButton* FlatButton(const QString& caption, int tag, int fontPixels, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setProperty("tag", tag);
    button->setFixedSize(23, 22);
    if (fontPixels > 0) {
        QFont font = button->font();
        font.setPixelSize(fontPixels);
        button->setFont(font);
    }
    return button;
}

std::string FileNamePart(const std::string& path)
{
    // Only the last path part: "/data/a.xarc" gives "a.xarc".
    return std::filesystem::path(path).filename().string();
}

std::string WithoutExtension(std::string_view name)
{
    // Cuts at the last dot: "rock.tm" gives "rock", "a.b.xmg" gives "a.b", and a name with no dot
    // stays whole.
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Reads the settings file, lets `change` set its values and writes it back,
// keeping every other key; the folder is made when missing.
void UpdateSettingsFile(const std::function<void(IniFile&)>& change)
{
    const std::string path = SettingsFilePath();
    std::error_code ignored;
    // Folder errors are ignored; if the folder cannot be made, Save fails and the old file stays
    // as it was.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    IniFile settings = IniFile::Load(path);
    change(settings);
    settings.Save(path);
}

std::string CurrentFolder()
{
    std::error_code ignored;
    // On error current_path gives an empty path, so the result is an empty string.
    return std::filesystem::current_path(ignored).string();
}

}  // namespace

// The order matters: the table gets its model before ConnectEvents connects to the selection model
// that setModel creates, and FormCreate runs last, once every widget exists.
TForm1::TForm1(FileDialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Morvek extractor"));
    setAcceptDrops(true);
    move(280, 115);
    resize(624, 614);

    BuildMenu();
    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setChildrenCollapsible(false);
    Splitter2->setHandleWidth(5);

    Panel3 = new QWidget(Splitter2);
    auto* listLayout = new QVBoxLayout(Panel3);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // A table without grid or row numbers looks like a report list and,
    // unlike a tree, keeps nothing per row: a million rows open at once.
    ListView1 = new QTableView(Panel3);
    // The model is a child of the table, so Qt deletes it with the table.
    model_ = new CatalogueModel(ListView1);
    ListView1->setModel(model_);
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is one font line plus 4 pixels high, so the view never measures rows one by one.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setFrameShape(QFrame::NoFrame);
    ListView1->setTabKeyNavigation(false);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Starting widths of the four columns, in pixels.
    const int widths[] = {300, 50, 70, 70};
    for (int column = 0; column < 4; ++column)
        header->resizeSection(column, widths[column]);
    // Lets eventFilter see Enter, Delete, + and - before the table handles them.
    ListView1->installEventFilter(this);
    listLayout->addWidget(ListView1);

    auto* lower = new QWidget(Splitter2);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(BuildPictureRow());
    lowerLayout->addWidget(BuildPreviewArea(), 1);
    Splitter2->addWidget(Panel3);
    Splitter2->addWidget(lower);
    // 614 is the starting window height: the list gets 347 pixels and the lower part the remaining
    // 267.
    Splitter2->setSizes({347, 614 - 347});
    setCentralWidget(Splitter2);
    BuildStatusBar();
    ConnectEvents();
    FormCreate();
}

TForm1::~TForm1()
{
    // The rows view Archive, which goes before the widgets do.
    model_->Fill(nullptr);
}

void TForm1::BuildMenu()
{
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    Open1 = File1->addAction(QStringLiteral("Open"));
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Recent1 = File1->addMenu(QStringLiteral("Recent"));
    // The menu is rebuilt each time it opens, so it shows the settings file as it is now.
    connect(Recent1, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    Extract1 = File1->addAction(QStringLiteral("Extract selected ..."));
    Extract1->setEnabled(false);
    Savepicture1 = File1->addAction(QStringLiteral("Save picture ..."));
    Savepicture1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Savepicture1->setEnabled(false);
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("Exit"));
}

QWidget* TForm1::BuildPictureRow()
{
    Panel4 = new QWidget(this);
    Panel4->setFixedHeight(28);
    auto* row = new QHBoxLayout(Panel4);
    row->setContentsMargins(7, 2, 7, 2);
    row->setSpacing(4);
    Label5 = new QLabel(QStringLiteral("Image number:"), Panel4);
    Edit2 = new QSpinBox(Panel4);
    // Allows only one image until ShowTmBranch raises the maximum for a TM entry.
    Edit2->setRange(1, 1);
    Edit2->setValue(1);
    Edit2->setFixedWidth(66);
    CheckBox2 = new QCheckBox(QStringLiteral("Show mipmaps"), Panel4);
    CheckBox2->setChecked(true);
    CheckBox1 = new QCheckBox(QStringLiteral("scale image x2"), Panel4);
    Label6 = new QLabel(QStringLiteral("Brightness:100%"), Panel4);
    // Tags 0, 1 and 2 make SpeedButton1Click brighten, darken or reset; esc keeps the default
    // font.
    SpeedButton1 = FlatButton(QStringLiteral("+"), 0, 16, Panel4);
    SpeedButton2 = FlatButton(QStringLiteral("-"), 1, 16, Panel4);
    SpeedButton3 = FlatButton(QStringLiteral("esc"), 2, 0, Panel4);
    for (QWidget* control : std::initializer_list<QWidget*>{Label5, Edit2, CheckBox2, CheckBox1, Label6, SpeedButton1,
                                                            SpeedButton2, SpeedButton3}) {
        row->addWidget(control);
        // Everything starts hidden; VisibleImageControls shows the controls by entry kind.
        control->hide();
    }
    row->addStretch(1);
    return Panel4;
}

QWidget* TForm1::BuildPreviewArea()
{
    Panel2 = new QWidget(this);
    auto* stack = new QStackedLayout(Panel2);
    // StackAll lays both areas over each other, so what is seen depends on the visibility that
    // VisibleImageControls and the branch methods set.
    stack->setStackingMode(QStackedLayout::StackAll);

    // The labels sit in a scrolling area of their own so that long texts
    // (a mesh summary, a chunk list) stay readable.
    Label3Scroll = new QScrollArea(Panel2);
    Label3Scroll->setFrameShape(QFrame::NoFrame);
    auto* labels = new QWidget(Label3Scroll);
    auto* labelsLayout = new QVBoxLayout(labels);
    labelsLayout->setContentsMargins(8, 8, 8, 8);
    Label4 = new QLabel(QStringLiteral("Image Header"), labels);
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label3 = new QLabel(labels);
    Label3->setTextInteractionFlags(Qt::NoTextInteraction);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The hand cursor marks the text as clickable; eventFilter routes the click to Label3Click.
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    labelsLayout->addWidget(Label4);
    labelsLayout->addWidget(Label3);
    labelsLayout->addStretch(1);
    Label3Scroll->setWidget(labels);
    Label3Scroll->setWidgetResizable(true);

    ScrollBox1 = new QScrollArea(Panel2);
    // Not resizable, so Image1 keeps the size SizeImageToPicture gives it and the area scrolls.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new PictureView(ScrollBox1);
    // Empty until a picture is shown.
    Image1->resize(0, 0);
    ScrollBox1->setWidget(Image1);

    stack->addWidget(Label3Scroll);
    stack->addWidget(ScrollBox1);
    stack->setCurrentWidget(ScrollBox1);
    return Panel2;
}

void TForm1::BuildStatusBar()
{
    // Panel 0 shows the line number, panel 1 the file name, and panel 2 times and results; only
    // the last panel stretches.
    const int widths[] = {70, 150, 50};
    for (int panel = 0; panel < 3; ++panel) {
        StatusPanels[panel] = new QLabel(this);
        StatusPanels[panel]->setMinimumWidth(widths[panel]);
        if (panel == 0)
            StatusPanels[panel]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(StatusPanels[panel], panel == 2 ? 1 : 0);
    }
}

void TForm1::ConnectEvents()
{
    // Turns a member handler into a slot that runs it inside Guard.
    const auto guarded = [this](void (TForm1::*handler)()) { return [this, handler] { Guard([&] { (this->*handler)(); }); }; };
    connect(Open1, &QAction::triggered, this, guarded(&TForm1::Open1Click));
    connect(Extract1, &QAction::triggered, this, guarded(&TForm1::BitBtn1Click));
    connect(Savepicture1, &QAction::triggered, this, guarded(&TForm1::Button1Click));
    connect(Exit1, &QAction::triggered, this, guarded(&TForm1::Exit1Click));
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { Guard([&] { ListView1ColumnClick(column); }); });
    // Many selection signals can come from one user action; the preview
    // runs once, after the action, when the current row has changed.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A signal that arrives while a run is already queued adds nothing.
        if (changePending_)
            return;
        changePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                changePending_ = false;
                // The queued run compares rows, so a change that keeps the same top row does not
                // extract again: extending a selection downward from row 4 keeps CurrentRow at 4.
                if (CurrentRow() != lastPreviewedRow_)
                    Guard([&] { ListView1Change(); });
            },
            Qt::QueuedConnection);
    });
    connect(CheckBox1, &QCheckBox::clicked, this, guarded(&TForm1::CheckBox1Click));
    connect(CheckBox2, &QCheckBox::clicked, this, guarded(&TForm1::Edit2Change));
    connect(Edit2, &QSpinBox::valueChanged, this, [this](int value) {
        // Stored before Edit2Change, because ShowTmBranch reads the image number from here.
        UpDown1Position = value;
        Guard([&] { Edit2Change(); });
    });
    // All three buttons share one handler, which tells them apart by their tag.
    for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton3})
        connect(button, &QToolButton::clicked, this, [this, button] { Guard([&] { SpeedButton1Click(button); }); });
}

// Only std::exception is caught and shown; anything else goes on to Qt.
void TForm1::Guard(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowMessage(ErrorReportText(error));
    }
}

// --- start-up and window ---------------------------------------------------------

void TForm1::FormCreate()
{
    Label3->setText(QString());
    ScrollBox1->show();
}

void TForm1::VisibleImageControls(bool pictureArea, bool imageNumber)
{
    // The first list is the picture area and the second the image-number row; the reset button esc
    // is shown with the image number, not with + and -.
    for (QWidget* control : std::initializer_list<QWidget*>{ScrollBox1, Label3, Label4, CheckBox1, CheckBox2, Label6,
                                                            SpeedButton1, SpeedButton2})
        control->setVisible(pictureArea);
    for (QWidget* control : std::initializer_list<QWidget*>{Label5, Edit2, SpeedButton3})
        control->setVisible(imageNumber);
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, and these do not reload settings.
    if (event->spontaneous())
        return;
    // RestoreSettings runs on every non-spontaneous show; FormShow reads the brightness only the
    // first time.
    RestoreSettings();
    Guard([&] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the close, while the widgets still hold their state.
    SaveSettings();
    QMainWindow::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only a single local file is accepted; Qt delivers a drop only after its enter was accepted,
    // so dropEvent can take the first URL without checking.
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const std::string path = FromQtPath(event->mimeData()->urls().front().toLocalFile());
    event->acceptProposedAction();
    Guard([&] { OpenArchive(path); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The release is consumed after Label3Click, so the label does nothing else with it.
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        Guard([&] { Label3Click(); });
        return true;
    }
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter previews the current row again even when it has not changed, which the selection
        // handler would skip.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Guard([&] { ListView1Change(); });
            return true;
        }
        // Delete is swallowed, so the table does nothing with it.
        if (key->key() == Qt::Key_Delete)
            return true;
        // + and - work from the list only while the brightness buttons are shown.
        if (SpeedButton1->isVisible() && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
            QToolButton* button = key->key() == Qt::Key_Plus ? SpeedButton1 : SpeedButton2;
            Guard([&] { SpeedButton1Click(button); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- archive and list ------------------------------------------------------------

void TForm1::Open1Click()
{
    // The last opened archive is the dialog's starting point.
    const std::optional<std::string> chosen = dialogs_.OpenFile(OpenDialog1.FileName, {"*.xarc (*.xarc)", "*.* (*)"});
    if (chosen)
        OpenArchive(*chosen);
}

void TForm1::OpenArchive(const std::string& path)
{
    try {
        // A trial open: only its open error is caught here, beeped and reported, while errors
        // during reading go up to Guard.
        TFileStream::OpenRead(path);
    } catch (const EFOpenError& error) {
        Beep();
        ShowMessage(ErrorReportText(error));
        return;
    }
    TXArc read;
    // Read into a local first, so a read that throws leaves the old archive and list in place.
    ReadXArc(path, read);
    // The rows refer into Archive, so the model lets go before Archive is replaced.
    model_->Fill(nullptr);
    Archive = std::move(read);
    // This is also the file that every later preview and extraction reads from.
    OpenDialog1.FileName = path;
    FillFileList();
    StatusPanels[1]->setText(QStringLiteral("File name: ") + ToQtPath(FileNamePart(path)));
    Extract1->setEnabled(model_->rowCount() > 0);
    ScrollBox1->hide();
    Label4->hide();
    Label3->setText(QString());
    CheckBox1->hide();
    VisibleImageControls(false, false);
    Savepicture1->setEnabled(false);
    // Remembered only after the archive was read and the list filled.
    RememberRecent(path);
}

void TForm1::FillFileList()
{
    // Reset so that the first selection in the new list previews even when its row number matches
    // the old one.
    lastPreviewedRow_ = -1;
    model_->Fill(&Archive);
}

void TForm1::ListView1ColumnClick(int column)
{
    SortColumn = column;
    model_->SortBy(SortColumn);
}

void TForm1::SelectEntry(const std::string& name)
{
    // Searches the rows in display order; the first exact name match becomes current and is
    // scrolled into view, and no match changes nothing.
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (Archive.FileName(static_cast<std::size_t>(model_->EntryOfRow(row))) == name) {
            ListView1->setCurrentIndex(model_->index(row, 0));
            ListView1->scrollTo(model_->index(row, 0));
            return;
        }
    }
}

int TForm1::CurrentRow() const
{
    // Gives the topmost selected row, not the table's current index: rows 5 to 7 plus row 2 give
    // 2, and no selection gives -1.
    int first = -1;
    for (const QItemSelectionRange& range : ListView1->selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

// --- selection and previews ---------------------------------------------------------

std::int32_t TForm1::SelectedEntry()
{
    // -2 means no usable row; -1 means the row maps outside the archive, which also beeps. Callers
    // show nothing for either.
    const int row = CurrentRow();
    if (!InRange(row, 0, Archive.Count() - 1))
        return -2;
    const std::int32_t entry = model_->EntryOfRow(row);
    if (!InRange(entry, 0, Archive.Count() - 1)) {
        Beep();
        return -1;
    }
    return entry;
}

void TForm1::ListView1Change()
{
    const int row = CurrentRow();
    // Recorded before any extraction, so the queued selection handler skips this row even if the
    // preview throws.
    lastPreviewedRow_ = row;
    // Shown one-based: row 0 appears as "Line:1".
    StatusPanels[0]->setText(QStringLiteral("Line:") + QString::number(row + 1));
    const std::int32_t entry = SelectedEntry();
    // Only a bad mapping disables saving; with no row the previous state stays.
    if (entry == -1)
        Savepicture1->setEnabled(false);
    if (entry < 0)
        return;
    switch (KindOfEntry(Archive.FileName(static_cast<std::size_t>(entry)))) {
    case EntryKind::Xmg: {
        Image1->SetStretch(false);
        StartTimer();
        // The timing from StartTimer covers extraction and decoding together.
        ReadImage2(OpenDialog1.FileName, entry);
        // Milliseconds become seconds with three decimals: 1234 ms shows as "1.234 sec.".
        StatusPanels[2]->setText(QStringLiteral(" Extract time: ") +
                                 QString::fromStdString(FixedText(ElapsedMs() / 1000.0, 3)) + QStringLiteral(" sec."));
        SizeImageToPicture();
        VisibleImageControls(true, false);
        Savepicture1->setEnabled(true);
        break;
    }
    case EntryKind::Tm:
        ShowTmBranch(entry);
        Savepicture1->setEnabled(true);
        break;
    case EntryKind::Cir:
        ShowCirBranch(entry);
        break;
    case EntryKind::Other:
        VisibleImageControls(false, false);
        Label3->setText(QString());
        Savepicture1->setEnabled(false);
        break;
    }
}

void TForm1::ShowPicture(std::unique_ptr<Bitmap> decoded)
{
    // Each new bitmap gets the current brightness once, as it arrives.
    Image1->SetPicture(std::move(decoded));
    SetBrightness(Brightness);
}

void TForm1::ReadImage2(const std::string& fileName, std::int32_t index)
{
    TMemoryStream stream;
    // A failed extraction leaves CurrentXMG, the caption and the picture as they were.
    if (!ExtractForPreview(fileName, index, Archive, stream))
        return;
    ClearXMG(CurrentXMG);
    ReadXMG(stream.Remaining(), CurrentXMG);
    SetCaption(Label3, XMGHeaderText(CurrentXMG));
    // With no bitmap, the previous picture stays on screen.
    if (std::unique_ptr<Bitmap> bitmap = XmgPreviewBitmap(CurrentXMG))
        ShowPicture(std::move(bitmap));
}

void TForm1::SizeImageToPicture()
{
    // With the x2 box checked, a 256 x 128 picture makes a 512 x 256 widget; no picture gives 0 x
    // 0.
    const int scale = CheckBox1->isChecked() ? 2 : 1;
    const Bitmap* picture = Image1->Picture();
    Image1->resize(picture ? picture->Width() * scale : 0, picture ? picture->Height() * scale : 0);
    Image1->SetStretch(true);
}

void TForm1::CheckBox1Click()
{
    SizeImageToPicture();
}

void TForm1::SetBrightness(float factor)
{
    // Every picture shown is freshly decoded, so the factor applies once.
    if (Bitmap* shown = Image1->Picture()) {
        AdjustBrightness(*shown, factor);
        Image1->update();
    }
    // Rounded to the nearest whole percent: a factor of 0.8999 shows 90%.
    const auto percent = static_cast<long long>(std::nearbyint(static_cast<double>(factor) * 100));
    Label6->setText(QStringLiteral("Brightness: ") + QString::number(percent) + QStringLiteral("%"));
}

// --- TM ---------------------------------------------------------------------------

void TForm1::ReadImageTM(const std::string& fileName, std::int32_t index, std::int32_t imageNumber, bool withMipmaps)
{
    TMemoryStream stream;
    if (!ExtractForPreview(fileName, index, Archive, stream))
        return;
    ClearTM(CurrentTM);
    ReadTM(stream.Remaining(), CurrentTM);
    SetCaption(Label3, TMHeaderText(CurrentTM));
    // TmPreviewBitmap also sets TMImageName, which Button1Click proposes as the file name.
    if (std::unique_ptr<Bitmap> bitmap = TmPreviewBitmap(CurrentTM, imageNumber, withMipmaps, TMImageName))
        ShowPicture(std::move(bitmap));
}

void TForm1::ShowTmBranch(std::int32_t index)
{
    Image1->SetStretch(false);
    // Reads with the remembered position, not with the spin box's clamped value.
    ReadImageTM(OpenDialog1.FileName, index, UpDown1Position, CheckBox2->isChecked());
    SizeImageToPicture();
    // The image-number row appears only for entries with more than one image.
    VisibleImageControls(true, CurrentTM.ImageCount > 1);
    // The spin box cannot hold a number above its maximum; the position
    // asked for is kept apart so that it survives entries with fewer images.
    const QSignalBlocker quiet(Edit2);
    // Signals are blocked, so neither call fires valueChanged, which would overwrite
    // UpDown1Position and redraw again; position 5 on a 3-image entry shows 3 and keeps 5.
    Edit2->setMaximum(std::max(1, CurrentTM.ImageCount));
    Edit2->setValue(std::min(UpDown1Position, Edit2->maximum()));
}

// Serves both the spin box and the mipmap box; only a TM entry is redrawn.
void TForm1::Edit2Change()
{
    const std::int32_t entry = SelectedEntry();
    if (entry < 0)
        return;
    if (KindOfEntry(Archive.FileName(static_cast<std::size_t>(entry))) == EntryKind::Tm)
        ShowTmBranch(entry);
}

void TForm1::Label3Click()
{
    const std::int32_t entry = SelectedEntry();
    if (entry < 0)
        return;
    switch (KindOfEntry(Archive.FileName(static_cast<std::size_t>(entry)))) {
    case EntryKind::Tm:
        // Shows the chunk list of the TM read last.
        ShowMessage(TMInfoText(CurrentTM));
        break;
    case EntryKind::Cir: {
        // Shift wins: both keys give level 2, Control alone 0, neither 1.
        const std::int32_t level = IsKeyDown(Key::Shift) ? 2 : IsKeyDown(Key::Control) ? 0 : 1;
        ShowMessage(CirSummaryText(CurrentCir, level));
        break;
    }
    default:
        break;
    }
}

// --- CIR --------------------------------------------------------------------------

void TForm1::ReadCir(const std::string& fileName, std::int32_t index)
{
    TMemoryStream stream;
    if (!ExtractForPreview(fileName, index, Archive, stream))
        return;
    // Reads over CurrentCir in place; a failed extraction keeps the previous record.
    ReadCirFile(stream.Remaining(), CurrentCir);
}

void TForm1::ShowCirBranch(std::int32_t index)
{
    ReadCir(OpenDialog1.FileName, index);
    // Hides every picture control, then shows only the text label.
    VisibleImageControls(false, false);
    Label3->show();
    SetCaption(Label3, CirDisplayText(CurrentCir));
    Savepicture1->setEnabled(false);
}

// --- extraction -------------------------------------------------------------------

void TForm1::BitBtn1Click()
{
    if (model_->rowCount() == 0) {
        Beep();
        ShowMessage("Error ! Nothing to extract.");
        return;
    }
    // Takes every selected row of every range, sorted so that entries are extracted in list order.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : ListView1->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    if (rows.empty()) {
        Beep();
        ShowMessage("Error ! Select one or more frames.");
        return;
    }
    std::sort(rows.begin(), rows.end());
    // On first use, the folder dialog starts in the process's current folder.
    if (LastExtractDir.empty())
        LastExtractDir = CurrentFolder();
    StatusPanels[2]->setText(QString());
    const std::optional<std::string> folder = dialogs_.ChooseFolder("Choose destination folder", LastExtractDir);
    // Cancelling the folder dialog extracts nothing and keeps the last folder.
    if (!folder)
        return;
    LastExtractDir = *folder;
    ExtractRows(rows);
}

void TForm1::ExtractRows(const std::vector<int>& rows)
{
    std::int64_t totalBytes = 0;
    // Negative sizes count as 0 in the byte totals.
    for (int row : rows)
        totalBytes += std::max(0, Archive.Entries[static_cast<std::size_t>(model_->EntryOfRow(row))].Size);
    std::unique_ptr<QProgressDialog> progress;
    // For example, 10 entries of 10 MiB total 100 MiB, over the byte limit, so progress shows
    // although there are fewer than 20 entries.
    if (rows.size() > kProgressFromEntries || totalBytes > kProgressFromBytes) {
        progress = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0,
                                                     static_cast<int>(rows.size()), this);
        progress->setWindowTitle(QStringLiteral("Extracting"));
        // Window-modal, and shown only if the work lasts beyond 300 ms.
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    std::int64_t doneBytes = 0;
    auto lastUpdate = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t entry = model_->EntryOfRow(rows[i]);
        const ExtractResult result = ExtractToFile(entry, Archive, OpenDialog1.FileName, LastExtractDir);
        // A failed entry throws: Guard reports it, the remaining rows are skipped, and files
        // already written stay.
        if (result.outcome == ExtractOutcome::Failed)
            throw PlatformError(result.reason);
        doneBytes += std::max(0, Archive.Entries[static_cast<std::size_t>(entry)].Size);
        if (!progress)
            continue;
        const auto now = std::chrono::steady_clock::now();
        // Text and value update at most every 100 ms, and always for the last entry.
        if (now - lastUpdate > std::chrono::milliseconds(100) || i + 1 == rows.size()) {
            lastUpdate = now;
            // Sizes are shown in MiB with one decimal: 78,643,200 bytes show as 75.0.
            progress->setLabelText(QStringLiteral("%1 of %2 entries, %3 of %4 MiB")
                                       .arg(i + 1)
                                       .arg(rows.size())
                                       .arg(static_cast<double>(doneBytes) / 1048576.0, 0, 'f', 1)
                                       .arg(static_cast<double>(totalBytes) / 1048576.0, 0, 'f', 1));
            progress->setValue(static_cast<int>(i + 1));
        }
        // Cancel stops after the entry in hand, without showing "Done".
        if (progress->wasCanceled())
            return;
    }
    StatusPanels[2]->setText(QStringLiteral("Done"));
}

// --- brightness and saving --------------------------------------------------------

void TForm1::SpeedButton1Click(QToolButton* control)
{
    // Any other control does nothing.
    if (control != SpeedButton1 && control != SpeedButton2 && control != SpeedButton3)
        return;
    const int tag = control->property("tag").toInt();
    // Tag 0 brightens, tag 1 darkens and tag 2 resets to 1.0.
    Brightness = tag == 0 ? BrighterStep(Brightness) : tag == 1 ? DarkerStep(Brightness) : 1.0f;
    StoreBrightness();
    // The factor is stored, then the entry previewed again so the new factor applies to a freshly
    // decoded picture.
    ListView1Change();
}

void TForm1::Button1Click()
{
    const Bitmap* shown = Image1->Picture();
    // An empty or zero-sized picture is refused before any dialog opens.
    if (!shown || shown->Width() == 0 || shown->Height() == 0) {
        Beep();
        ShowMessage("Image is empty.");
        return;
    }
    const int row = CurrentRow();
    if (InRange(row, 0, Archive.Count() - 1)) {
        const std::string_view name = Archive.FileName(static_cast<std::size_t>(model_->EntryOfRow(row)));
        const auto dot = name.rfind('.');
        const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
        // The extension compares without regard to case, so "Rock.XMG" proposes "Rock". A TM with
        // chunks proposes the name of the image drawn last; otherwise "sky.tm" at position 3
        // proposes "sky3". Any other kind keeps the last name.
        if (SameText(extension, ".xmg"))
            SaveDialog1.FileName = WithoutExtension(name);
        else if (SameText(extension, ".tm"))
            SaveDialog1.FileName = !CurrentTM.Chunks.empty() ? TMImageName
                                                            : WithoutExtension(name) + std::to_string(UpDown1Position);
    }
    const std::optional<SaveChoice> choice = dialogs_.SaveFile(
        SaveDialog1.FileName, {"Jpeg image (*.jpg)", "Bitmap image (*.bmp)", "PNG image (*.png)"}, "jpg");
    if (!choice)
        return;
    SaveDialog1.FileName = choice->fileName;

    const float remembered = Brightness;
    // The picture is decoded again at brightness 1 so that the file is written without the
    // on-screen factor; afterwards it is decoded again with the factor.
    Brightness = 1;
    ListView1Change();
    Brightness = remembered;
    // Filter indexes 0, 1 and 2 pick JPEG, BMP and PNG; other values are clamped to that range.
    const PictureFormat formats[] = {PictureFormat::Jpeg, PictureFormat::Bmp, PictureFormat::Png};
    if (Image1->Picture())
        WritePicture(*Image1->Picture(), choice->fileName, formats[std::clamp(choice->filterIndex, 0, 2)]);
    ListView1Change();
}

void TForm1::FormShow()
{
    // Only the first call reads the stored brightness.
    if (!FirstShow)
        return;
    FirstShow = false;
    const IniFile settings = IniFile::Load(SettingsFilePath());
    // A missing or unparsable value keeps the current brightness.
    if (const std::optional<std::string> stored = settings.Value(kSettingsSection, "Brightness1"))
        if (const std::optional<double> factor = ParseStoredNumber(*stored))
            Brightness = static_cast<float>(*factor);
}

// --- settings ---------------------------------------------------------------------

void TForm1::RestoreSettings()
{
    const IniFile settings = IniFile::Load(SettingsFilePath());
    // A missing key, or text that is not an integer, gives no value, and that setting is skipped.
    const auto number = [&](const char* key) -> std::optional<int> {
        const std::optional<std::string> text = settings.Value(kSettingsSection, key);
        if (!text)
            return std::nullopt;
        bool ok = false;
        const int value = QString::fromStdString(*text).toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    const std::optional<int> left = number("Left"), top = number("Top"), width = number("Width"),
                             height = number("Height");
    // The position needs both coordinates, and the size needs both dimensions above zero.
    if (left && top)
        move(*left, *top);
    if (width && height && *width > 0 && *height > 0)
        resize(*width, *height);
    if (number("Maximized").value_or(0) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (const std::optional<std::string> path = settings.Value(kSettingsSection, "OpenDialog1.FileName"))
        OpenDialog1.FileName = *path;
    if (const std::optional<int> listHeight = number("Panel3.Height"); listHeight && *listHeight > 0) {
        // Keeps the splitter's total and gives the lower part at least 1 pixel: a total of 610
        // with 400 stored gives 400 and 210, and 700 stored gives 700 and 1.
        const int total = Splitter2->sizes().value(0) + Splitter2->sizes().value(1);
        Splitter2->setSizes({*listHeight, std::max(1, total - *listHeight)});
    }
    // A check box whose restored state differs fires its click event.
    const auto restoreCheck = [&](QCheckBox* box, const char* key) {
        const std::optional<int> checked = number(key);
        // Clicked rather than set, so CheckBox1 resizes the picture and CheckBox2 redraws a TM
        // just as a user's click would.
        if (checked && (*checked != 0) != box->isChecked())
            box->click();
    };
    restoreCheck(CheckBox1, "CheckBox1.Checked");
    restoreCheck(CheckBox2, "CheckBox2.Checked");
}

void TForm1::SaveSettings()
{
    UpdateSettingsFile([this](IniFile& settings) {
        // Uses the normal geometry when maximized, so a restart restores the unmaximized size.
        const QRect placement = isMaximized() ? normalGeometry() : geometry();
        settings.SetValue(kSettingsSection, "Left", std::to_string(placement.x()));
        settings.SetValue(kSettingsSection, "Top", std::to_string(placement.y()));
        settings.SetValue(kSettingsSection, "Width", std::to_string(placement.width()));
        settings.SetValue(kSettingsSection, "Height", std::to_string(placement.height()));
        settings.SetValue(kSettingsSection, "Maximized", isMaximized() ? "1" : "0");
        settings.SetValue(kSettingsSection, "OpenDialog1.FileName", OpenDialog1.FileName);
        settings.SetValue(kSettingsSection, "Panel3.Height", std::to_string(Splitter2->sizes().value(0)));
        settings.SetValue(kSettingsSection, "CheckBox1.Checked", CheckBox1->isChecked() ? "1" : "0");
        settings.SetValue(kSettingsSection, "CheckBox2.Checked", CheckBox2->isChecked() ? "1" : "0");
        // Only a missing value gets the default 1; StoreBrightness writes the real value on each
        // change.
        if (!settings.Value(kSettingsSection, "Brightness1"))
            settings.SetValue(kSettingsSection, "Brightness1", "1");
    });
}

std::vector<std::string> TForm1::RecentArchives() const
{
    const IniFile settings = IniFile::Load(SettingsFilePath());
    std::vector<std::string> paths;
    // Reads keys File1 up to kRecentArchives in order, skipping missing and empty ones.
    for (int i = 1; i <= kRecentArchives; ++i)
        if (const std::optional<std::string> path = settings.Value(kRecentSection, "File" + std::to_string(i)))
            if (!path->empty())
                paths.push_back(*path);
    return paths;
}

void TForm1::RememberRecent(const std::string& path)
{
    std::error_code ignored;
    const std::string absolute = std::filesystem::absolute(path, ignored).string();
    std::vector<std::string> paths = RecentArchives();
    // The path moves to the front and exact duplicates go, so [B, A, C] with A opened becomes [A,
    // B, C]; the list is then cut to kRecentArchives.
    paths.erase(std::remove(paths.begin(), paths.end(), absolute), paths.end());
    paths.insert(paths.begin(), absolute);
    paths.resize(std::min<std::size_t>(paths.size(), kRecentArchives));
    UpdateSettingsFile([&paths](IniFile& settings) {
        // Slots beyond the list are written empty, which erases older entries.
        for (int i = 1; i <= kRecentArchives; ++i)
            settings.SetValue(kRecentSection, "File" + std::to_string(i),
                              static_cast<std::size_t>(i) <= paths.size() ? paths[static_cast<std::size_t>(i - 1)] : "");
    });
}

void TForm1::FillRecentMenu()
{
    Recent1->clear();
    const std::vector<std::string> paths = RecentArchives();
    for (const std::string& path : paths) {
        QAction* item = Recent1->addAction(ToQtPath(path));
        // Archives no longer found stay in the menu, disabled.
        item->setEnabled(FileExists(path));
        connect(item, &QAction::triggered, this, [this, path] { Guard([&] { OpenArchive(path); }); });
    }
    if (paths.empty())
        Recent1->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

void TForm1::StoreBrightness()
{
    // Read back in FormShow through ParseStoredNumber.
    UpdateSettingsFile(
        [this](IniFile& settings) { settings.SetValue(kSettingsSection, "Brightness1", FormatStoredNumber(Brightness)); });
}

}  // namespace morvek::app
