/*
 * Keeps the window's planned changes to one archive on top of an ArchiveEditor that is opened only
 * by the first change. shown_ maps each row of the list to the editor's planned index. Before any
 * change, rows are archive indices below openedEntries_. Each change calls StartEditing, then
 * PlannedIndex to turn a row into a planned index, then the editor. TakeShownEntries rebuilds
 * shown_ whenever entries come or go. SaveTo either drops the editor or keeps it with its steps,
 * recording in savedAfter_ how many steps the saved file holds.
 */
#include "ArchiveEditing.h"

#include <fcntl.h>

#include <algorithm>
#include <numeric>

#include "_MyFunc/SafeFiles.h"
#include "_MyFunc/UserEvents.h"
#include "imaging/PictureReaders.h"

namespace morvek::app {

void ArchiveEditing::ArchiveOpened(const std::string& path, std::int32_t entries)
{
    path_ = path;
    openedEntries_ = entries;
    // The stamp taken now lets StartEditing refuse a file that changed since it was listed; a file
    // that cannot be opened gives no stamp.
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    openedStamp_ = file.IsOpen() ? StampOf(file.Fd()) : std::nullopt;
    // Any earlier plan belongs to the previous archive and is dropped.
    editor_.reset();
    shown_.clear();
    savedAfter_.reset();
}

Result<void> ArchiveEditing::StartEditing()
{
    // Once editing, this does nothing, so every change can call it first.
    if (editor_)
        return {};
    if (path_.empty())
        return Problem("No archive is open.");
    Notices notices;
    // The notices are shown even when opening fails.
    Result<ArchiveEditor> opened = ArchiveEditor::Open(path_, {}, notices);
    Present(notices);
    if (!opened)
        return Problem(opened.Reason());
    // The list counts entries as they were when the archive was opened; a
    // catalogue read whole now that was cut short then (or the other way
    // round) would put every change on the wrong entry.
    if (opened->Catalogue().Count() != openedEntries_ || opened->Catalogue().Stamp != openedStamp_)
        return Problem("The archive has changed since it was opened: open it again to change it.");
    // The editor is kept only after the count and stamp checks pass.
    editor_.emplace(std::move(*opened));
    TakeShownEntries();
    return {};
}

void ArchiveEditing::TakeShownEntries()
{
    // The archive's entries are always listed, deleted or not, so only the
    // added ones come and go: a delete taken back in an archive of a
    // million entries touches none of them here.
    const std::vector<ArchiveEditor::PlannedEntry>& planned = editor_->Entries();
    // The first call after the editor starts, or after shown_ is cleared, fills shown_ with rows 0
    // to n-1. The archive's rows never change after that.
    const auto archiveEntries = static_cast<std::size_t>(editor_->Catalogue().Count());
    if (shown_.size() < archiveEntries) {
        shown_.resize(archiveEntries);
        std::iota(shown_.begin(), shown_.end(), 0);
    }
    // This drops the added rows, which the loop below appends again. With 3 archive entries and 5
    // planned ones, where entry 3 was removed, shown_ becomes 0, 1, 2, 4.
    shown_.resize(archiveEntries);
    // An added entry deleted again was never in the archive: it goes at once.
    for (std::size_t i = archiveEntries; i < planned.size(); ++i)
        if (!planned[i].removed)
            shown_.push_back(static_cast<std::int32_t>(i));
}

const ArchiveEditor::PlannedEntry* ArchiveEditing::PlannedEntryOf(std::int32_t entry) const
{
    const std::optional<std::int32_t> planned = PlannedIndex(entry);
    // This gives null before editing and for a row outside shown_.
    return editor_ && planned ? &editor_->Entries()[static_cast<std::size_t>(*planned)] : nullptr;
}

std::optional<std::int32_t> ArchiveEditing::PlannedIndex(std::int32_t entry) const
{
    // Before editing, a row is the archive index itself, valid in [0, openedEntries_).
    if (!editor_)
        return entry >= 0 && entry < openedEntries_ ? std::optional<std::int32_t>(entry) : std::nullopt;
    if (entry < 0 || static_cast<std::size_t>(entry) >= shown_.size())
        return std::nullopt;
    return shown_[static_cast<std::size_t>(entry)];
}

Result<std::int32_t> ArchiveEditing::StartEditingEntry(std::int32_t entry)
{
    if (Result<void> problem = StartEditing(); problem.Failed())
        return Result<std::int32_t>::Failure(problem.Reason());
    const std::optional<std::int32_t> planned = PlannedIndex(entry);
    if (!planned)
        return Result<std::int32_t>::Failure("No such entry.");
    return *planned;
}

Result<void> ArchiveEditing::AddFile(std::string_view name, const std::string& filePath)
{
    if (Result<void> problem = StartEditing(); problem.Failed())
        return problem;
    // shown_ is rebuilt whatever AddFile returned, so an added entry gets its row.
    Result<void> problem = editor_->AddFile(name, filePath);
    TakeShownEntries();
    return problem;
}

Result<void> ArchiveEditing::Replace(std::int32_t entry, const std::string& filePath)
{
    const Result<std::int32_t> planned = StartEditingEntry(entry);
    if (!planned)
        return Problem(planned.Reason());
    return editor_->ReplaceWithFile(*planned, filePath);
}

Result<void> ArchiveEditing::ReplaceBytes(std::int32_t entry, std::string bytes)
{
    const Result<std::int32_t> planned = StartEditingEntry(entry);
    if (!planned)
        return Problem(planned.Reason());
    return editor_->ReplaceWithBytes(*planned, std::move(bytes));
}

Result<void> ArchiveEditing::ImportPicture(std::int32_t entry, const std::string& picturePath,
                                           const ImportSettings& settings)
{
    const Result<std::int32_t> planned = StartEditingEntry(entry);
    if (!planned)
        return Problem(planned.Reason());
    // A picture that cannot be read leaves the plan untouched, though the editor is now started.
    const Result<std::unique_ptr<Bitmap>> picture = ReadPicture(picturePath);
    if (!picture)
        return Problem(picture.Reason());
    Notices notices;
    Result<void> problem = morvek::ImportPicture(*editor_, *planned, **picture, settings, notices);
    Present(notices);
    return problem;
}

Result<void> ArchiveEditing::Rename(std::int32_t entry, std::string_view newName)
{
    const Result<std::int32_t> planned = StartEditingEntry(entry);
    if (!planned)
        return Problem(planned.Reason());
    return editor_->Rename(*planned, newName);
}

Result<void> ArchiveEditing::Remove(const std::vector<std::int32_t>& entries)
{
    if (Result<void> problem = StartEditing(); problem.Failed())
        return problem;
    std::vector<std::int32_t> planned;
    for (std::int32_t entry : entries) {
        const std::optional<std::int32_t> index = PlannedIndex(entry);
        if (!index)
            return Problem("No such entry.");
        if (!IsDeleted(entry))  // deleted already: nothing to do
            planned.push_back(*index);
    }
    // Checked first, so that the entries go all together or not at all.
    std::sort(planned.begin(), planned.end());
    // A row named twice is removed only once.
    planned.erase(std::unique(planned.begin(), planned.end()), planned.end());
    for (std::int32_t index : planned)
        if (Result<void> problem = editor_->Remove(index); problem.Failed())
            return problem;
    TakeShownEntries();
    return {};
}

Result<void> ArchiveEditing::AsOneStep(std::string label, const std::function<Result<void>()>& change)
{
    if (Result<void> problem = StartEditing(); problem.Failed())
        return problem;
    // The count of done steps before the change shows below whether the change added a step.
    const std::size_t doneBefore = editor_->DoneSteps().size();
    editor_->BeginStep(std::move(label));
    Result<void> outcome = change();
    // EndStep runs even when `change` fails, so the step is always closed.
    editor_->EndStep();
    // A new step after going back past the save drops the way there.
    if (savedAfter_ && *savedAfter_ > doneBefore && editor_->DoneSteps().size() > doneBefore)
        savedAfter_.reset();
    return outcome;
}

std::vector<std::string> ArchiveEditing::DoneSteps() const
{
    return editor_ ? editor_->DoneSteps() : std::vector<std::string>();
}

std::vector<std::string> ArchiveEditing::UndoneSteps() const
{
    return editor_ ? editor_->UndoneSteps() : std::vector<std::string>();
}

bool ArchiveEditing::Undo()
{
    return TakeStep(&ArchiveEditor::Undo);
}

bool ArchiveEditing::Redo()
{
    return TakeStep(&ArchiveEditor::Redo);
}

bool ArchiveEditing::TakeStep(bool (ArchiveEditor::*take)())
{
    // `take` is Undo or Redo, called on the editor through a pointer to member.
    if (!editor_ || !((*editor_).*take)())
        return false;
    if (editor_->LastStepChangedWhichEntriesStay())
        TakeShownEntries();
    return true;
}

TXArc ArchiveEditing::PlannedCatalogue() const
{
    TXArc planned;
    // Before editing, the catalogue is empty.
    if (!editor_)
        return planned;
    const TXArc& original = editor_->Catalogue();
    planned.Unknown = original.Unknown;
    planned.BaseOffset = original.BaseOffset;
    planned.Stamp = original.Stamp;
    for (std::int32_t index : shown_) {
        const ArchiveEditor::PlannedEntry& entry = editor_->Entries()[static_cast<std::size_t>(index)];
        // A deleted entry is listed with the bytes the archive holds of it.
        AppendEntry(planned, entry.name,
                    entry.removed ? original.Entries[static_cast<std::size_t>(index)].Size : entry.size, entry.unknown);
        // Entries not taken from the archive keep whatever Start AppendEntry gave them.
        if (entry.original < 0)
            continue;
        const auto from = static_cast<std::size_t>(entry.original);
        planned.Entries.back().Start = original.Entries[from].Start;
        // The planned catalogue's first overflowing start becomes the lowest row whose archive
        // entry lay at or past the archive's own.
        if (from >= original.FirstOverflowingStart)
            planned.FirstOverflowingStart = std::min(planned.FirstOverflowingStart, planned.Entries.size() - 1);
    }
    // FilesCount is set to the number of rows actually listed.
    planned.FilesCount = planned.Count();
    return planned;
}

std::vector<std::uint8_t> ArchiveEditing::ChangedEntries() const
{
    std::vector<std::uint8_t> changed;
    if (!editor_)
        return changed;
    changed.reserve(shown_.size());
    for (std::int32_t index : shown_) {
        const ArchiveEditor::PlannedEntry& entry = editor_->Entries()[static_cast<std::size_t>(index)];
        // Deleted wins over everything else; a rename or bytes from outside the archive count as
        // Changed.
        changed.push_back(entry.removed                                                     ? Deleted
                          : entry.renamed || entry.source != ArchiveEditor::Source::Archive ? Changed
                                                                                            : Unchanged);
    }
    return changed;
}

bool ArchiveEditing::IsDeleted(std::int32_t entry) const
{
    const ArchiveEditor::PlannedEntry* planned = PlannedEntryOf(entry);
    return planned && planned->removed;
}

std::string ArchiveEditing::PlannedName(std::int32_t entry) const
{
    const ArchiveEditor::PlannedEntry* planned = PlannedEntryOf(entry);
    return planned ? planned->name : std::string();
}

bool ArchiveEditing::HoldsUnsavedBytes(std::int32_t entry) const
{
    const ArchiveEditor::PlannedEntry* planned = PlannedEntryOf(entry);
    // A deleted entry's planned bytes will never be written, so it holds none.
    return planned && !planned->removed && planned->source != ArchiveEditor::Source::Archive;
}

Result<std::string> ArchiveEditing::PlannedBytes(std::int32_t entry) const
{
    const std::optional<std::int32_t> planned = PlannedIndex(entry);
    if (!editor_ || !planned)
        return Result<std::string>::Failure("no entry " + std::to_string(entry) + " is planned");
    return editor_->EntryBytes(*planned);
}

// This is the inverse of LastingPlace. Its binary search relies on shown_ rising, which holds
// because TakeShownEntries builds it as 0 to n-1 followed by ascending added indices.
std::optional<std::int32_t> ArchiveEditing::EntryAtLastingPlace(std::int32_t place) const
{
    if (!editor_)
        return place >= 0 && place < openedEntries_ ? std::optional<std::int32_t>(place) : std::nullopt;
    const auto found = std::lower_bound(shown_.begin(), shown_.end(), place);
    if (found == shown_.end() || *found != place || editor_->Entries()[static_cast<std::size_t>(place)].removed)
        return std::nullopt;
    return static_cast<std::int32_t>(found - shown_.begin());
}

Result<void> ArchiveEditing::SaveTo(const std::string& target)
{
    if (!editor_)
        return Problem("Nothing has changed.");
    // An editor that does not keep steps writes once, and then everything planned is dropped.
    if (!editor_->KeepsSteps()) {
        if (Result<void> problem = editor_->WriteTo(target); problem.Failed())
            return problem;
        editor_.reset();
        shown_.clear();
        savedAfter_.reset();
        return {};
    }
    const Result<ArchiveEditor::AfterSave> saved = editor_->SaveAndCarryOn(target);
    if (!saved)
        return Problem(saved.Reason());
    // The editor can refuse to go on after this save, and then it is dropped as above.
    if (*saved == ArchiveEditor::AfterSave::MustGo) {
        editor_.reset();
        shown_.clear();
        savedAfter_.reset();
        return {};
    }
    // The saved file now becomes the opened archive, so ArchiveReadAgain recognises it and
    // StartEditing's checks match.
    savedAfter_ = editor_->DoneSteps().size();
    path_ = target;
    openedEntries_ = editor_->Catalogue().Count();
    openedStamp_ = editor_->Catalogue().Stamp;
    // Cleared so that TakeShownEntries refills rows 0 to n-1 for the new catalogue.
    shown_.clear();
    TakeShownEntries();
    return {};
}

void ArchiveEditing::ArchiveReadAgain(const std::string& path, std::int32_t entries,
                                      const std::optional<ArchiveStamp>& stamp)
{
    // Steps survive only with an editor, the same path and count, and a known stamp equal to the
    // one saved.
    const bool sameAsSaved = editor_ && path == path_ && entries == openedEntries_ && stamp && stamp == openedStamp_;
    if (!sameAsSaved)
        ArchiveOpened(path, entries);
}

}  // namespace morvek::app
