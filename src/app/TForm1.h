#pragma once
// The main window: the entry list of the opened archive on top, the picture
// control row, the preview area and the status bar, with every command of
// the File menu. Controls and handlers keep the names the rest of the
// program and its documentation use.

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

#include "CatalogueModel.h"
#include "PictureView.h"
#include "Toolkit.h"
#include "formats/cir/Cir.h"
#include "formats/tm/Tm.h"
#include "formats/xarc/XArc.h"
#include "formats/xmg/Xmg.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QToolButton;
class QTableView;

namespace morvek::app {

class TForm1 final : public QMainWindow {
public:
    // `dialogs` stays with the caller and must outlive the window.
    explicit TForm1(FileDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- controls -----------------------------------------------------------
    QMenu* File1;
    QAction* Open1;
    QAction* Extract1;
    QAction* Savepicture1;
    QAction* N1;
    QAction* Exit1;
    QMenu* Recent1;  // archives opened before, newest first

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
    QLabel* StatusPanels[3];

    // --- lasting state ---------------------------------------------------------
    TXArc Archive;
    std::string LastExtractDir;
    int SortColumn = 0;
    TXMGFile CurrentXMG;
    TTMFile CurrentTM;
    TCirFile CurrentCir;
    std::string TMImageName;
    float Brightness = 1;
    bool FirstShow = true;
    // The path of the opened archive lives in the open dialog's file name.
    struct {
        std::string FileName;
    } OpenDialog1;
    struct {
        std::string FileName;
    } SaveDialog1;
    // The up-down control's position: the image number asked for, kept while
    // other entries are shown.
    int UpDown1Position = 1;

    static constexpr int kRecentArchives = 8;
    // The recent archives as stored, newest first.
    std::vector<std::string> RecentArchives() const;

    // --- handlers ---------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void VisibleImageControls(bool pictureArea, bool imageNumber);
    void Exit1Click();

    void Open1Click();
    // Opens `path` as Open1Click does after its dialog; a file that cannot be
    // opened is reported and everything stays as it was.
    void OpenArchive(const std::string& path);
    void FillFileList();
    void ListView1ColumnClick(int column);

    void ListView1Change();
    void ReadImage2(const std::string& fileName, std::int32_t index);
    void SizeImageToPicture();
    void CheckBox1Click();
    void SetBrightness(float factor);

    void BitBtn1Click();

    void SpeedButton1Click(QToolButton* control);
    void Button1Click();

    void ReadImageTM(const std::string& fileName, std::int32_t index, std::int32_t imageNumber, bool withMipmaps);
    void Edit2Change();
    void Label3Click();

    void ReadCir(const std::string& fileName, std::int32_t index);

    // Selects the row of the first entry with this name, as a click would.
    void SelectEntry(const std::string& name);
    // The first selected row in display order, -1 when none is selected.
    int CurrentRow() const;
    CatalogueModel& Model() { return *model_; }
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
    void BuildMenu();
    QWidget* BuildPictureRow();
    QWidget* BuildPreviewArea();
    void BuildStatusBar();
    void ConnectEvents();

    void ShowTmBranch(std::int32_t index);
    void ShowCirBranch(std::int32_t index);
    // Shows a freshly decoded picture at the brightness factor.
    void ShowPicture(std::unique_ptr<Bitmap> decoded);
    // The row's entry, or -1 (after a beep) when the row is within the list
    // but its entry is not within the catalogue; -2 when no row is usable.
    std::int32_t SelectedEntry();
    void ExtractRows(const std::vector<int>& rows);

    void RestoreSettings();
    void SaveSettings();
    void StoreBrightness();
    void RememberRecent(const std::string& path);
    void FillRecentMenu();

    FileDialogs& dialogs_;
    CatalogueModel* model_;
    int lastPreviewedRow_ = -1;
    bool changePending_ = false;
};

}  // namespace morvek::app
