// The views around the previews of each kind: the text and hex views, the
// Info tab, the picture facts in the status bar and the View menu's items.
// The selection handler calls in here once per preview; nothing here
// changes what the previews show.

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabWidget>

#include "TForm1.h"
#include "browser/ListSelection.h"
#include "formats/EntryFormats.h"
#include "preview/BytesPreview.h"
#include "preview/InfoTab.h"
#include "preview/PictureView.h"
#include "preview/PictureViewer.h"
#include "preview/PreviewFacts.h"
#include "qtsupport/Accessibility.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {
// Heads the Info tab of an entry whose bytes are a change not saved yet.
constexpr std::string_view kNotSavedLine = "not saved: the archive gets these bytes when it is saved\n\n";
}  // namespace

QWidget* TForm1::BuildPreviewTabs(QWidget* parent)
{
    PreviewTabs = new QTabWidget(parent);
    PreviewTabs->setObjectName(QStringLiteral("PreviewTabs"));
    PreviewTabs->setDocumentMode(true);
    PreviewTabs->addTab(BuildPreviewArea(PreviewTabs), QStringLiteral("Preview"));
    InfoTab1 = new InfoTab(PreviewTabs);
    PreviewTabs->addTab(InfoTab1, QStringLiteral("Info"));
    BytesView = new BytesPreview(Panel2);
    BytesView->hide();
    static_cast<QStackedLayout*>(Panel2->layout())->addWidget(BytesView);
    viewer_ = new PictureViewer(*ScrollBox1, *Image1, *CheckBox1, settings_, [this] { SizeImageToPicture(); });
    return PreviewTabs;
}

void TForm1::BuildViewMenu()
{
    HexView1 = View1->addAction(QStringLiteral("Hex view"));
    HexView1->setCheckable(true);
    HexView1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    LineNumbers1 = View1->addAction(QStringLiteral("Line numbers"));
    LineNumbers1->setCheckable(true);
    QAction* goTo = View1->addAction(QStringLiteral("Go to offset ..."));
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    View1->addSeparator();
    viewer_->AddMenuItems(*View1);
    connect(HexView1, &QAction::toggled, this, [this] { Guard([&] { ListView1Change(); }); });
    connect(LineNumbers1, &QAction::toggled, this, [this](bool on) { BytesView->Text()->SetLineNumbers(on); });
    connect(goTo, &QAction::triggered, this, [this] {
        if (BytesView->isVisible() && BytesView->ShowsHex())
            BytesView->Hex()->AskForOffset();
    });
    // The facts take what the window's panels leave, so those show whole.
    Facts = new PreviewFacts(this);
    statusBar()->addWidget(Facts, 1);
}

void TForm1::ShowEntryViews(std::int32_t entry, EntryKind kind, double milliseconds)
{
    const bool notSaved = source_->Edits().HoldsUnsavedBytes(entry);
    bool shownAsBytes = false;
    if (kind == EntryKind::Other || HexView1->isChecked()) {
        Result<EntryPages> pages = source_->PagesOf(entry);
        if (!pages && notSaved) {
            // A change not saved says why its bytes could not be had (the
            // file it came from is gone).
            Label3->show();
            SetLabel3Caption(pages.Reason());
        }
        shownAsBytes = BytesView->Show(std::move(pages), HexView1->isChecked());
    }
    if (shownAsBytes) {
        BytesView->show();
        static_cast<QStackedLayout*>(Panel2->layout())->setCurrentWidget(BytesView);
    } else {
        BytesView->hide();
        BytesView->Clear();
    }
    const EntryFormat& format = FormatOf(kind);
    const std::string description =
        (notSaved ? std::string(kNotSavedLine) : std::string()) +
        (kind != EntryKind::Other ? Label3->text().toLatin1().toStdString() : std::string());
    if (format.detailText)
        InfoTab1->ShowText(description, ToQtText(format.detailTitle),
                           [this, kind] { return previews_.DetailText(kind); });
    else
        InfoTab1->ShowText(description);
    // A click on the description shows what the kind lists.
    const QString clickShows = ToQtText(format.detailHint);
    Label3->setToolTip(clickShows);
    SetDescription(*Label3, clickShows);
    ShowPreviewFacts(entry, format.HoldsPictures(), milliseconds);
}

void TForm1::ShowPreviewFacts(std::int32_t entry, bool picture, double milliseconds)
{
    if (picture)
        Facts->ShowFacts(previews_.LastFacts(), milliseconds);
    else
        Facts->Clear();
    if (source_->Edits().HoldsUnsavedBytes(entry))
        Facts->MarkNotSaved();
}

void TForm1::OpenRowView()
{
    ListView1Change();
    if (!selection_->RowInList(selection_->CurrentRow()))
        return;
    PreviewTabs->setCurrentIndex(0);
    if (BytesView->isVisible())
        BytesView->currentWidget()->setFocus(Qt::OtherFocusReason);
}

}  // namespace morvek::app
