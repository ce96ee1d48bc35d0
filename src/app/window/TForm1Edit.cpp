// The window's side of editing the archive: the Edit menu is built and
// handed what it needs, the list shows the archive as planned, and files
// dropped on the list are added. The editing itself is EditMenu's.

#include <QLabel>
#include <QMenuBar>
#include <QSpinBox>

#include <algorithm>

#include "browser/ArchiveChangeWatch.h"
#include "browser/CatalogueModel.h"
#include "editing/EditMenu.h"
#include "browser/EntryBrowser.h"
#include "preview/InfoTab.h"
#include "preview/BytesPreview.h"
#include "preview/PreviewFacts.h"
#include "TForm1.h"
#include "_MyFunc/FileNames.h"
#include "_MyFunc/TextCompare.h"

namespace morvek::app {

namespace {

bool IsArchiveName(const std::string& path)
{
    return SameText(SplitExtension(path).extension, ".xarc");
}

}  // namespace

void TForm1::BuildEditMenu()
{
    edit_ = new EditMenu(dialogs_, *ListView1, *model_, *selection_, *browser_, Archive, *this,
                         {.showCatalogue = [this](TXArc planned, std::vector<std::uint8_t> changed) {
                              ShowPlannedCatalogue(std::move(planned), std::move(changed));
                          },
                          .reopen = [this](const std::string& path) { OpenArchive(path); },
                          .imageNumber = [this] { return Edit2->value(); },
                          .updateActions = [this] { UpdateActions(); },
                          .guard = [this](const std::function<void()>& command) { Guard(command); }});
    edit_->Build(*menuBar(), *View1, *File1, *N1);
    watch_ = new ArchiveChangeWatch({.archive = Archive, .list = *ListView1, .model = *model_,
                                     .selection = *selection_, .hasUnsavedChanges = [this] { return edit_->HasChanges(); },
                                     .open = [this](const std::string& path) { Guard([&] { OpenArchive(path); }); }},
                                    this);
}

void TForm1::ShowPlannedCatalogue(TXArc planned, std::vector<std::uint8_t> changed)
{
    const std::optional<int> sorted = model_->SortedColumn();
    const std::string folder = browser_->CurrentFolderPath();
    previews_.DropPendingReads();
    model_->Fill(nullptr);
    Archive = std::move(planned);
    // Entries may have moved: no earlier preview stands for its entry now.
    ++catalogueShown_;
    previewIsPicture_ = false;
    model_->Fill(&Archive);
    model_->MarkChanged(std::move(changed));
    if (sorted)
        model_->SortBy(*sorted);
    browser_->ArchiveRefilled(folder);
}

void TForm1::ShowUnsavedEntry()
{
    ShowNoPreview();
    BytesView->hide();
    BytesView->Clear();
    InfoTab1->Clear();
    Facts->Clear();
    Label4->hide();
    Label3->show();
    SetLabel3Caption("This entry has changed: save the archive to see it.");
    previewIsPicture_ = false;
    UpdateActions();
}

void TForm1::DropFiles(const std::vector<std::string>& paths, bool onList)
{
    std::vector<std::string> files;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(files),
                 [](const std::string& path) { return !IsArchiveName(path); });
    if (onList && edit_->ArchiveIsOpen() && !files.empty())
        edit_->AddFiles(files);
    else if (paths.size() == 1)
        OpenArchive(paths.front());
}

}  // namespace morvek::app
