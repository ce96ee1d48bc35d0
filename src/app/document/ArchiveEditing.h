#pragma once
// The changes made to the opened archive from the window, kept until they
// are saved: the archive as planned (the core's editor does the work) and
// the catalogue the list shows of it. Entries are counted as the list counts
// them, in the planned catalogue: removed entries are gone from it, added
// ones follow the archive's own.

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
    Result<void> ImportPicture(std::int32_t entry, const std::string& picturePath, const ImportSettings& settings);
    // The bytes the entry holds as planned, for a question asked before a
    // change (whether a picture's palette is shared).
    Result<std::string> PlannedBytes(std::int32_t entry);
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
    // False when there was nothing to take back, or to make again.
    bool Undo();
    bool Redo();

    // The catalogue as planned: the entries that stay, with their new names
    // and sizes. Entries that keep the archive's bytes still point at them.
    TXArc PlannedCatalogue() const;
    // Per entry of the planned catalogue, 1 when it differs from the archive.
    std::vector<std::uint8_t> ChangedEntries() const;
    // The entry's name as planned (as stored: "\" between folders).
    std::string PlannedName(std::int32_t entry) const;
    std::int32_t PlannedCount() const { return static_cast<std::int32_t>(shown_.size()); }
    // True for an entry whose bytes are only planned (added, replaced or
    // imported): the archive file does not hold them yet.
    bool HoldsUnsavedBytes(std::int32_t entry) const;

    // Writes the planned archive to `target` (the archive itself or a new
    // file); afterwards nothing is planned. On failure the plan stays and
    // the files are as they were.
    Result<void> SaveTo(const std::string& target);

private:
    // The editor, opened on the first change.
    Result<void> StartEditing();
    // The planned entry an entry of the planned catalogue is.
    std::optional<std::int32_t> PlannedIndex(std::int32_t entry) const;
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
};

}  // namespace morvek::app
