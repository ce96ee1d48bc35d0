// The window's widgets, one builder per area, and the wiring of their events
// (signals, filtered keys and clicks, drops, show and close) to the handlers.
// Every control carries its name as its object name.

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <utility>

#include "HelpMenu.h"
#include "TForm1.h"
#include "_MyFunc/Streams.h"
#include "browser/CatalogueModel.h"
#include "browser/EntryBrowser.h"
#include "browser/ListSelection.h"
#include "editing/EditMenu.h"
#include "export/PictureExportCommand.h"
#include "external/ExternalEditing.h"
#include "extraction/ArchiveMount.h"
#include "gallery/EntryGallery.h"
#include "game/FindInArchives.h"
#include "game/GameFolderPane.h"
#include "preview/BytesPreview.h"
#include "preview/PictureView.h"
#include "preview/PictureViewer.h"
#include "preview/PreviewHint.h"
#include "qtsupport/Accessibility.h"
#include "qtsupport/PagedLabel.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/StatusText.h"

namespace morvek::app {

namespace {

// Builds a control of any type from its constructor arguments and gives it the object name in the
// same expression.
template <class Control, class... Arguments> Control* Named(const char* name, Arguments&&... arguments)
{
    auto* control = new Control(std::forward<Arguments>(arguments)...);
    control->setObjectName(QLatin1String(name));
    return control;
}

// `spoken` names the button for screen readers and, with its key, is its
// tool tip.
QToolButton* FlatButton(const char* name, const QString& caption, const QString& spoken, const QString& key, int tag,
                        int fontPixels, QWidget* parent)
{
    auto* button = Named<QToolButton>(name, parent);
    button->setText(caption);
    button->setAccessibleName(spoken);
    button->setToolTip(spoken + QStringLiteral(" (") + key + QStringLiteral(")"));
    button->setAutoRaise(true);
    // The tag (0 brighter, 1 darker, 2 back to 100%, as BuildPictureRow passes them) stays on the
    // button as a dynamic property for code that receives the button.
    button->setProperty("tag", tag);
    button->setFixedSize(23, 22);
    // A size of 0 keeps the default font; the "esc" button passes 0.
    if (fontPixels > 0) {
        QFont font = button->font();
        font.setPixelSize(fontPixels);
        button->setFont(font);
    }
    return button;
}

}  // namespace

TForm1::TForm1(FileDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      saving_(dialogs, settings_)
{
    // Installed before any status panel or hex view is built.
    InstallAccessibleStatusText();
    InstallAccessibleHexView();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Morvek extractor"));
    setAcceptDrops(true);
    move(280, 115);
    resize(624, 614);

    // The order of the builders matters: BuildMenu makes game_, View1 and the File actions that
    // BuildEntryList hands to the browser; BuildPreviewTabs makes viewer_, which BuildViewMenu
    // uses; BuildStatusBar needs browser_.
    BuildMenu();
    Splitter2 = Named<QSplitter>("Splitter2", Qt::Vertical, this);
    Splitter2->setChildrenCollapsible(false);
    Splitter2->setHandleWidth(5);
    Splitter2->addWidget(BuildEntryList(Splitter2));
    auto* lower = new QWidget(Splitter2);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(BuildPictureRow(lower));
    lowerLayout->addWidget(BuildPreviewTabs(lower), 1);
    Splitter2->addWidget(lower);
    // The entry list takes 347 of the window's 614 pixels at first; the preview part takes the
    // other 267.
    Splitter2->setSizes({347, 614 - 347});
    setCentralWidget(Splitter2);
    BuildStatusBar();
    BuildViewMenu();
    // Needs game_ and View1, both made by BuildMenu.
    find_ = new FindInArchives(*View1, *game_, document_, *this);
    gallery_ = new EntryGallery(*ListView1, *model_, *browser_, document_, settings_, *View1, this);
    selection_ = std::make_unique<ListSelection>(*ListView1, *model_, document_);
    pictureExport_ = new PictureExportCommand(*ListView1, *model_, document_, settings_, dialogs_, *this);
    // BuildEditMenu dereferences selection_, browser_ and gallery_, so it runs after all three
    // exist.
    BuildEditMenu();
    SetTabOrder();
    ConnectEvents();
    // The actions get their first state before FormCreate runs.
    UpdateActions();
    FormCreate();
}

void TForm1::BuildMenu()
{
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    Open1 = File1->addAction(QStringLiteral("Open"));
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Recent1 = File1->addMenu(QStringLiteral("Recent"));
    // Owned by the window, not by Recent1, so Recent1->clear() does not delete it and it can be
    // added again.
    NoRecent1 = new QAction(QStringLiteral("(none)"), this);
    Extract1 = File1->addAction(QStringLiteral("Extract selected ..."));
    ExtractWithFolders1 = File1->addAction(QStringLiteral("Extract with folders ..."));
    ExtractWithFolders1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ExportPictures1 = File1->addAction(QStringLiteral("Export pictures ..."));
    Savepicture1 = File1->addAction(QStringLiteral("Save picture ..."));
    Savepicture1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // ArchiveMount and GameFolderPane put their items into File1 here, after "Save picture ..."
    // and before the separator.
    mount_ = new ArchiveMount(*File1, ArchiveMount::ProgramBesideWindow(), document_, this);
    game_ = new GameFolderPane(*File1, Recent1->menuAction(), dialogs_, settings_, document_, *statusBar(), *this);
    // N1 is kept so that BuildEditMenu can place the Edit menu's items against it.
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    // View1 and Help1 come from the browser; BuildEntryList and BuildViewMenu both fill View1
    // later.
    const BrowserMenus menus = EntryBrowser::AddMenus(*menuBar());
    View1 = menus.view;
    Help1 = menus.help;
}

// The archives and game folders opened before, newest first, each item
// holding whether it was there when the menu opened; "(none)" while there are none.
void TForm1::FillRecentMenu()
{
    Recent1->clear();  // the items of paths go; "(none)" is the window's
    const std::vector<std::string> paths = settings_.RecentArchives();
    for (const std::string& path : paths) {
        QAction* item = Recent1->addAction(ToQtPath(path));
        // Each item's data is true when the path still exists as a file or a folder when the menu
        // opens.
        item->setData(FileExists(path) || IsFolder(path));
        // The path is captured by value because the list it comes from is local.
        connect(item, &QAction::triggered, this, [this, path] { Guard([&] { OpenArchive(path); }); });
    }
    if (paths.empty())
        Recent1->addAction(NoRecent1);
    UpdateActions();
}

QWidget* TForm1::BuildEntryList(QWidget* parent)
{
    Panel3 = Named<QWidget>("Panel3", parent);
    auto* listLayout = new QVBoxLayout(Panel3);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // A table without grid or row numbers looks like a report list and,
    // unlike a tree, keeps nothing per row: a million rows open at once.
    ListView1 = Named<QTableView>("ListView1", Panel3);
    ListView1->setAccessibleName(QStringLiteral("Entries"));
    // The model is a child of the list and goes with it.
    model_ = new CatalogueModel(ListView1);
    ListView1->setModel(model_);
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->hide();
    // A fixed row height (font height plus 4) gives every row the same height.
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setFrameShape(QFrame::NoFrame);
    // Tab leaves the list instead of moving from cell to cell.
    ListView1->setTabKeyNavigation(false);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setSectionsClickable(true);
    // No sort indicator is drawn; header clicks reach ListView1ColumnClick through ConnectEvents.
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Widths for the columns in order: name first at 300 pixels, then 50, 70 and 70.
    const int widths[] = {300, 50, 70, 70};
    for (int column = 0; column < CatalogueModel::ColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    // The window's eventFilter takes the list's Enter, Delete, + and - keys.
    ListView1->installEventFilter(this);
    // The four File actions are handed to the browser, which shares them with its row menu.
    browser_ = new EntryBrowser(*ListView1, *model_, document_, settings_,
                                {Extract1, ExtractWithFolders1, ExportPictures1, Savepicture1}, *this);
    browser_->FillViewMenu(*View1);
    FillHelpMenu(*Help1, *this);
    // The archives of a game's folder, while one is open, left of the rest.
    auto* archives = new QSplitter(Qt::Horizontal, Panel3);
    archives->setChildrenCollapsible(false);
    archives->addWidget(game_->Pane());
    archives->addWidget(browser_->Area());
    // Extra width goes to the browser's side, not the game pane.
    archives->setStretchFactor(1, 1);
    archives->setSizes({220, 400});
    listLayout->addWidget(archives);
    return Panel3;
}

QWidget* TForm1::BuildPictureRow(QWidget* parent)
{
    Panel4 = Named<QWidget>("Panel4", parent);
    Panel4->setFixedHeight(28);
    auto* row = new QHBoxLayout(Panel4);
    row->setContentsMargins(7, 2, 7, 2);
    row->setSpacing(4);
    Label5 = Named<QLabel>("Label5", QStringLiteral("Image number:"), Panel4);
    Edit2 = Named<QSpinBox>("Edit2", Panel4);
    // Range 1..1 until ShowTmBranch sets the maximum for an entry with more images.
    Edit2->setRange(1, 1);
    Edit2->setValue(1);
    Edit2->setFixedWidth(66);
    Label5->setBuddy(Edit2);
    Edit2->setAccessibleName(QStringLiteral("Image number"));
    CheckBox2 = Named<QCheckBox>("CheckBox2", QStringLiteral("Show mipmaps"), Panel4);
    // Mipmaps are shown by default.
    CheckBox2->setChecked(true);
    CheckBox1 = Named<QCheckBox>("CheckBox1", QStringLiteral("scale image x2"), Panel4);
    Label6 = Named<QLabel>("Label6", QStringLiteral("Brightness:100%"), Panel4);
    SpeedButton1 =
        FlatButton("SpeedButton1", QStringLiteral("+"), QStringLiteral("Brighter"), QStringLiteral("+"), 0, 16, Panel4);
    SpeedButton2 =
        FlatButton("SpeedButton2", QStringLiteral("-"), QStringLiteral("Darker"), QStringLiteral("-"), 1, 16, Panel4);
    SpeedButton3 = FlatButton("SpeedButton3", QStringLiteral("esc"), QStringLiteral("Brightness back to 100%"),
                              QStringLiteral("Esc"), 2, 0, Panel4);
    // Every control of the row starts hidden; VisibleImageControls shows them for pictures.
    for (QWidget* control : std::initializer_list<QWidget*>{Label5, Edit2, CheckBox2, CheckBox1, Label6, SpeedButton1,
                                                            SpeedButton2, SpeedButton3}) {
        row->addWidget(control);
        control->hide();
    }
    row->addStretch(1);
    return Panel4;
}

QWidget* TForm1::BuildPreviewArea(QWidget* parent)
{
    Panel2 = Named<QWidget>("Panel2", parent);
    auto* stack = new QStackedLayout(Panel2);
    // StackAll keeps every child visible and only raises the current one, so the hint and the
    // bytes view can lie over the others.
    stack->setStackingMode(QStackedLayout::StackAll);

    // The labels sit in a scrolling area of their own so that long texts
    // (a mesh summary, a chunk list) stay readable.
    Label3Scroll = Named<QScrollArea>("Label3Scroll", Panel2);
    Label3Scroll->setFrameShape(QFrame::NoFrame);
    Label3Scroll->setAccessibleName(QStringLiteral("Entry description"));
    auto* labels = new QWidget(Label3Scroll);
    auto* labelsLayout = new QVBoxLayout(labels);
    labelsLayout->setContentsMargins(8, 8, 8, 8);
    Label4 = Named<QLabel>("Label4", QStringLiteral("Image Header"), labels);
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label3 = Named<QLabel>("Label3", labels);
    // The text cannot be selected; a mouse release on the label reaches the window's filter, which
    // treats it as a click.
    Label3->setTextInteractionFlags(Qt::NoTextInteraction);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAccessibleName(QStringLiteral("Entry description"));
    // A monospaced font for the description.
    Label3->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    labelsLayout->addWidget(Label4);
    labelsLayout->addWidget(Label3);
    labelsLayout->addStretch(1);
    Label3Scroll->setWidget(labels);
    Label3Scroll->setWidgetResizable(true);
    label3Pages_ = new PagedLabel(Label3, Label3Scroll);

    ScrollBox1 = Named<QScrollArea>("ScrollBox1", Panel2);
    // Not resizable: the picture control keeps the size SizeImageToPicture gives it and the area
    // scrolls around it.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setAccessibleName(QStringLiteral("Picture area"));
    Image1 = Named<PictureView>("Image1", ScrollBox1);
    Image1->setAccessibleName(QStringLiteral("Picture"));
    // Zero size until a picture is shown.
    Image1->resize(0, 0);
    ScrollBox1->setWidget(Image1);

    stack->addWidget(Label3Scroll);
    stack->addWidget(ScrollBox1);
    // The picture area is current at first; the hint added next lies over it until an entry is
    // previewed.
    stack->setCurrentWidget(ScrollBox1);
    previewHint_ = new PreviewHint(*Panel2);
    stack->addWidget(previewHint_);
    previewHint_->Show();
    return Panel2;
}

// Tab goes the way the eye reads the window: from the browser's filter,
// folders and list (its own order) to the picture's controls, then into
// the preview.
void TForm1::SetTabOrder()
{
    QWidget* const chain[] = {ListView1,    Edit2,       CheckBox2,    CheckBox1,  SpeedButton1, SpeedButton2,
                              SpeedButton3, PreviewTabs, Label3Scroll, ScrollBox1, BytesView};
    // Each widget is linked to the next: eleven widgets, ten calls.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

void TForm1::BuildStatusBar()
{
    // The panels are never narrower than their texts.
    const int widths[] = {70, 150, 50};
    const char* const spoken[] = {"Selected line", "Archive", "Preview time"};
    for (int panel = 0; panel < 3; ++panel) {
        // Grow lets a panel widen past its start width when its text needs more.
        StatusPanels[panel] = new StatusText(QLatin1String(spoken[panel]), widths[panel], StatusText::Fit::Grow, this);
        if (panel == 0)
            StatusPanels[panel]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(StatusPanels[panel]);
    }
    // The browser's own segment follows the window's three panels.
    browser_->AddStatusSegment(*statusBar());
}

void TForm1::ConnectEvents()
{
    // Wraps a handler without arguments so that an error it raises goes to Guard.
    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { Guard([&] { (this->*handler)(); }); };
    };
    connect(Open1, &QAction::triggered, this, guarded(&TForm1::Open1Click));
    connect(game_, &GameFolderPane::archiveChosen, this,
            [this](const std::string& path) { Guard([&] { OpenArchive(path); }); });
    connect(find_, &FindInArchives::matchChosen, this,
            [this](const std::string& path, std::int32_t entry) { Guard([&] { ShowFoundEntry(path, entry); }); });
    // Rebuilt each time it opens, so it shows the settings and what exists at that moment.
    connect(Recent1, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    connect(Extract1, &QAction::triggered, this, guarded(&TForm1::BitBtn1Click));
    connect(ExtractWithFolders1, &QAction::triggered, this, guarded(&TForm1::ExtractWithFolders1Click));
    connect(ExportPictures1, &QAction::triggered, this, guarded(&TForm1::ExportPictures1Click));
    connect(Savepicture1, &QAction::triggered, this, guarded(&TForm1::Button1Click));
    connect(Exit1, &QAction::triggered, this, guarded(&TForm1::Exit1Click));
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { Guard([&] { ListView1ColumnClick(column); }); });
    // A folder or filter change drops rows from the selection without a
    // selection signal; the preview must follow that too.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { QueueSelectionChange(); });
    // Sorting or filtering reorders rows without a selection signal; the key check still catches a
    // changed row or entry.
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { QueueSelectionChange(); });
    connect(CheckBox1, &QCheckBox::clicked, this, guarded(&TForm1::CheckBox1Click));
    // The mipmap choice changes the Tm read, so it reruns the image-number handler.
    connect(CheckBox2, &QCheckBox::clicked, this, guarded(&TForm1::Edit2Change));
    connect(Edit2, &QSpinBox::valueChanged, this, [this](int value) {
        // Stored before the handler runs; ShowTmBranch's own setValue is blocked and never comes
        // back here.
        UpDown1Position = value;
        Guard([&] { Edit2Change(); });
    });
    for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton3})
        connect(button, &QToolButton::clicked, this, [this, button] { Guard([&] { SpeedButton1Click(button); }); });
    connect(browser_, &EntryBrowser::previewAsked, this, guarded(&TForm1::OpenRowView));
    connect(gallery_, &EntryGallery::previewAsked, this, guarded(&TForm1::OpenRowView));
    // Showing or hiding the gallery changes which actions apply.
    connect(gallery_->Toggle(), &QAction::toggled, this, [this] { UpdateActions(); });
    connect(browser_, &EntryBrowser::brightnessResetAsked, this,
            [this] { Guard([&] { SpeedButton1Click(SpeedButton3); }); });
    connect(browser_, &EntryBrowser::sortAsked, this,
            [this](int column) { Guard([&] { ListView1ColumnClick(column); }); });
    // Whether the listed rows hold a picture is found out once a menu with
    // "Export pictures ..." opens: a pass over every row is too dear for
    // every change of the list.
    for (QMenu* menu : {File1, browser_->RowMenu()})
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // Rows are looked at before the actions are updated, so "Export pictures ..." is
            // enabled from what was just found.
            pictureExport_->LookAtListedRows();
            UpdateActions();
        });
    FollowArchive();
}

// The browser, the Edit menu and the change watch follow the archive too;
// they were made, and connected, before: the list is filled when the
// window's part runs.
void TForm1::FollowArchive()
{
    // Pending reads are dropped when the archive closes and before it changes, not after.
    connect(&document_, &OpenedArchive::closing, this, [this] { previews_.DropPendingReads(); });
    connect(&document_, &OpenedArchive::aboutToChange, this, [this] { previews_.DropPendingReads(); });
    connect(&document_, &OpenedArchive::opened, this, [this] { ShowOpenedArchive(); });
    connect(&document_, &OpenedArchive::changed, this, [this] { ShowChangedArchive(); });
}

// Many selection signals can come from one user action; the preview runs
// once, after the action, when the first selected row or the entry it shows
// is not the one previewed last.
void TForm1::QueueSelectionChange()
{
    if (changePending_)
        return;
    // Many signals raised before the queued call runs come to one call.
    changePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a selection change raised while the handler runs queues another
            // pass.
            changePending_ = false;
            // Any difference in row, entry or catalogue counter reruns the preview: sorting that
            // moves the shown entry from row 3 to row 8 does, a second signal for the same row
            // does not; the actions are updated either way.
            if (CurrentPreviewKey() != previewed_)
                Guard([&] { ListView1Change(); });
            UpdateActions();
        },
        Qt::QueuedConnection);
}

TForm1::PreviewKey TForm1::CurrentPreviewKey() const
{
    const int row = selection_->CurrentRow();
    // entry is -1 when there is no current row or the row is past the model's end.
    return {row, row >= 0 && row < model_->rowCount() ? model_->EntryOfRow(row) : -1, catalogueShown_};
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events from the window system, such as a restore from minimised, skip the settings and
    // FormShow.
    if (event->spontaneous())
        return;
    // The settings are read again from storage before the window takes them.
    settings_.Reload();
    RestoreSettings();
    // A maximised window is left where it is.
    if (!(windowState() & Qt::WindowMaximized))
        KeepFrameOnScreen(*this);
    viewer_->Restore();
    Guard([&] { FormShow(); });
}

void TForm1::CloseWithoutQuestions()
{
    // Set before close(), so closeEvent skips the questions.
    closingWithoutQuestions_ = true;
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A decode still waits on the window's stack: close once it is done.
    if (previews_.Busy()) {
        event->ignore();
        // The close is retried every 50 ms; each try is a new closeEvent that waits again while a
        // decode runs.
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    bool settled = closingWithoutQuestions_;
    if (!settled)
        Guard([&] { settled = external_->FilesSettled() && edit_->ChangesSettled(); });
    if (!settled) {
        event->ignore();
        return;
    }
    // Runs only once closing is settled: external edits are let go, settings saved, the browser
    // told and every mount undone before the base closes.
    external_->LetGo();
    SaveSettings();
    browser_->WindowCloses();
    mount_->UnmountAll();
    QMainWindow::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source())  // entries dragged out of the list, not an archive
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only a drag of local files or folders is taken; one URL that is not local refuses the whole
    // drag.
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths.push_back(FromQtPath(url.toLocalFile()));
    const QWidget* rows = ListView1->viewport();
    // The drop point is mapped from window coordinates into the list's viewport; a hidden list
    // never counts as a drop on the list.
    const bool onList = rows->isVisible() && rows->rect().contains(rows->mapFrom(this, event->position().toPoint()));
    event->acceptProposedAction();
    Guard([&] { DropFiles(paths, onList); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        // The release is consumed so the label does nothing more with it.
        Guard([&] { Label3Click(); });
        return true;
    }
    // Keys the name editor of a rename passes on are the editor's, not the list's.
    const bool renaming = ListView1->viewport()->isAncestorOf(QApplication::focusWidget());
    if (watched == ListView1 && event->type() == QEvent::KeyPress && !renaming) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guard([&] { OpenRowView(); });
            return true;
        }
        // Delete is consumed here and goes no further to the list.
        if (key == Qt::Key_Delete)
            return true;
        // + and - change the brightness only while the picture row's buttons are visible.
        if (SpeedButton1->isVisible() && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
            QToolButton* button = key == Qt::Key_Plus ? SpeedButton1 : SpeedButton2;
            Guard([&] { SpeedButton1Click(button); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace morvek::app
