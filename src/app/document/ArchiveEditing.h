#pragma once
// The changes made to the opened archive from the window, kept until they
// are saved: the archive as planned (the core's editor does the work) and
// the catalogue the list shows of it. Entries are counted as the list counts
// them, in the planned catalogue: the archive's entries stay in it where
// they are, deleted ones too (marked, until the save), and added ones
// follow them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "_MyFunc/Result.h"
#include "formats/ImportPicture.h"
#include "formats/xarc/ArchiveEditor.h"
#include "formats/xarc/XArc.h"

namespace morvek::app {

class ArchiveEditing {
public:
    // A newly opened archive with `entries` entries: nothing is planned.
    void ArchiveOpened(const std::string& path, std::int32_t entries);
    bool HasChanges() const { return editor_ && editor_->HasChanges(); }

    // Each change is made whole or not at all; a refused one says why.
    Result<void> AddFile(std::string_view name, const std::string& filePath);
    Result<void> Replace(std::int32_t entry, const std::string& filePath);
    // The bytes themselves, for a file that will change again.
    Result<void> ReplaceBytes(std::int32_t entry, std::string bytes);
    Result<void> ImportPicture(std::int32_t entry, const std::string& picturePath, const ImportSettings& settings);
    Result<void> Rename(std::int32_t entry, std::string_view newName);
    Result<void> Remove(const std::vector<std::int32_t>& entries);

    // Runs `change` (one or more of the changes above) as one step that
    // Undo takes back whole, named `label` ("rename of 'a.txt'").
    Result<void> AsOneStep(std::string label, const std::function<Result<void>()>& change);
    bool CanUndo() const { return editor_ && !editor_->DoneSteps().empty(); }
    bool CanRedo() const { return editor_ && !editor_->UndoneSteps().empty(); }
    // The steps that can be taken back, the oldest first; those taken back,
    // the next to make again first.
    std::vector<std::string> DoneSteps() const;
    std::vector<std::string> UndoneSteps() const;
    // After a save that kept the steps: how many of them, counted from the
    // first, the archive saved holds. None before a save, and once a new
    // change has dropped the steps taken back past it.
    std::optional<std::size_t> SavedAfter() const { return savedAfter_; }
    // False when there was nothing to take back, or to make again.
    bool Undo();
    bool Redo();

    // The catalogue as planned: the entries that stay, with their new names
    // and sizes. Entries that keep the archive's bytes still point at them.
    TXArc PlannedCatalogue() const;
    // Per entry of the planned catalogue, how it differs from the archive.
    enum Mark : std::uint8_t { Unchanged = 0, Changed = 1, Deleted = 2 };
    std::vector<std::uint8_t> ChangedEntries() const;
    // True for an entry deleted from the plan and still listed: the save
    // leaves it out, Undo brings it back, and nothing else changes it.
    bool IsDeleted(std::int32_t entry) const;
    // The entry's name as planned (as stored: "\" between folders).
    std::string PlannedName(std::int32_t entry) const;
    std::int32_t PlannedCount() const { return static_cast<std::int32_t>(shown_.size()); }
    // True for an entry whose bytes are only planned (added, replaced or
    // imported, and not deleted since): the archive file does not hold them
    // yet.
    bool HoldsUnsavedBytes(std::int32_t entry) const;
    // The bytes an entry will have once saved, read from where the change
    // keeps them (the file it came from, or memory): the previews show them
    // before the save.
    Result<std::string> PlannedBytes(std::int32_t entry) const;
    // Where an entry stays while others are added, removed or renamed, until
    // the archive is saved: one entry followed across changes.
    std::optional<std::int32_t> LastingPlace(std::int32_t entry) const { return PlannedIndex(entry); }
    // The entry of the planned catalogue at that place; none once removed.
    std::optional<std::int32_t> EntryAtLastingPlace(std::int32_t place) const;

    // Writes the planned archive to `target` (the archive itself or a new
    // file); afterwards nothing is planned, and the steps taken so far stay
    // to be taken back as changes to the archive written. On failure the
    // plan stays and the files are as they were.
    Result<void> SaveTo(const std::string& target);
    // The archive at `path` was read again with `entries` entries and
    // `stamp`: after a save there, the steps stay; any other archive starts
    // afresh, as ArchiveOpened does.
    void ArchiveReadAgain(const std::string& path, std::int32_t entries, const std::optional<ArchiveStamp>& stamp);

private:
    // The editor, opened on the first change.
    Result<void> StartEditing();
    // The planned entry an entry of the planned catalogue is.
    std::optional<std::int32_t> PlannedIndex(std::int32_t entry) const;
    // The same, as the editor plans it; none before the first change.
    const ArchiveEditor::PlannedEntry* PlannedEntryOf(std::int32_t entry) const;
    // The editor started, and the planned entry of `entry`.
    Result<std::int32_t> StartEditingEntry(std::int32_t entry);
    void TakeShownEntries();
    // Takes a step back or makes one again; the entries listed follow
    // when the step added or removed some.
    bool TakeStep(bool (ArchiveEditor::*take)());

    std::string path_;
    std::int32_t openedEntries_ = 0;
    std::optional<ArchiveStamp> openedStamp_;  // the file as the window read it
    std::optional<ArchiveEditor> editor_;
    std::vector<std::int32_t> shown_;  // planned index of each entry of the planned catalogue
    std::optional<std::size_t> savedAfter_;
};

}  // namespace morvek::app
