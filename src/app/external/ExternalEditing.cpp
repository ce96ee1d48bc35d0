/*
 * Hands an entry of the opened archive out as a temporary file, either to the desktop's default
 * program or to a program the person picks, and takes that program's saves back into the archive's
 * planned edits. HandOut reads the entry (a picture kind as PNG through the export steps, others
 * as stored), places it through EntryTempFiles, and records in out_ the file number with the
 * entry's lasting place, name and kind. When EntryTempFiles reports a save, TakeBack finds the
 * entry by its lasting place and imports the picture or replaces the bytes as one step. Across
 * closing and reopening, RememberNames and FindByName carry each link over by entry name.
 */
#include "ExternalEditing.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QItemSelection>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>

#include <vector>

#include "EntryTempFiles.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"
#include "_MyFunc/UserEvents.h"
#include "browser/CatalogueModel.h"
#include "browser/ListSelection.h"
#include "document/OpenedArchive.h"
#include "formats/EntryFormats.h"
#include "formats/PictureExport.h"
#include "formats/xarc/EntryNames.h"
#include "formats/xarc/Extract.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"
#include "qtsupport/StatusText.h"
#include "qtsupport/WindowSettings.h"

namespace morvek::app {

namespace {

// A section of its own: the program "Edit picture in ..." ran last.
constexpr const char* kSection = "ExternalEditor";
// The key under kSection that holds the program's path.
constexpr const char* kProgram = "Program";

std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}

// The menu becomes the action's parent; the object name lets it be looked up by name.
QAction* NamedAction(QMenu& menu, const char* name, const char* caption)
{
    auto* action = new QAction(QLatin1String(caption), &menu);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Entries of a kind a picture can be put back into go out as PNG.
bool GoesAsPicture(const std::string& entryName)
{
    // A non-null importPicture means the kind can take a picture back, which is what Change relies
    // on when the file returns.
    return FormatOfEntry(entryName).importPicture != nullptr;
}

// The file's name: the entry's own, without its folders; a picture's with
// ".png" for its Type.
Result<std::string> OutName(const std::string& entryName, bool picture)
{
    // An entry name with no parts yields an empty last part, which IsUsableNamePart then decides
    // on.
    const std::vector<std::string_view> parts = EntryNameParts(entryName);
    const std::string_view last = parts.empty() ? std::string_view() : parts.back();
    if (!IsUsableNamePart(last))
        return Result<std::string>::Failure("The name " + Quoted(entryName) + " cannot be a file name.");
    return picture ? std::string(EntryStem(last)) + ".png" : std::string(last);
}

// What reading the entry told, a line each, and then `last`.
std::string ToldText(const Notices& told, const std::string& last)
{
    std::string text;
    // The first callback is left empty; lines are joined with newlines and never start with one.
    told.ForEach([] {}, [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; });
    if (!last.empty())
        text += (text.empty() ? "" : "\n") + last;
    return text;
}

// The entry's first picture, encoded as PNG by the export's own steps.
Result<std::string> PictureBytes(const TXArc& catalogue, const std::string& archivePath, std::int32_t entry)
{
    // The first image only, with no mipmap strip, in PNG: the form that ImportPicture takes back
    // from the file.
    const PictureExportSettings settings{.format = PictureFormat::Png, .mipmaps = false, .allImages = false};
    std::string png;
    std::string reason;
    Notices told;
    // Returning false stops the export, so it ends at the first failure or the first picture. An
    // Error step rethrows, and FileBytes turns that into a reason.
    ExportEntry(catalogue, archivePath, entry, settings, [&](ExportStep&& step) {
        switch (step.kind) {
        case ExportStep::Kind::Told:
            told.Append(step.notices);
            return true;
        case ExportStep::Kind::Failed:
            reason = step.text;
            return false;
        case ExportStep::Kind::Converted:
            return true;
        case ExportStep::Kind::Picture:
            png = step.Encoded(PictureFormat::Png);
            return false;
        case ExportStep::Kind::Error:
            std::rethrow_exception(step.error);
        }
        return true;
    });
    // An empty result means no picture arrived; the reason is then the notices followed by the
    // failure text, or a fixed sentence when both are empty.
    if (!png.empty())
        return png;
    const std::string text = ToldText(told, reason);
    return Result<std::string>::Failure(text.empty() ? "There is no picture in the entry." : text);
}

// The entry's bytes as the archive holds them.
Result<std::string> StoredBytes(const TXArc& catalogue, const std::string& archivePath, std::int32_t entry)
{
    TMemoryStream stream;
    Notices told;
    // On failure, the notices gathered while reading become the reason.
    if (!ExtractToStream(entry, catalogue, archivePath, stream, told)) {
        const std::string text = ToldText(told, {});
        return Result<std::string>::Failure(text.empty() ? "The entry cannot be read." : text);
    }
    const ByteView bytes = stream.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Parented to the window. Each reported save runs through RunGuarded, so an exception while taking
// it back does not escape the watcher's signal.
ExternalEditing::ExternalEditing(FileDialogs& dialogs, QTableView& list, const CatalogueModel& model,
                                 const ListSelection& selection, OpenedArchive& archive, WindowSettings& settings,
                                 QStatusBar& bar, QWidget& window)
    : QObject(&window),
      dialogs_(dialogs),
      list_(list),
      model_(model),
      selection_(selection),
      archive_(archive),
      settings_(settings),
      note_(new StatusText(QStringLiteral("Changes from other programs"), 0, StatusText::Fit::Elide, &bar)),
      files_(new EntryTempFiles(
          [this](int file, const Result<std::string>& bytes) { RunGuarded([&] { TakeBack(file, bytes); }); }, this))
{
    note_->setObjectName(QStringLiteral("ExternalEditStatus"));
    // Out of the way of the other segments until there is something to say.
    bar.addWidget(note_, 1);
    note_->hide();
    // Links to files still out survive a reopen only through these two handlers: names are kept on
    // closing and looked up again on opening.
    connect(&archive_, &OpenedArchive::closing, this, [this] { RememberNames(); });
    connect(&archive_, &OpenedArchive::opened, this, [this] { FindByName(); });
}

ExternalEditing::~ExternalEditing() = default;

void ExternalEditing::Build(QMenu& menu, QAction* before)
{
    actions_.Openwithdefault1 = NamedAction(menu, "Openwithdefault1", "Open with default program");
    actions_.Editpicturein1 = NamedAction(menu, "Editpicturein1", "Edit picture in ...");
    // Both actions go in front of `before`, followed by a separator.
    menu.insertActions(before, {actions_.Openwithdefault1, actions_.Editpicturein1});
    menu.insertSeparator(before);
    connect(actions_.Openwithdefault1, &QAction::triggered, this,
            [this] { RunGuarded([this] { OpenwithdefaultClick(); }); });
    connect(actions_.Editpicturein1, &QAction::triggered, this,
            [this] { RunGuarded([this] { EditpictureinClick(); }); });
}

bool ExternalEditing::FilesSettled()
{
    const std::size_t count = out_.size();
    if (count == 0)
        return true;
    // For example, one file gives "'a.tm' is" and three give "3 entries are".
    const std::string what =
        count == 1 ? Quoted(out_.begin()->second.name) + " is" : std::to_string(count) + " entries are";
    return ConfirmYesNo("Confirm", what + " still open in another program; what is saved there from now on will not "
                                          "reach the archive. Go on anyway?");
}

void ExternalEditing::LetGo()
{
    // Ends the watches first, so no save can reach TakeBack after out_ is emptied.
    files_->RemoveAll();
    out_.clear();
    note_->hide();
}

// --- the commands ----------------------------------------------------------------

void ExternalEditing::OpenwithdefaultClick()
{
    const std::optional<std::int32_t> entry = selection_.SelectedEntry();
    if (!entry)
        return;
    const std::string name(archive_.Catalogue().FileName(static_cast<std::size_t>(*entry)));
    // Picture kinds go out as PNG, so the program registered for PNG opens them.
    const std::optional<int> file = HandOut(*entry, GoesAsPicture(name));
    // openUrl returns false when no program handles the file.
    if (file && !QDesktopServices::openUrl(QUrl::fromLocalFile(ToQtPath(files_->PathOf(*file))))) {
        Beep();
        ShowMessage("No program is set up to open " + Quoted(FileNamePart(files_->PathOf(*file))) + ".");
    }
}

void ExternalEditing::EditpictureinClick()
{
    const std::optional<std::int32_t> entry = selection_.SelectedEntry();
    // Does nothing, without a message, for entries that cannot take a picture back.
    if (!entry || !GoesAsPicture(std::string(archive_.Catalogue().FileName(static_cast<std::size_t>(*entry)))))
        return;
    const std::optional<std::string> program = ChosenProgram();
    if (!program)
        return;
    const std::optional<int> file = HandOut(*entry, true);
    // The program runs on its own, with the file's path as its only argument.
    if (file && !QProcess::startDetached(ToQtPath(*program), {ToQtPath(files_->PathOf(*file))})) {
        Beep();
        ShowMessage("The program " + Quoted(*program) + " cannot be started.");
    }
}

// Asked each time, starting at the program chosen last.
std::optional<std::string> ExternalEditing::ChosenProgram()
{
    // The first time, the chooser starts in /usr/bin.
    const std::string last = settings_.OwnValue(kSection, kProgram).value_or("/usr/bin");
    const std::optional<std::string> chosen = dialogs_.OpenFile(last, {"Programs (*)"});
    if (!chosen)
        return std::nullopt;
    const QFileInfo program(ToQtPath(*chosen));
    // Only an executable plain file is accepted; a refused choice is not saved.
    if (!program.isFile() || !program.isExecutable()) {
        Beep();
        ShowMessage(Quoted(*chosen) + " is not a program.");
        return std::nullopt;
    }
    // The setting is written only when the choice differs from the last one.
    if (last != *chosen)
        settings_.SaveOwnValue(kSection, kProgram, *chosen);
    return chosen;
}

std::optional<int> ExternalEditing::HandOut(std::int32_t entry, bool picture)
{
    // The same entry handed out again in the same kind reuses its file, so one program's saves and
    // another's do not race on two copies.
    const std::optional<std::int32_t> place = archive_.Edits().LastingPlace(entry);
    for (const auto& [file, out] : out_)
        if (out.place == place && out.picture == picture)
            return file;
    const std::string name(archive_.Catalogue().FileName(static_cast<std::size_t>(entry)));
    // The archive file does not hold a changed entry's bytes yet.
    if (archive_.Edits().HoldsUnsavedBytes(entry)) {
        Beep();
        ShowMessage(Quoted(name) + " has changes that are not saved. Save the archive first.");
        return std::nullopt;
    }
    // The steps are chained: each runs only if the one before succeeded, and the first failure's
    // reason is shown.
    Result<std::string> outName = OutName(name, picture);
    Result<std::string> bytes = outName ? FileBytes(entry, picture) : Result<std::string>::Failure(outName.Reason());
    Result<int> file = bytes ? files_->Place(*outName, *bytes) : Result<int>::Failure(bytes.Reason());
    if (!file) {
        Beep();
        ShowMessage(file.Reason());
        return std::nullopt;
    }
    // Recorded only once the file is placed, so a failed hand-out leaves nothing to match a save
    // to.
    out_[*file] = Out{place, name, picture};
    return *file;
}

// A damaged entry is told as the reason it cannot go out.
Result<std::string> ExternalEditing::FileBytes(std::int32_t entry, bool picture) const
{
    // Reading errors become a failure reason instead of leaving the command.
    try {
        return picture ? PictureBytes(archive_.Catalogue(), archive_.Path(), entry)
                       : StoredBytes(archive_.Catalogue(), archive_.Path(), entry);
    } catch (const std::exception& error) {
        return Result<std::string>::Failure(ErrorReportText(error));
    }
}

// --- the way back ------------------------------------------------------------------

void ExternalEditing::TakeBack(int file, const Result<std::string>& bytes)
{
    const auto found = out_.find(file);
    // A file that is no longer in out_, for example after LetGo, is ignored.
    if (found == out_.end())
        return;
    Out& out = found->second;
    // A place cleared by RememberNames or not found by FindByName counts as gone.
    const std::optional<std::int32_t> entry =
        out.place ? archive_.Edits().EntryAtLastingPlace(*out.place) : std::nullopt;
    if (!entry) {
        Note(Quoted(out.name) + " was changed in another program, but it is no longer in the archive");
        return;
    }
    // The name is refreshed because the entry may have been renamed since it went out.
    out.name = std::string(archive_.Catalogue().FileName(static_cast<std::size_t>(*entry)));
    // A read failure reported by EntryTempFiles is shown the same way as a change the plan
    // refuses.
    const Result<void> changed = bytes ? Change(*entry, out, file, *bytes) : Problem(bytes.Reason());
    if (changed.Failed()) {
        Beep();
        Note(Quoted(out.name) + " was changed in another program but cannot take the change: " + changed.Reason());
        return;
    }
    ShowPlannedKeepingSelection();
    Note(Quoted(out.name) + " was changed in another program; save the archive to keep it");
}

Result<void> ExternalEditing::Change(std::int32_t entry, const Out& out, int file, const std::string& bytes)
{
    ArchiveEditing& plan = archive_.Edits();
    // A picture is imported from the temporary file's path, not from the bytes passed in.
    return plan.AsOneStep("edit of " + Quoted(out.name) + " in another program", [&] {
        return out.picture ? plan.ImportPicture(entry, files_->PathOf(file), ImportSettings{})
                           : plan.ReplaceBytes(entry, bytes);
    });
}

void ExternalEditing::ShowPlannedKeepingSelection()
{
    // The selection is kept by names, collected before ShowPlanned, because the rows may be laid
    // out anew.
    std::vector<std::string> selected;
    for (const std::int32_t entry : selection_.EntriesInDisplayOrder())
        selected.emplace_back(archive_.Catalogue().FileName(static_cast<std::size_t>(entry)));
    archive_.ShowPlanned();
    QItemSelection rows;
    for (const std::string& name : selected)
        if (const std::optional<int> row = selection_.RowNamed(name))
            rows.select(model_.index(*row, 0), model_.index(*row, model_.columnCount() - 1));
    if (!rows.isEmpty()) {
        // Sets the current index without touching the selection, then replaces the selection with
        // the rows found.
        list_.selectionModel()->setCurrentIndex(rows.indexes().front(), QItemSelectionModel::NoUpdate);
        list_.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void ExternalEditing::Note(const std::string& text)
{
    note_->SetText(ToQtText(text));
    note_->show();
}

// Before closing, refreshes the name of each entry still present. Entries already gone lose their
// place, so FindByName skips them and TakeBack reports them as no longer in the archive.
void ExternalEditing::RememberNames()
{
    for (auto& [file, out] : out_)
        if (const std::optional<std::int32_t> entry =
                out.place ? archive_.Edits().EntryAtLastingPlace(*out.place) : std::nullopt)
            out.name = std::string(archive_.Catalogue().FileName(static_cast<std::size_t>(*entry)));
        else
            out.place.reset();
}

// After opening, binds each remaining link to the first entry with the remembered name. If no
// entry has that name, the place stays empty.
void ExternalEditing::FindByName()
{
    const TXArc& catalogue = archive_.Catalogue();
    for (auto& [file, out] : out_) {
        if (!out.place)
            continue;
        out.place.reset();
        // The scan stops at the first match, so among duplicate names the lowest entry wins.
        for (std::size_t entry = 0; entry < catalogue.Entries.size() && !out.place; ++entry)
            if (catalogue.FileName(entry) == out.name)
                out.place = static_cast<std::int32_t>(entry);
    }
}

}  // namespace morvek::app
