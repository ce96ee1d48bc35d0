#pragma once
// Copying one entry's bytes out of an archive, into a stream or into a file
// named after the entry.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "EntryNames.h"
#include "XArc.h"
#include "_MyFunc/Notices.h"
#include "_MyFunc/SafeFiles.h"
#include "_MyFunc/Streams.h"

namespace morvek {

// Appends the entry's bytes at the destination's position. False (with a
// beep or a message in `notices`) when the archive is gone, the index is
// outside the catalogue or the entry's data cannot lie in the archive.
// File-open, read and integer-overflow errors go to the caller.
bool ExtractToStream(std::int32_t index, const TXArc& archive, const std::string& archivePath, TStream& destination,
                     Notices& notices);

// Copies an entry into `stream` for a preview, with the checks and
// messages every preview shares: a negative index ("Error. Select any
// file"), a vanished archive, a failed copy ("Error. Selected file is wrong"
// beyond the catalogue, else "Error reading file") and an empty entry
// ("Error. Size of file = 0."), all told in `notices`. On success the
// stream is at position 0.
bool ExtractForPreview(const std::string& archivePath, std::int32_t index, const TXArc& archive, TMemoryStream& stream,
                       Notices& notices);

enum class ReplacePolicy { Ask, ReplaceAll, SkipAll };

struct ExtractSettings {
    // Make the folders an entry's name asks for; without it they must exist.
    bool createFolders = false;
    ReplacePolicy replace = ReplacePolicy::Ask;
    // Who answers under ReplacePolicy::Ask; without anybody, existing files
    // are kept.
    AskReplaceQuestion ask = {};
};

// The replace rule of a run that writes many files, for everything that
// does: whether an existing file at a target is replaced is up to the policy,
// or else to the person asked ("File '...' is already exist. Replace it ?");
// their "for all" answers stand for the rest of the run.
enum class ReplaceVerdict { Replace, Keep, Quit };

class ReplaceRule {
public:
    ReplaceRule(ReplacePolicy policy, AskReplaceQuestion ask) : policy_(policy), ask_(std::move(ask)) {}
    // For an existing file at the target of `fileName`.
    ReplaceVerdict Decide(std::string_view fileName);
    // Whether every existing file is replaced without a question.
    bool ReplacesAll() const { return policy_ == ReplacePolicy::ReplaceAll; }

private:
    ReplacePolicy policy_;
    AskReplaceQuestion ask_;
};

enum class ExtractOutcome {
    Written,
    Declined,   // an existing file was kept, as answered or as the policy says
    Refused,    // not written; the notices say why (beep, message)
    Failed,     // not written; `reason` is the error text for the caller to show
    Cancelled,  // the run was ended; nothing of this entry was written
};

struct ExtractResult {
    ExtractOutcome outcome = ExtractOutcome::Written;
    std::string reason;
    Notices notices;  // what to tell the person about this entry, in order
};

// Writes entries as files below one destination folder. Every file is
// written to a temporary file beside its target and renamed over it only
// once complete, so a target is either the entry's bytes or what it was
// before; no symbolic link below the destination is followed, and the
// process's working folder is never changed. The archive and the folder are
// opened once per run.
class EntryExtractor {
public:
    EntryExtractor(const TXArc& archive, std::string archivePath, const std::string& destination,
                   ExtractSettings settings = {});

    ExtractResult Extract(std::int32_t index);

    // From any thread: ends the run; an entry being copied leaves nothing.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // Bytes copied so far in this run, readable from any thread.
    std::int64_t BytesCopied() const { return copied_; }

private:
    ExtractResult CheckEntry(std::int32_t index, const TXArcFileHeader& entry);
    bool OpenArchive(std::string& reason);
    // Whether to write over what is at `name`; Declined, Refused or
    // Cancelled when not.
    ExtractResult DecideReplace(int folder, const std::string& name, std::string_view fileName);
    // `decided`: DecideReplace was asked before, and the file goes over
    // whatever is at `name`; else it is asked should something be there.
    ExtractResult WriteEntry(int folder, const std::string& name, const TXArcFileHeader& entry,
                             std::string_view fileName, bool decided);
    ExtractResult CommitEntry(AtomicFile& target, int folder, const std::string& name, std::string_view fileName,
                              bool decided);
    // The folder an entry goes into, walked from the destination; Written
    // with `folder` set, or why not.
    ExtractResult OpenEntryFolder(std::string_view fileName, const std::vector<std::string_view>& folders, int& folder);
    std::string FullPath(std::string_view fileName) const;
    void SweepOnce(int folder);

    const TXArc& archive_;
    std::string archivePath_;
    std::string destination_;
    ExtractSettings settings_;
    ReplaceRule replace_;
    FileHandle archiveFile_;
    std::int64_t archiveSize_ = 0;
    Node archiveNode_;
    FileHandle destinationFolder_;
    // The folders entries went into, by the folder part of their names: each
    // is walked to once however the archive spreads its entries over them.
    // A run through more folders than this many starts the list over, so
    // that the descriptors held stay few.
    static constexpr std::size_t kMostOpenFolders = 256;
    std::map<std::string, FileHandle, std::less<>> openFolders_;
    // The folders cleared of temporary files that killed runs left.
    std::set<std::pair<dev_t, ino_t>> sweptFolders_;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::int64_t> copied_{0};
};

// Writes one entry below `folder` as a run of one, folders not created; a
// file already there is kept, as nobody is asked.
ExtractResult ExtractToFile(std::int32_t index, const TXArc& archive, const std::string& archivePath,
                            const std::string& folder);

}  // namespace morvek
