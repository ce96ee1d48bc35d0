/*
 * TestAccess is nested in TForm1, so its one-line accessors can hand out the form's private
 * members: actions, menus, labels, check boxes, panes, and state such as the current row, sort
 * column, last extraction folder, brightness and recent archives. It holds the form by reference,
 * and each accessor reads the member at call time, so a result reflects the form as it is then.
 * Every pointer or reference it returns belongs to the form and is valid only while the form
 * lives.
 */
#pragma once
// What the window's tests look at and press: the controls and the lasting
// state of a real window, read through the window's own access type. Tests
// never reach the widgets any other way.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include "browser/CatalogueModel.h"
#include "browser/EntryBrowser.h"
#include "browser/ListSelection.h"
#include "editing/EditMenu.h"
#include "external/ExternalEditing.h"
#include "gallery/EntryGallery.h"
#include "gallery/GalleryModel.h"
#include "gallery/GalleryThumbnails.h"
#include "game/FindInArchives.h"
#include "game/GameFolderPane.h"
#include "preview/BytesPreview.h"
#include "preview/InfoTab.h"
#include "preview/PictureView.h"
#include "preview/PictureViewer.h"
#include "preview/PreviewFacts.h"
#include "preview/PreviewHint.h"
#include "qtsupport/StatusText.h"
#include "window/TForm1.h"

namespace morvek::app {

struct TForm1::TestAccess {
    // Borrowed, not owned: a TestAccess must not outlive the form it was made from.
    TForm1& form;

    QAction* Open1() const { return form.Open1; }
    QAction* Extract1() const { return form.Extract1; }
    QAction* ExtractWithFolders1() const { return form.ExtractWithFolders1; }
    QAction* ExportPictures1() const { return form.ExportPictures1; }
    QAction* Savepicture1() const { return form.Savepicture1; }
    QAction* Exit1() const { return form.Exit1; }
    QMenu* File1() const { return form.File1; }
    QMenu* Recent1() const { return form.Recent1; }
    QMenu* View1() const { return form.View1; }
    QMenu* Help1() const { return form.Help1; }
    // These dereference the form's pane pointers unchecked, so the panes must already exist when a
    // test calls them.
    EntryBrowser& Browser() const { return *form.browser_; }
    GameFolderPane& Game() const { return *form.game_; }
    FindInArchives& Find() const { return *form.find_; }
    EntryGallery& Gallery() const { return *form.gallery_; }
    // These return the action sets of the edit and external-editing helpers, not actions stored on
    // the form itself.
    const EditActions& Edit() const { return form.edit_->Actions(); }
    const ExternalActions& External() const { return form.external_->Actions(); }
    // Reached through the form's document_, so this shows the edit plan of whichever archive is
    // open at the moment of the call.
    const ArchiveEditing& Edits() const { return form.document_.Edits(); }
    QTableView* ListView1() const { return form.ListView1; }
    CatalogueModel& Model() const { return *form.model_; }
    QLabel* Label3() const { return form.Label3; }
    QLabel* Label4() const { return form.Label4; }
    QLabel* Label5() const { return form.Label5; }
    QLabel* Label6() const { return form.Label6; }
    QSpinBox* Edit2() const { return form.Edit2; }
    QCheckBox* CheckBox1() const { return form.CheckBox1; }
    QCheckBox* CheckBox2() const { return form.CheckBox2; }
    QToolButton* SpeedButton1() const { return form.SpeedButton1; }
    QToolButton* SpeedButton2() const { return form.SpeedButton2; }
    QToolButton* SpeedButton3() const { return form.SpeedButton3; }
    QScrollArea* ScrollBox1() const { return form.ScrollBox1; }
    QScrollArea* Label3Scroll() const { return form.Label3Scroll; }
    PictureView* Image1() const { return form.Image1; }
    // index goes straight into StatusPanels, so it must be a valid panel; the tests use 0 to 2.
    StatusText* StatusPanel(int index) const { return form.StatusPanels[index]; }
    QAction* HexView1() const { return form.HexView1; }
    QAction* LineNumbers1() const { return form.LineNumbers1; }
    BytesPreview* BytesView() const { return form.BytesView; }
    InfoTab* Info() const { return form.InfoTab1; }
    QTabWidget* PreviewTabs() const { return form.PreviewTabs; }
    PreviewFacts* Facts() const { return form.Facts; }
    PictureViewer& Viewer() const { return *form.viewer_; }
    PreviewHint* Hint() const { return form.previewHint_; }

    // The row comes from the form's selection helper rather than from ListView1's own current
    // index.
    int CurrentRow() const { return form.selection_->CurrentRow(); }
    const TXArc& Archive() const { return form.Archive; }
    int SortColumn() const { return form.SortColumn; }
    const std::string& LastExtractDir() const { return form.LastExtractDir; }
    const std::string& OpenDialog1FileName() const { return form.OpenDialog1.FileName; }
    // The TM image name and the brightness are kept by the form's preview and brightness helpers,
    // not by the form's own fields.
    const std::string& TMImageName() const { return form.previews_.TMImageName; }
    float Brightness() const { return form.brightness_.Brightness; }
    // Returned by value, so the list stays as it was even if the form's settings change later.
    std::vector<std::string> RecentArchives() const { return form.settings_.RecentArchives(); }
};

}  // namespace morvek::app
