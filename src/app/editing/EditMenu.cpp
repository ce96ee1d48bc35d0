/*
 * Builds the Edit menu and the two save items, and turns each command into a change of the opened
 * archive's plan. Add, replace, import, rename and delete each wrap their change in
 * Plan().AsOneStep under a label such as "rename of 'a'", which Undo, Redo and History later show.
 * A refused change goes to Done, which beeps and shows the reason. A change that goes through is
 * followed by ShowPlanned: the archive shows its planned catalogue, then rows are selected again
 * by name or by their old row number. The title and the Undo and Redo captions follow the
 * archive's opened and changed signals.
 */
#include "EditMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelection>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableView>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "HistoryDialog.h"
#include "_MyFunc/UserEvents.h"
#include "browser/CatalogueModel.h"
#include "browser/EntryBrowser.h"
#include "browser/ListSelection.h"
#include "document/OpenedArchive.h"
#include "formats/EntryFormats.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {

std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}

// Gives the action an object name besides its caption; the default empty shortcut leaves it
// without one.
QAction* NamedAction(QMenu& menu, const char* name, const char* caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu.addAction(QLatin1String(caption));
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

// Asked before a picture goes into an image whose palette other images
// draw with too: choosing the palette again for all of them is what one
// expects, keeping it (and them) the other answer. None when cancelled.
std::optional<SharedPalette> AskSharedPalette(QWidget& parent, const std::string& name, std::int32_t imageNumber)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Import picture"),
                    QString::fromStdString("Image " + std::to_string(imageNumber) + " of " + Quoted(name) +
                                           " shares its palette with other images."),
                    QMessageBox::Ok | QMessageBox::Cancel, &parent);
    box.setObjectName(QStringLiteral("SharedPaletteQuestion"));
    box.setInformativeText(QStringLiteral("Re-quantised, they are all drawn again in colours chosen for them and "
                                          "the picture together. Otherwise the palette and the other images stay "
                                          "as they are, and the picture is drawn in the palette's colours."));
    // setCheckBox gives the box ownership of the check box, so it is still there to be read after
    // exec.
    auto* requantise = new QCheckBox(QStringLiteral("Re-quantise the shared palette for all images that use it"));
    requantise->setChecked(true);
    box.setCheckBox(requantise);
    // Any answer but Ok, closing the box included, counts as cancelled.
    if (box.exec() != QMessageBox::Ok)
        return std::nullopt;
    return requantise->isChecked() ? SharedPalette::Requantise : SharedPalette::Keep;
}

}  // namespace

EditMenu::EditMenu(FileDialogs& dialogs, QTableView& list, CatalogueModel& model, const ListSelection& selection,
                   EntryBrowser& browser, OpenedArchive& archive, const QSpinBox& imageNumber, QWidget& window)
    : QObject(&window),
      dialogs_(dialogs),
      list_(list),
      model_(model),
      selection_(selection),
      browser_(browser),
      archive_(archive),
      imageNumber_(imageNumber),
      window_(window),
      baseTitle_(window.windowTitle())
{
    // A newly opened archive and a newly planned catalogue can both change the title's "*" and
    // what Undo and Redo would do.
    connect(&archive_, &OpenedArchive::opened, this, [this] { ShowTitleAndHistory(); });
    connect(&archive_, &OpenedArchive::changed, this, [this] { ShowTitleAndHistory(); });
}

ArchiveEditing& EditMenu::Plan()
{
    return archive_.Edits();
}

const ArchiveEditing& EditMenu::Plan() const
{
    return archive_.Edits();
}

void EditMenu::Build(QMenuBar& bar, QMenu& before, QMenu& file, QAction& fileBefore)
{
    actions_.Edit1 = new QMenu(QStringLiteral("&Edit"), &bar);
    actions_.Edit1->setObjectName(QStringLiteral("Edit1"));
    // The menu goes onto the bar just before the menu action of `before`.
    bar.insertMenu(before.menuAction(), actions_.Edit1);
    QMenu& edit = *actions_.Edit1;
    actions_.Undo1 = NamedAction(edit, "Undo1", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    actions_.Redo1 = NamedAction(edit, "Redo1", "Redo");
    actions_.Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    actions_.History1 = NamedAction(edit, "History1", "History ...");
    edit.addSeparator();
    actions_.Addfiles1 = NamedAction(edit, "Addfiles1", "Add files ...");
    actions_.Replaceentry1 = NamedAction(edit, "Replaceentry1", "Replace entry ...");
    actions_.Importpicture1 = NamedAction(edit, "Importpicture1", "Import picture ...");
    edit.addSeparator();
    actions_.Rename1 = NamedAction(edit, "Rename1", "Rename", QKeySequence(Qt::Key_F2));
    actions_.Delete1 = NamedAction(edit, "Delete1", "Delete", QKeySequence(Qt::Key_Delete));
    // F2 and Del act on the list's rows only: in the filter box and the
    // name editor they keep their meaning for the text.
    for (QAction* action : {actions_.Rename1, actions_.Delete1}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        list_.addAction(action);
    }

    actions_.Savearchive1 = new QAction(QStringLiteral("Save archive"), &file);
    actions_.Savearchive1->setObjectName(QStringLiteral("Savearchive1"));
    actions_.Savearchive1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    actions_.Savearchiveas1 = new QAction(QStringLiteral("Save archive as ..."), &file);
    actions_.Savearchiveas1->setObjectName(QStringLiteral("Savearchiveas1"));
    file.insertActions(&fileBefore, {actions_.Savearchive1, actions_.Savearchiveas1});
    // Connect uses the actions made above; calling it any earlier would connect null pointers.
    Connect();
}

void EditMenu::Connect()
{
    // Wraps a member command so that it runs through RunGuarded. The two save commands return
    // bool, which is dropped here.
    const auto guarded = [this](auto command) { return [this, command] { RunGuarded([&] { (this->*command)(); }); }; };
    connect(actions_.Undo1, &QAction::triggered, this, guarded(&EditMenu::UndoClick));
    connect(actions_.Redo1, &QAction::triggered, this, guarded(&EditMenu::RedoClick));
    connect(actions_.History1, &QAction::triggered, this, guarded(&EditMenu::HistoryClick));
    connect(actions_.Addfiles1, &QAction::triggered, this, guarded(&EditMenu::AddfilesClick));
    connect(actions_.Replaceentry1, &QAction::triggered, this, guarded(&EditMenu::ReplaceentryClick));
    connect(actions_.Importpicture1, &QAction::triggered, this, guarded(&EditMenu::ImportpictureClick));
    connect(actions_.Rename1, &QAction::triggered, this, guarded(&EditMenu::RenameClick));
    connect(actions_.Delete1, &QAction::triggered, this, guarded(&EditMenu::DeleteClick));
    connect(actions_.Savearchive1, &QAction::triggered, this, guarded(&EditMenu::SavearchiveClick));
    connect(actions_.Savearchiveas1, &QAction::triggered, this, guarded(&EditMenu::SavearchiveasClick));
}

// --- state -----------------------------------------------------------------------

void EditMenu::ShowTitleAndHistory()
{
    // baseTitle_ is the window's title from when the menu was made; the "*" goes in front of it,
    // never onto a title already marked.
    window_.setWindowTitle(Plan().HasChanges() ? QStringLiteral("*") + baseTitle_ : baseTitle_);
    const std::vector<std::string> done = Plan().DoneSteps();
    const std::vector<std::string> undone = Plan().UndoneSteps();
    // Undo names the last done step and Redo the first undone one. This matches the order of the
    // lists: done steps oldest first, undone steps next-to-redo first.
    actions_.Undo1->setText(done.empty() ? QStringLiteral("Undo") : ToQtText("Undo " + done.back()));
    actions_.Redo1->setText(undone.empty() ? QStringLiteral("Redo") : ToQtText("Redo " + undone.front()));
}

bool EditMenu::ChangesSettled()
{
    if (!Plan().HasChanges())
        return true;
    // Yes counts as settled only when the save succeeds; a failed save keeps the archive and its
    // changes.
    switch (AskYesNoCancel("Confirm", "The archive '" + FileNamePart(archive_.Path()) +
                                          "' has changes that are not saved. Save them?")) {
    case YesNoCancel::Yes:
        return SavearchiveClick();
    case YesNoCancel::No:
        return true;
    case YesNoCancel::Cancel:
        break;
    }
    // Cancel falls through to false: the changes stay, and so does the archive.
    return false;
}

bool EditMenu::Done(const Result<void>& problem)
{
    if (problem.Failed()) {
        Beep();
        ShowMessage(problem.Reason());
    }
    // A result without failure returns true and shows nothing.
    return !problem.Failed();
}

std::string EditMenu::StartFolder() const
{
    // Dialogs start in the archive's folder. With no archive open, the path is empty and so is the
    // folder.
    return std::filesystem::path(archive_.Path()).parent_path().string();
}

// --- showing the plan --------------------------------------------------------------

void EditMenu::ShowPlanned(const std::unordered_set<std::string>& select, int fallbackRow)
{
    // The catalogue is swapped before rows are looked up, so the names are matched against the
    // planned catalogue.
    archive_.ShowPlanned();
    SelectRows(select, fallbackRow);
}

void EditMenu::SelectRows(const std::unordered_set<std::string>& names, int fallbackRow)
{
    QItemSelection rows;
    int first = -1;
    const int last = CatalogueModel::ColumnCount - 1;
    // Walks the model's rows in display order, maps each row to its entry and that entry to its
    // name. The loop is skipped when no names are asked for, and first keeps the topmost match.
    for (int row = 0; row < model_.rowCount() && !names.empty(); ++row)
        if (names.count(std::string(archive_.Catalogue().FileName(static_cast<std::size_t>(model_.EntryOfRow(row)))))) {
            rows.select(model_.index(row, 0), model_.index(row, last));
            first = first < 0 ? row : first;
        }
    // Without a match, the fallback row is clamped to the last row: with 10 rows left and
    // fallbackRow 12, row 9 is selected. A negative fallback, or an empty list, selects nothing.
    if (first < 0 && fallbackRow >= 0 && model_.rowCount() > 0) {
        first = std::min(fallbackRow, model_.rowCount() - 1);
        rows.select(model_.index(first, 0), model_.index(first, last));
    }
    if (first < 0)
        return;
    // NoUpdate moves the current index without touching the selection; ClearAndSelect then
    // replaces that selection whole.
    list_.selectionModel()->setCurrentIndex(model_.index(first, 0), QItemSelectionModel::NoUpdate);
    list_.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    list_.scrollTo(model_.index(first, 0));
}

// --- the commands --------------------------------------------------------------------

void EditMenu::AddfilesClick()
{
    const std::vector<std::string> paths = dialogs_.OpenFiles(StartFolder(), {"*.* (*)"});
    if (!paths.empty())
        AddFiles(paths);
}

void EditMenu::AddFiles(const std::vector<std::string>& paths)
{
    const std::string folder = browser_.CurrentFolderPath();
    std::unordered_set<std::string> added;
    std::string refused;
    const std::string label = paths.size() == 1 ? "addition of " + Quoted(FileNamePart(paths.front()))
                                                : "addition of " + std::to_string(paths.size()) + " files";
    // All files go into one step, so one Undo takes back the whole addition. A file that is
    // refused is noted, not allowed to end the step, so the lambda itself always succeeds.
    const Result<void> started = Plan().AsOneStep(label, [&] {
        for (const std::string& path : paths) {
            // Folder and file name are joined with a backslash: a.png added under the folder data
            // is named data\a.png, and at the root just a.png.
            const std::string name = (folder.empty() ? "" : folder + "\\") + FileNamePart(path);
            if (const Result<void> problem = Plan().AddFile(name, path); problem.Failed())
                refused += (refused.empty() ? "" : "\n") + problem.Reason();
            else
                added.insert(Plan().PlannedName(Plan().PlannedCount() - 1));
        }
        return Result<void>();
    });
    // When the step itself fails, its reason is reported in place of any per-file refusals.
    if (started.Failed())
        refused = started.Reason();
    // Files that went in are shown and selected even when others were refused.
    if (!added.empty())
        ShowPlanned(added);
    Done(refused.empty() ? Result<void>() : Problem(refused));
}

void EditMenu::ReplaceentryClick()
{
    const std::optional<std::int32_t> entry = selection_.SelectedEntry();
    if (!entry)
        return;
    const std::optional<std::string> path = dialogs_.OpenFile(StartFolder(), {"*.* (*)"});
    // The name is read from the catalogue shown before the change; it labels the step and is the
    // name selected afterwards.
    const std::string name(archive_.Catalogue().FileName(static_cast<std::size_t>(*entry)));
    // A cancelled file dialog leaves path empty, and nothing is planned.
    if (path && Done(Plan().AsOneStep("replace of " + Quoted(name), [&] { return Plan().Replace(*entry, *path); })))
        ShowPlanned({name});
}

void EditMenu::ImportpictureClick()
{
    const std::optional<std::int32_t> entry = selection_.SelectedEntry();
    if (!entry)
        return;
    const std::string name(archive_.Catalogue().FileName(static_cast<std::size_t>(*entry)));
    const EntryFormat& format = FormatOfEntry(name);
    // An entry whose format takes no picture is left alone, without a message.
    if (!format.importPicture)
        return;
    const std::optional<std::string> path =
        dialogs_.OpenFile(StartFolder(), {"Pictures (*.png *.jpg *.jpeg *.bmp)", "*.* (*)"});
    if (!path)
        return;
    // Only formats with numbered images use the spin box's number; any other format uses image 1.
    ImportSettings settings{.imageNumber = format.numberedImages ? imageNumber_.value() : 1};
    if (format.sharesPalette) {
        // Whether the palette is shared is told from the entry's current bytes, which may be the
        // plan's unsaved ones.
        const Result<std::string> bytes = archive_.BytesOf(*entry);
        if (!Done(bytes ? Result<void>() : Problem(bytes.Reason())))
            return;
        // The question is asked only for a shared palette; otherwise settings keep their default
        // sharedPalette.
        if (format.sharesPalette(AsBytes(*bytes), settings.imageNumber)) {
            const std::optional<SharedPalette> choice = AskSharedPalette(window_, name, settings.imageNumber);
            // Cancel ends the import before anything is planned.
            if (!choice)
                return;
            settings.sharedPalette = *choice;
        }
    }
    if (Done(Plan().AsOneStep("picture import into " + Quoted(name),
                              [&] { return Plan().ImportPicture(*entry, *path, settings); })))
        ShowPlanned({name});
}

void EditMenu::RenameClick()
{
    const std::optional<std::int32_t> entry = selection_.SelectedEntry();
    if (!entry)
        return;
    // The edited cell is the file-name column of the current row, while the entry comes from the
    // selection.
    const QModelIndex cell = model_.index(selection_.CurrentRow(), CatalogueModel::FileName);
    // The model is told which entry may be renamed and what to call when a new name is committed.
    // That call comes later, from the editor, so it needs a guard of its own.
    model_.AllowRename(
        *entry, [this](std::int32_t renamed, std::string newName) { RunGuarded([&] { Rename(renamed, newName); }); });
    list_.setCurrentIndex(cell);
    list_.edit(cell);
}

void EditMenu::Rename(std::int32_t entry, const std::string& newName)
{
    const std::string oldName(archive_.Catalogue().FileName(static_cast<std::size_t>(entry)));
    // An unchanged name plans nothing, so no empty step joins the history.
    if (newName == oldName)
        return;
    if (Done(Plan().AsOneStep("rename of " + Quoted(oldName), [&] { return Plan().Rename(entry, newName); })))
        ShowPlanned({Plan().PlannedName(entry)});
}

void EditMenu::DeleteClick()
{
    // The whole selection in display order; an empty one ends here before anything is asked.
    const std::vector<std::int32_t> entries = selection_.EntriesInDisplayOrder();
    if (entries.empty())
        return;
    const std::string question =
        entries.size() == 1
            ? "Delete '" + std::string(archive_.Catalogue().FileName(static_cast<std::size_t>(entries.front()))) +
                  "' from the archive?"
            : "Delete the " + std::to_string(entries.size()) + " selected entries from the archive?";
    if (!ConfirmYesNo("Confirm", question))
        return;
    // The current row is kept, so that the row now at that place is selected after the delete
    // (clamped when the last rows went).
    const int row = selection_.CurrentRow();
    const std::string label =
        entries.size() == 1
            ? "delete of " +
                  Quoted(std::string(archive_.Catalogue().FileName(static_cast<std::size_t>(entries.front()))))
            : "delete of " + std::to_string(entries.size()) + " entries";
    if (Done(Plan().AsOneStep(label, [&] { return Plan().Remove(entries); })))
        ShowPlanned({}, row);
}

void EditMenu::UndoClick()
{
    const int row = selection_.CurrentRow();
    // Nothing is shown again when Undo had nothing to take back; otherwise the row at the same
    // place stays selected.
    if (Plan().Undo())
        ShowPlanned({}, row);
}

void EditMenu::RedoClick()
{
    const int row = selection_.CurrentRow();
    if (Plan().Redo())
        ShowPlanned({}, row);
}

void EditMenu::HistoryClick()
{
    const std::optional<HistoryChoice> choice =
        ChooseFromHistory({Plan().DoneSteps(), Plan().UndoneSteps(), Plan().SavedAfter()}, &window_);
    if (!choice)
        return;
    const int row = selection_.CurrentRow();
    bool moved = false;
    // Undo comes before the ||, so every step is tried even once moved is true. The planned
    // catalogue is shown once at the end, not after each step.
    for (int step = 0; step < choice->undo; ++step)
        moved = Plan().Undo() || moved;
    for (int step = 0; step < choice->redo; ++step)
        moved = Plan().Redo() || moved;
    if (moved)
        ShowPlanned({}, row);
}

bool EditMenu::SavearchiveClick()
{
    // Someone made the archive read-only, perhaps to keep it as it is.
    struct stat info {};
    const std::string path = archive_.Path();
    // 0222 covers the write bits of owner, group and others, and only when all three are clear is
    // the person asked. A failing stat lets the save go ahead.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0 &&
        !ConfirmYesNo("Confirm", "The archive '" + FileNamePart(path) + "' is read-only. Change it anyway?"))
        return false;
    return SaveTo(path);
}

bool EditMenu::SavearchiveasClick()
{
    // The dialog starts at the archive's path with xarc as the default extension; cancelling
    // returns false.
    const std::optional<SaveChoice> choice = dialogs_.SaveFile(archive_.Path(), {"*.xarc (*.xarc)", "*.* (*)"}, "xarc");
    return choice && SaveTo(choice->fileName);
}

// The archive written is opened again, with the rows selected as before
// and the steps made so far still there to take back.
bool EditMenu::SaveTo(const std::string& target)
{
    // Names are gathered, not entry numbers, because the catalogue read back after the save
    // replaces the one these numbers refer to.
    std::unordered_set<std::string> selected;
    for (std::int32_t entry : selection_.EntriesInDisplayOrder())
        selected.insert(std::string(archive_.Catalogue().FileName(static_cast<std::size_t>(entry))));
    const int row = selection_.CurrentRow();
    // A failed save is reported and ends here, before anything is read back.
    if (!Done(Plan().SaveTo(target)))
        return false;
    // The written file is read back with the plan's steps kept, so they can still be taken back.
    archive_.OpenSaved(target);
    SelectRows(selected, row);
    return true;
}

}  // namespace morvek::app
