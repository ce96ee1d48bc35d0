#pragma once
// The main window: the entry list of the opened archive on top, the picture
// control row, the preview area and the status bar, with every command of
// the File menu. Controls and handlers keep the names the rest of the
// program and its documentation use. The handlers are thin: the work of
// each job is done by a class of its own (previews, brightness, saving,
// extraction, settings); the widgets are built and wired in TForm1Widgets.cpp.

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/OpenedArchive.h"
#include "formats/EntryFormats.h"
#include "formats/xarc/XArc.h"
#include "preview/EntryPreviews.h"
#include "preview/PictureBrightness.h"
#include "preview/PictureSaving.h"
#include "preview/ShownPicture.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/WindowSettings.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

namespace morvek::app {

class ArchiveChangeWatch;
class ArchiveCompare;
class BytesPreview;
class CatalogueModel;
class EditMenu;
class ExternalEditing;
class ArchiveMount;
class InfoTab;
class EntryBrowser;
class EntryGallery;
class FindInArchives;
class GameFolderPane;
class ListSelection;
class PagedLabel;
class PictureExportCommand;
class PictureView;
class PictureViewer;
class PreviewFacts;
class PreviewHint;
class StatusText;

class TForm1 final : public QMainWindow {
public:
    // `dialogs` stays with the caller and must outlive the window.
    explicit TForm1(FileDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Lets the window's tests reach the private controls and state; it is
    // defined with the tests, so the program itself never uses it.
    struct TestAccess;

    // Closes at once, as when the session ends or the process is told to
    // stop: no question can be answered then, so unsaved archive changes
    // are dropped (the archive on disk stays as it was).
    void CloseWithoutQuestions();

    // --- handlers ---------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void VisibleImageControls(bool pictureArea, bool imageNumber);
    void Exit1Click();

    void Open1Click();
    // Opens `path` as Open1Click does after its dialog; a file that cannot be
    // opened is reported and everything stays as it was. A folder opens as
    // File -> "Open folder ..." opens it.
    void OpenArchive(const std::string& path);
    void ListView1ColumnClick(int column);
    // Selects the row of the first entry with this name, as a click would.
    void SelectEntry(const std::string& name);

    void ListView1Change();
    void ReadImage2(const std::string& fileName, std::int32_t index);
    void SizeImageToPicture();
    void CheckBox1Click();
    void SetBrightness(float factor);

    void ReadImageTM(const std::string& fileName, std::int32_t index, std::int32_t imageNumber, bool withMipmaps);
    void Edit2Change();
    void Label3Click();

    void ReadCir(const std::string& fileName, std::int32_t index);

    void BitBtn1Click();
    // "Extract with folders ...": the same command, but the folders named in
    // entry names are made below the destination and a failed entry does
    // not end the run.
    void ExtractWithFolders1Click();
    void SpeedButton1Click(QToolButton* control);
    void Button1Click();

    // Runs a handler; an error it raises is shown as the default error
    // report and the program goes on.
    void Guard(const std::function<void()>& handler);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- building and wiring (TForm1Widgets.cpp) ------------------------------------
    void BuildMenu();
    void FillRecentMenu();
    QWidget* BuildEntryList(QWidget* parent);
    QWidget* BuildPictureRow(QWidget* parent);
    QWidget* BuildPreviewArea(QWidget* parent);
    void SetTabOrder();
    void BuildStatusBar();
    void ConnectEvents();
    void FollowArchive();
    void QueueSelectionChange();

    // The one place that enables the window's actions: the File, Recent and
    // Edit menus' and the row menu's (which shares the File menu's own).
    void UpdateActions();
    std::string_view EntryName(std::int32_t entry) const;
    // The entry a row previews, in the archive its bytes come from, which
    // becomes source_: the archive opened, or for a row of an entry only the
    // other archive of a comparison holds, that archive. None for no row.
    std::optional<std::int32_t> EntryToPreview(int row);
    std::string_view SourceName(std::int32_t entry) const;

    // --- the opened archive --------------------------------------------------------------
    // A newly opened archive is listed: no entry is previewed yet.
    void ShowOpenedArchive();
    // The list shows the archive as planned: no earlier preview stands for
    // its entry now.
    void ShowChangedArchive();

    // --- previews ---------------------------------------------------------------------
    void ShowXmgBranch(std::int32_t index);
    void ShowTmBranch(std::int32_t index);
    void ShowCirBranch(std::int32_t index);
    void ShowNoPreview();
    // Shows a freshly decoded picture at the brightness factor; without one
    // the picture shown stays.
    bool ShowPicture(std::shared_ptr<const Bitmap> decoded);
    // Shows the selected entry again at factor 1; the picture then shown.
    const Bitmap* ShowAtFactorOne();
    // Saves the picture of an earlier preview, when the last one failed.
    void SaveEarlierPicture();
    void SetLabel3Caption(const std::string& text);

    // --- text, hex, Info and facts beside the previews (TForm1Views.cpp) --------------
    void BuildViewMenu();
    QWidget* BuildPreviewTabs(QWidget* parent);
    // The text or hex view, the Info tab and the picture facts for the entry
    // just previewed, which took `milliseconds`.
    void ShowEntryViews(std::int32_t entry, EntryKind kind, double milliseconds);
    // The status bar's facts of the entry shown (a picture's, when `picture`),
    // marked when the entry is a change not saved yet.
    void ShowPreviewFacts(std::int32_t entry, bool picture, double milliseconds);
    // Enter or a double-click on a row: the row's preview, brought to the
    // front; an entry shown as text or hex takes the keyboard, so that it
    // can be read on at once.
    void OpenRowView();

    void ExtractSelection(bool withFolders);
    void ExportPictures1Click();
    // A match found in the archives: its archive opens as a choice in the
    // game pane opens one, and the row of its entry becomes the current one.
    void ShowFoundEntry(const std::string& path, std::int32_t entry);

    // --- editing the archive (TForm1Edit.cpp) -------------------------------------------
    void BuildEditMenu();
    // The preview of an entry whose bytes are not in the archive yet.
    // An archive opens wherever it is dropped; other files dropped on the
    // list are added to the archive.
    void DropFiles(const std::vector<std::string>& paths, bool onList);

    // --- settings ---------------------------------------------------------------------
    void RestoreSettings();
    void SaveSettings();

    // --- controls -----------------------------------------------------------------------
    QMenu* File1;
    QAction* Open1;
    QAction* Extract1;
    QAction* ExtractWithFolders1;
    QAction* ExportPictures1;
    QAction* Savepicture1;
    QAction* N1;
    QAction* Exit1;
    QMenu* Recent1;      // archives opened before, newest first
    QAction* NoRecent1;  // Recent1's one item while none were opened
    QMenu* View1;
    QMenu* Help1;

    QSplitter* Splitter2;
    QWidget* Panel3;
    QTableView* ListView1;
    QWidget* Panel4;
    QLabel* Label5;
    QSpinBox* Edit2;  // the image number; its arrows are the up-down control
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox1;
    QLabel* Label6;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QWidget* Panel2;
    QLabel* Label4;
    QLabel* Label3;
    QScrollArea* Label3Scroll;
    QScrollArea* ScrollBox1;
    PictureView* Image1;
    StatusText* StatusPanels[3];

    QAction* HexView1;      // every entry in the hex view
    QAction* LineNumbers1;  // line numbers in the text view
    QTabWidget* PreviewTabs;
    BytesPreview* BytesView;
    InfoTab* InfoTab1;
    PreviewFacts* Facts;
    PictureViewer* viewer_;

    // --- lasting state ------------------------------------------------------------------
    OpenedArchive document_;
    // The opened archive's catalogue as the list shows it.
    const TXArc& Archive = document_.Catalogue();
    std::string LastExtractDir;
    int SortColumn = 0;
    bool FirstShow = true;
    // The path of the archive opened last lives in the open dialog's file
    // name, which the dialog starts from and the settings keep.
    struct {
        std::string FileName;
    } OpenDialog1;
    // The up-down control's position: the image number asked for, kept while
    // other entries are shown.
    int UpDown1Position = 1;

    FileDialogs& dialogs_;
    CatalogueModel* model_ = nullptr;
    std::unique_ptr<ListSelection> selection_;
    WindowSettings settings_;
    EntryPreviews previews_;
    // The archive the previewed entry is read from (see EntryToPreview).
    const OpenedArchive* source_ = &document_;
    PictureBrightness brightness_;
    PictureSaving saving_;
    ShownPicture shown_;
    // Writes the pictures of "Export pictures ..."; a child of the window.
    PictureExportCommand* pictureExport_ = nullptr;
    EntryBrowser* browser_ = nullptr;      // a child of the window
    EditMenu* edit_ = nullptr;             // a child of the window
    ExternalEditing* external_ = nullptr;  // a child of the window
    ArchiveMount* mount_ = nullptr;        // a child of the window
    GameFolderPane* game_ = nullptr;       // a child of the window
    FindInArchives* find_ = nullptr;       // a child of the window
    EntryGallery* gallery_ = nullptr;      // a child of the window
    ArchiveChangeWatch* watch_ = nullptr;  // a child of the window
    ArchiveCompare* compare_ = nullptr;    // a child of the window
    PagedLabel* label3Pages_ = nullptr;    // a child of Label3
    PreviewHint* previewHint_ = nullptr;   // over the preview area until an entry is previewed
    // Whether the last preview was of a picture, which "Save picture ..." saves.
    bool previewIsPicture_ = false;
    // What the last run of the selection handler worked on: the first
    // selected row, its entry and the catalogue shown (counted up whenever
    // the list is filled anew, so that an entry number of an earlier
    // catalogue never stands for one of the new).
    struct PreviewKey {
        int row = -1;
        std::int32_t entry = -1;
        unsigned catalogue = 0;
        bool operator==(const PreviewKey&) const = default;
    };
    PreviewKey CurrentPreviewKey() const;
    PreviewKey previewed_;
    unsigned catalogueShown_ = 0;
    bool changePending_ = false;
    bool closingWithoutQuestions_ = false;
};

}  // namespace morvek::app
