#pragma once
// Changing an archive: its entries plus a list of changes (files added under
// a name, an entry's bytes replaced, new names, removed entries), written as
// a whole new archive beside the target and renamed over it only once
// complete. The original is never changed in place, so any failure leaves
// it as it was; entries that did not change are copied inside the kernel,
// with their Unknown figure.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "SaveCheck.h"
#include "XArc.h"
#include "_MyFunc/Result.h"
#include "_MyFunc/SafeFiles.h"

namespace morvek {

class ArchiveEditor {
public:
    // Where a planned entry's bytes come from. An archive a save replaced
    // stays open while steps that can be taken back still need its bytes.
    enum class Source { Archive, File, Bytes, EarlierArchive };

    struct PlannedEntry {
        std::string name;
        std::int32_t size = 0;
        std::int32_t unknown = 0;
        Source source = Source::Archive;
        std::int32_t original = -1;                        // the entry of the archive, for Source::Archive
        std::string filePath;                              // for Source::File
        std::string bytes;                                 // for Source::Bytes
        std::shared_ptr<const FileHandle> earlierArchive;  // for Source::EarlierArchive,
        std::int64_t earlierStart = 0;                     // with the entry's place in it
        bool removed = false;
        bool renamed = false;
    };

    struct OpenSettings {
        // Hold the archive's edit lock from now until the editor goes, so
        // that no other editor changes it between the read and the write
        // (without it, the lock is taken while writing).
        bool lock = false;
        // Edit a catalogue that disagrees with its header: the entries
        // listed are written and the rest is dropped. Without it, such an
        // archive is refused.
        bool repair = false;
    };

    // The catalogue of the archive at `path`, ready for changes; what its
    // reading had to tell goes to `notices`, whether it opens or not.
    static Result<ArchiveEditor> Open(const std::string& path, OpenSettings settings, Notices& notices);

    // How long an editor waits for another one to finish with the archive.
    static constexpr int kLockWaitMs = 3000;

    const std::string& ArchivePath() const { return path_; }
    const TXArc& Catalogue() const { return archive_; }
    // The archive's entries first, at their catalogue indices, then the added
    // ones; removed entries stay, marked (an added entry taken back too).
    const std::vector<PlannedEntry>& Entries() const { return entries_; }
    bool HasChanges() const;

    // The planned entry called `name` ("/" counts as "\"), if one is there.
    std::optional<std::int32_t> Find(std::string_view name) const;

    // Each change is made whole or not at all.
    Result<void> AddFile(std::string_view name, const std::string& filePath, std::int32_t unknown = 0);
    Result<void> AddBytes(std::string_view name, std::string bytes, std::int32_t unknown = 0);
    Result<void> ReplaceWithFile(std::int32_t index, const std::string& filePath);
    Result<void> ReplaceWithBytes(std::int32_t index, std::string bytes);
    Result<void> Rename(std::int32_t index, std::string_view newName);
    Result<void> Remove(std::int32_t index);

    // The bytes a planned entry holds now.
    Result<std::string> EntryBytes(std::int32_t index) const;

    // --- taking changes back -------------------------------------------------------
    // The changes made between BeginStep and EndStep form one step, which
    // Undo takes back whole and Redo makes again; `label` names it. A step
    // that changed nothing is not kept, and a new step drops the steps taken
    // back. Changes made outside a step cannot be taken back (and cost
    // nothing to keep).
    void BeginStep(std::string label);
    void EndStep();
    // The labels of the steps that can be taken back, the oldest first.
    std::vector<std::string> DoneSteps() const;
    // The labels of the steps taken back, the next to make again first.
    std::vector<std::string> UndoneSteps() const;
    // False when there is nothing to take back, or to make again.
    bool Undo();
    bool Redo();
    // Whether the step last taken back or made again added or removed
    // entries, rather than only renaming or replacing them.
    bool LastStepChangedWhichEntriesStay() const { return lastStepChangedEntries_; }
    bool KeepsSteps() const { return !done_.empty() || !undone_.empty(); }

    // Writes the archive as planned to `target`: the archive itself, or a
    // new file. The original archive must not have changed since Open. A
    // symbolic link at `target` stays: the file it leads to is replaced.
    // The new archive is read back before it takes the place of the old
    // one; an entry that does not read back as meant keeps the old one.
    Result<void> WriteTo(const std::string& target) const;

    // Writes as WriteTo does, then carries on from the archive written as if
    // it had been opened: nothing is planned, and the steps taken so far can
    // still be taken back and made again, now as changes to that archive.
    // An entry a step brings back comes after the others. Where the steps
    // need bytes the new archive no longer holds, the old one stays open (a
    // file replaced by the save keeps its disk space until the steps go).
    // Should the archive written not read again, the save stands but the
    // editor cannot carry on: it must go.
    enum class AfterSave { CarriedOn, MustGo };
    Result<AfterSave> SaveAndCarryOn(const std::string& target);

    // For tests: called with the new archive's file after it is written and
    // before it is read back, to plant a fault there.
    static void (*plantFaultForTests)(int fd);

private:
    ArchiveEditor(std::string path, TXArc archive, FileHandle lock);
    // The archive's entries, each as it is there; room for `more`.
    static std::vector<PlannedEntry> EntriesAsRead(const TXArc& archive, std::size_t more);
    Result<void> CheckLiveIndex(std::int32_t index) const;
    // The stored form of `name` ("\" between folders), or why it cannot be an
    // entry name (besides `except`, the entry being renamed).
    Result<std::string> UsableName(std::string_view name, std::int32_t except) const;
    Result<void> CheckArchiveEntry(const PlannedEntry& entry, off_t archiveSize) const;
    // How many bytes from its start the new archive has in common with the
    // old one but for the catalogue and new bytes of an old entry's size:
    // the catalogue keeps its length, and every entry up to there its
    // place and size.
    std::int64_t SharedBytes(std::size_t catalogueBytes, off_t archiveSize) const;
    Result<void> WriteNewBytes(const PlannedEntry& entry, int to, const std::string& target) const;
    // The entries from `start` on; the first `shared` bytes hold the old
    // archive's already.
    // Each entry written or moved is told to `check`, to be read back.
    Result<void> WriteEntries(int archiveFd, int to, const std::string& target, std::int64_t start, std::int64_t shared,
                              SaveCheck& check) const;
    SavedBytesSource SourceOf(const PlannedEntry& entry, int archiveFd) const;

    // The archive's state as read; a write needs the file in that state.
    Result<void> CheckUnchanged() const;

    // One step: the entries it changed as they were before it (after it,
    // once taken back). An entry it added was removed before it. Only what
    // a step touched is kept, so that taking back a change to one entry of
    // a million costs one entry.
    struct Step {
        std::string label;
        std::size_t countBefore;  // set when the step begins
        std::vector<std::pair<std::size_t, PlannedEntry>> touched;
    };
    // Keeps entry `index` as it is, before the open step first changes it.
    void KeepForUndo(std::size_t index);
    // Appends an entry; the open step keeps it as not there before.
    void Append(PlannedEntry entry);
    // Swaps the step's entries with the planned ones: takes it back, or
    // (called again) makes it again. Notes whether entries came or went.
    void SwapTouched(Step& step);
    // Carries the plan and the steps over to the archive `saved`, just
    // written from the plan; `earlier` is this archive's file.
    void CarryOnFrom(std::string savedPath, TXArc saved, const std::shared_ptr<const FileHandle>& earlier);

    std::string path_;
    TXArc archive_;
    FileHandle lock_;  // held from Open when asked for
    std::vector<PlannedEntry> entries_;
    std::optional<Step> openStep_;
    std::vector<std::uint8_t> keptInOpenStep_;  // per entry of the archive before the step
    std::vector<Step> done_;
    std::vector<Step> undone_;
    bool lastStepChangedEntries_ = false;
};

}  // namespace morvek
