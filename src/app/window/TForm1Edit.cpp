// The window's side of editing the archive: the Edit menu is built and
// handed what it needs, and files dropped on the list are added. The
// editing itself is EditMenu's.

#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>

#include "TForm1.h"
#include "_MyFunc/FileNames.h"
#include "_MyFunc/Streams.h"
#include "_MyFunc/TextCompare.h"
#include "browser/ArchiveChangeWatch.h"
#include "browser/CatalogueModel.h"
#include "browser/EntryBrowser.h"
#include "editing/EditMenu.h"
#include "external/ExternalEditing.h"
#include "gallery/EntryGallery.h"
#include "preview/BytesPreview.h"
#include "preview/InfoTab.h"
#include "preview/PreviewFacts.h"

namespace morvek::app {

namespace {

bool IsArchiveName(const std::string& path)
{
    return SameText(SplitExtension(path).extension, ".xarc");
}

}  // namespace

void TForm1::BuildEditMenu()
{
    edit_ = new EditMenu(dialogs_, *ListView1, *model_, *selection_, *browser_, document_, *Edit2, *this);
    edit_->Build(*menuBar(), *View1, *File1, *N1);
    const EditActions& edit = edit_->Actions();
    external_ =
        new ExternalEditing(dialogs_, *ListView1, *model_, *selection_, document_, settings_, *statusBar(), *this);
    external_->Build(*edit.Edit1, edit.Rename1);
    const ExternalActions& external = external_->Actions();
    browser_->AddToRowMenu({edit.Rename1, edit.Delete1, edit.Replaceentry1, edit.Importpicture1,
                            external.Openwithdefault1, external.Editpicturein1});
    // Del deletes the pictures chosen in the gallery as it does the list's rows.
    gallery_->View()->addAction(edit.Delete1);
    watch_ = new ArchiveChangeWatch(document_, *ListView1, *model_, *selection_, this);
}

void TForm1::DropFiles(const std::vector<std::string>& paths, bool onList)
{
    std::vector<std::string> files;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(files),
                 [](const std::string& path) { return !IsArchiveName(path) && !IsFolder(path); });
    if (onList && document_.IsOpen() && !files.empty())
        edit_->AddFiles(files);
    else if (paths.size() == 1)
        OpenArchive(paths.front());
}

}  // namespace morvek::app
