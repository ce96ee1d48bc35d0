/*
 * Copies entries out of an archive in two ways. ExtractToStream and ExtractForPreview copy into a
 * stream and tell what went wrong through notices, while EntryExtractor writes each entry as a
 * file below a destination folder. An extractor opens the archive and the destination once, then
 * handles each entry in order. CheckEntry checks its name, its place in the archive and the
 * archive's stamp. It walks to the entry's folder through a cache of open folder descriptors,
 * settles whether to replace what is there, copies into an unnamed file and commits it under the
 * name. Cancel and the copied-bytes counter are atomics shared with other threads.
 */
#include "Extract.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "_MyFunc/Errors.h"
#include "_MyFunc/MyF.h"

namespace morvek {

namespace {

bool CanExtract(std::int32_t index, const TXArc& archive, const std::string& archivePath, Notices& notices)
{
    // Both failures only beep; no message text reaches the caller.
    if (!FileExists(archivePath) || !InRange(index, 0, archive.Count() - 1)) {
        notices.Beep();
        return false;
    }
    return true;
}

// An empty entry may start right at the end of the archive (the usual place
// for an empty last entry): there is nothing to copy, and that is no error.
bool StartsInside(const TXArcFileHeader& entry, std::int64_t archiveSize)
{
    // Example with a 1000-byte archive: Start 1000 with Size 0 passes, Start 1000 with Size 5
    // fails, and Start -1 always fails.
    const bool emptyAtEnd = entry.Size == 0 && entry.Start == archiveSize;
    return entry.Start >= 0 && (entry.Start < archiveSize || emptyAtEnd);
}

// The checks both routines make before copying; false after a message.
bool EntryDataIsThere(const TXArcFileHeader& entry, std::int64_t archiveSize, Notices& notices)
{
    if (entry.Size < 0) {
        notices.Message("Error. Negative size of entry: " + std::to_string(entry.Size));
        return false;
    }
    if (!StartsInside(entry, archiveSize)) {
        notices.Message("Error " + std::to_string(entry.Start) + " " + std::to_string(archiveSize));
        return false;
    }
    return true;
}

ExtractResult Refuse(const std::string& message)
{
    // The message is both the reason and a refusal in the notices, so a caller that shows only
    // notices still sees it.
    ExtractResult refused{ExtractOutcome::Refused, message, {}};
    refused.notices.Refuse(message);
    return refused;
}

ExtractResult Fail(const std::exception& error)
{
    return {ExtractOutcome::Failed, error.what(), {}};
}

// Joins parts 0 to last with "\": parts {a, b, c} with last 1 give "a\b". This names the path up
// to where a folder walk stopped; last must be below parts.size().
std::string PartsUpTo(const std::vector<std::string_view>& parts, std::size_t last)
{
    std::string path;
    for (std::size_t i = 0; i <= last; ++i)
        path.append(i ? "\\" : "").append(parts[i]);
    return path;
}

}  // namespace

bool ExtractToStream(std::int32_t index, const TXArc& archive, const std::string& archivePath, TStream& destination,
                     Notices& notices)
{
    if (!CanExtract(index, archive, archivePath, notices))
        return false;
    TFileStream source = TFileStream::OpenRead(archivePath);
    if (StateOfArchive(source.Fd(), archive) == ArchiveState::Changed) {
        notices.Message(ArchiveChangedText(archivePath));
        return false;
    }
    const TXArcFileHeader& entry = archive.Entries[static_cast<std::size_t>(index)];
    // Only checked after the archive is known unchanged, so a changed archive is reported as a
    // message rather than thrown.
    if (static_cast<std::size_t>(index) >= archive.FirstOverflowingStart)
        throw EIntOverflow();
    if (!EntryDataIsThere(entry, source.Size(), notices))
        return false;
    source.SetPosition(entry.Start);
    destination.CopyFrom(source, entry.Size);
    return true;
}

bool ExtractForPreview(const std::string& archivePath, std::int32_t index, const TXArc& archive, TMemoryStream& stream,
                       Notices& notices)
{
    if (index < 0) {
        notices.Refuse("Error. Select any file");
        return false;
    }
    if (!FileExists(archivePath)) {
        notices.Refuse("Error. File '" + archivePath + "' is not exists.");
        return false;
    }
    if (!ExtractToStream(index, archive, archivePath, stream, notices)) {
        if (StateOfArchive(archivePath, archive) == ArchiveState::Changed)
            return false;  // said so already
        // A failure for an index past the catalogue is a wrong selection; any other failed copy is
        // reported as a read error.
        if (index > archive.Count() - 1)
            notices.Refuse("Error. Selected file is wrong");
        else
            notices.Message("Error reading file");
        return false;
    }
    // Rewound so the preview reads from the entry's first byte; emptiness is judged by what the
    // stream got.
    stream.SetPosition(0);
    if (stream.Size() == 0) {
        notices.Refuse("Error. Size of file = 0.");
        return false;
    }
    return true;
}

// --- files ---------------------------------------------------------------------

ReplaceVerdict ReplaceRule::Decide(std::string_view fileName)
{
    // The two for-all policies answer without asking; under Ask with nobody to ask, the file is
    // kept.
    if (policy_ == ReplacePolicy::ReplaceAll)
        return ReplaceVerdict::Replace;
    if (policy_ == ReplacePolicy::SkipAll)
        return ReplaceVerdict::Keep;
    if (!ask_)
        return ReplaceVerdict::Keep;
    switch (ask_("Confirm", "File '" + std::string(fileName) + "' is already exist. Replace it ?")) {
    case ReplaceAnswer::Yes:
        return ReplaceVerdict::Replace;
    case ReplaceAnswer::YesToAll:
        // The for-all answers change policy_, so every later call in the run returns without
        // asking.
        policy_ = ReplacePolicy::ReplaceAll;
        return ReplaceVerdict::Replace;
    case ReplaceAnswer::NoToAll:
        policy_ = ReplacePolicy::SkipAll;
        return ReplaceVerdict::Keep;
    // Quit leaves the policy as it is; ending the run is up to the caller.
    case ReplaceAnswer::Quit:
        return ReplaceVerdict::Quit;
    case ReplaceAnswer::No:
        break;
    }
    return ReplaceVerdict::Keep;
}

// replace_ takes settings_.ask; settings_ is declared before replace_, so it is already set here.
EntryExtractor::EntryExtractor(const TXArc& archive, std::string archivePath, const std::string& destination,
                               ExtractSettings settings)
    : archive_(archive),
      archivePath_(std::move(archivePath)),
      settings_(settings),
      replace_(settings.replace, settings_.ask)
{
    std::error_code ignored;
    // On error std::filesystem::absolute returns an empty path, leaving destination_ empty.
    destination_ = std::filesystem::absolute(destination, ignored).string();
}

std::string EntryExtractor::FullPath(std::string_view fileName) const
{
    // Used only in error text; EntryRelativePath turns "\" into "/" so the path reads as this
    // system's.
    return (std::filesystem::path(destination_) / EntryRelativePath(fileName)).string();
}

bool EntryExtractor::OpenArchive(std::string& reason)
{
    // The archive is opened once per extractor. Size and node come from this descriptor, so every
    // later check refers to the same open file.
    if (archiveFile_.IsOpen())
        return true;
    FileHandle file(::open(archivePath_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Fd(), &info) != 0) {
        reason = EFOpenError(archivePath_, errno).what();
        return false;
    }
    archiveSize_ = info.st_size;
    // Kept so DecideReplace can refuse a target that is the archive itself, compared by device and
    // inode.
    archiveNode_ = {NodeKind::RegularFile, info.st_dev, info.st_ino};
    archiveFile_ = std::move(file);
    return true;
}

// Everything that can be known about an entry before anything is created.
ExtractResult EntryExtractor::CheckEntry(std::int32_t index, const TXArcFileHeader& entry)
{
    const std::string_view fileName = archive_.FileName(static_cast<std::size_t>(index));
    // Name checks come first, so a refused name never opens the archive or the destination.
    if (const std::optional<std::string> problem = EntryNameProblem(fileName))
        return Refuse(*problem);
    if (static_cast<std::size_t>(index) >= archive_.FirstOverflowingStart)
        return Fail(EIntOverflow());
    std::string reason;
    if (!OpenArchive(reason))
        return {ExtractOutcome::Failed, reason, {}};
    // Checked for every entry: the file may change during a long run.
    if (StateOfArchive(archiveFile_.Fd(), archive_) == ArchiveState::Changed) {
        Cancel();
        return {ExtractOutcome::Failed, ArchiveChangedText(archivePath_), {}};
    }
    if (Notices told; !EntryDataIsThere(entry, archiveSize_, told))
        return {ExtractOutcome::Refused, "no data for '" + std::string(fileName) + "' in the archive", std::move(told)};
    // Size is widened before the sum so it cannot overflow 32 bits. Start 900 with Size 200 in a
    // 1000-byte archive passes EntryDataIsThere but fails here, before anything is created.
    if (entry.Start + std::int64_t{entry.Size} > archiveSize_)
        return Fail(EReadError());
    // The destination is opened on the first entry that gets this far and reused for the rest of
    // the run.
    if (!destinationFolder_.IsOpen()) {
        destinationFolder_ = OpenFolder(destination_);
        if (!destinationFolder_.IsOpen())
            return Fail(EFCreateError(FullPath(fileName), errno));
    }
    return {};
}

ExtractResult EntryExtractor::DecideReplace(int folder, const std::string& name, std::string_view fileName)
{
    const Node node = NodeAt(folder, name);
    // Nothing there means no question to ask; only a regular file can be replaced, and anything
    // else is refused.
    if (node.kind == NodeKind::Absent)
        return {};
    if (node.kind == NodeKind::Other)
        return Refuse("Error. Something other than a file is in the way, not extracted: '" + std::string(fileName) +
                      "'");
    // Device and inode catch the archive under any name, including a hard link below the
    // destination.
    if (node.device == archiveNode_.device && node.inode == archiveNode_.inode)
        return Refuse("Error. Entry would replace the archive itself, not extracted: '" + std::string(fileName) + "'");
    switch (replace_.Decide(fileName)) {
    case ReplaceVerdict::Replace:
        return {};
    case ReplaceVerdict::Keep:
        return {ExtractOutcome::Declined, {}, {}};
    case ReplaceVerdict::Quit:
        Cancel();
        return {ExtractOutcome::Cancelled, {}, {}};
    }
    // Reached only for a verdict outside the three listed; it is treated as keeping the file.
    return {ExtractOutcome::Declined, {}, {}};
}

ExtractResult EntryExtractor::WriteEntry(int folder, const std::string& name, const TXArcFileHeader& entry,
                                         std::string_view fileName, bool decided)
{
    AtomicFile target(folder, name);
    // The copy goes into a file that has no name yet in folder, so nothing appears under name
    // until CommitEntry succeeds.
    if (const int error = target.OpenWithoutName())
        return Fail(EFCreateError(FullPath(fileName), error));
    const CopyResult copy =
        CopyFileRange(archiveFile_.Fd(), entry.Start, entry.Size, target.Fd(), &cancelled_, &copied_);
    switch (copy.status) {
    case CopyStatus::Done:
        break;
    case CopyStatus::Cancelled:
        return {ExtractOutcome::Cancelled, {}, {}};
    case CopyStatus::WriteFailed:
        return Fail(EFWriteError(FullPath(fileName), copy.error));
    // The source ending early means the archive shrank after CheckEntry; this is reported as a
    // read error.
    case CopyStatus::SourceEnded:
    case CopyStatus::ReadFailed:
        return Fail(EReadError());
    }
    return CommitEntry(target, folder, name, fileName, decided);
}

ExtractResult EntryExtractor::CommitEntry(AtomicFile& target, int folder, const std::string& name,
                                          std::string_view fileName, bool decided)
{
    // With decided set, Commit may go over what is there. Otherwise CommitAsNew gives EEXIST when
    // the name is taken, and only then is DecideReplace asked and the commit retried with Commit.
    int error = decided ? target.Commit() : target.CommitAsNew();
    if (error == EEXIST && !decided) {
        if (ExtractResult verdict = DecideReplace(folder, name, fileName); verdict.outcome != ExtractOutcome::Written)
            return verdict;
        error = target.Commit();
    }
    if (error != 0)
        return Fail(EFCreateError(FullPath(fileName), error));
    return {};
}

void EntryExtractor::SweepOnce(int folder)
{
    struct stat info {};
    // Each folder is swept once per run, keyed by device and inode so two names for one folder
    // count once; emplace's second is false when it was swept already.
    if (::fstat(folder, &info) == 0 && sweptFolders_.emplace(info.st_dev, info.st_ino).second)
        RemoveStaleTemporaries(folder);
}

ExtractResult EntryExtractor::OpenEntryFolder(std::string_view fileName, const std::vector<std::string_view>& folders,
                                              int& folder)
{
    // The name up to its last separator stands for the folder.
    const std::string_view folderName =
        folders.empty() ? std::string_view() : fileName.substr(0, folders.back().end() - fileName.begin());
    if (const auto open = openFolders_.find(folderName); open != openFolders_.end()) {
        folder = open->second.Fd();
        return {};
    }
    FolderWalk walk = OpenFolderBelow(destinationFolder_.Fd(), folders, settings_.createFolders);
    // ENOTDIR or ELOOP at part failedAt means that part is not a folder or is a symbolic link; the
    // refusal names the path up to it.
    if (walk.error == ENOTDIR || walk.error == ELOOP)
        return Refuse("Error. '" + PartsUpTo(folders, walk.failedAt) +
                      "' is a symbolic link or not a folder, not extracted: '" + std::string(fileName) + "'");
    if (walk.error != 0)
        return Fail(EFCreateError(FullPath(fileName), walk.error));
    SweepOnce(walk.folder.Fd());
    // When the cache is full, every cached folder is dropped at once and later entries walk again.
    if (openFolders_.size() == kMostOpenFolders)
        openFolders_.clear();
    // The descriptor is read before the handle moves into the map, which keeps it open for later
    // entries.
    folder = walk.folder.Fd();
    openFolders_.emplace(folderName, std::move(walk.folder));
    return {};
}

ExtractResult EntryExtractor::Extract(std::int32_t index)
{
    // After a cancel, from Cancel or from a Quit answer, every later entry returns Cancelled at
    // once.
    if (cancelled_)
        return {ExtractOutcome::Cancelled, {}, {}};
    // Once open, the archive stays readable for the whole run.
    if (!(archiveFile_.IsOpen() || FileExists(archivePath_)) || !InRange(index, 0, archive_.Count() - 1)) {
        ExtractResult refused{ExtractOutcome::Refused, {}, {}};
        refused.notices.Beep();
        return refused;
    }
    const TXArcFileHeader& entry = archive_.Entries[static_cast<std::size_t>(index)];
    const std::string_view fileName = archive_.FileName(static_cast<std::size_t>(index));
    if (ExtractResult checked = CheckEntry(index, entry); checked.outcome != ExtractOutcome::Written)
        return checked;

    std::vector<std::string_view> parts = EntryNameParts(fileName);
    // The last part is the file's name; the rest are its folders.
    const std::string name(parts.back());
    parts.pop_back();
    int folder = -1;
    if (ExtractResult opened = OpenEntryFolder(fileName, parts, folder); opened.outcome != ExtractOutcome::Written)
        return opened;
    // Replacing every file, what is in the way is looked at only when the
    // name turns out to be taken: most names are new, and looking first
    // would cost each of them a look-up of its own.
    const bool decideFirst = !replace_.ReplacesAll();
    if (decideFirst)
        if (ExtractResult decided = DecideReplace(folder, name, fileName); decided.outcome != ExtractOutcome::Written)
            return decided;
    // decideFirst tells CommitEntry whether replacing was settled. Under ReplaceAll it was not,
    // but the policy still answers Replace when CommitEntry asks on a taken name.
    return WriteEntry(folder, name, entry, fileName, decideFirst);
}

ExtractResult ExtractToFile(std::int32_t index, const TXArc& archive, const std::string& archivePath,
                            const std::string& folder)
{
    // A fresh extractor with default settings: folders are not created, and an existing file is
    // kept since nobody is asked.
    return EntryExtractor(archive, archivePath, folder).Extract(index);
}

}  // namespace morvek
