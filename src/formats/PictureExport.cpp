/*
 * Turns archive entries into picture files in two halves. ExportEntry reads one entry and reports
 * through the emit callback as a run of ExportSteps: notices, Converted, then one Picture or
 * Failed step per image, and it stops when emit returns false. PictureWriter then places each
 * picture. It reserves a path not yet used in the run, opens the picture's folder below the
 * destination, asks the replace rule about an existing file and writes through an AtomicFile.
 * Problems come back as result values, while encoding exceptions and folder-creation errors escape
 * Write.
 */
#include "PictureExport.h"

#include <cerrno>
#include <exception>
#include <utility>
#include <vector>

#include "DecodeEntry.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"

namespace morvek {

namespace fs = std::filesystem;

namespace {

// A chunk name is used as a file name only when it cannot name a folder.
bool UsableAsFileName(const std::string& name)
{
    // Empty names, the dot names and names flagged unsafe are rejected, as are names containing a
    // slash, a backslash or a NUL; the length 3 is needed so that the NUL is part of the searched
    // set instead of ending the literal.
    return !name.empty() && name != "." && name != ".." && !IsUnsafeEntryName(name) &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Hands over what a step of the work had to tell, when it had anything;
// false when the rest of the entry is to be left.
bool EmitTold(const EmitExportStep& emit, Notices&& notices)
{
    // An empty batch emits nothing and counts as go on, so callers may call this without checking
    // first.
    if (notices.Empty())
        return true;
    ExportStep told(ExportStep::Kind::Told);
    told.notices = std::move(notices);
    return emit(std::move(told));
}

// Every picture the entry holds (or its first), from one reading of its bytes.
void ExportPictures(const PictureExportSettings& settings, EntryKind kind, std::string_view fileName, ByteView bytes,
                    const EmitExportStep& emit)
{
    // The visitor's return value tells the walk whether to go on; with allImages false the first
    // picture, drawn or failed, ends the walk once it is emitted.
    Notices left =
        ForEachPictureOfEntry(kind, bytes, settings.mipmaps, [&](std::int32_t number, EntryPicture&& picture) {
            if (!EmitTold(emit, std::move(picture.notices)))
                return false;
            if (!picture.bitmap) {
                // A failed picture without problem text gives a Failed step with empty text, which
                // reports nothing.
                const std::string report =
                    picture.problem.empty() ? "" : std::string(fileName) + ": " + picture.problem;
                return emit(ExportStep(ExportStep::Kind::Failed, report)) && settings.allImages;
            }
            ExportStep step(ExportStep::Kind::Picture);
            step.stem = PicturePath(kind, fileName, picture, number);
            // With encodeAhead the encoding runs here on the drawing thread, and an exception is
            // stored so that Encoded rethrows it when the step is consumed, instead of letting it
            // escape through the walk.
            if (settings.encodeAhead) {
                try {
                    step.bytes = EncodePicture(*picture.bitmap, settings.format);
                } catch (const std::exception&) {
                    step.error = std::current_exception();
                }
            } else {
                step.bitmap = std::move(picture.bitmap);
            }
            return emit(std::move(step)) && settings.allImages;
        });
    // Notices that belong to no single picture are handed on even after a stopped walk; emit's
    // answer no longer matters here.
    EmitTold(emit, std::move(left));
}

}  // namespace

// For a stem a/b, a kind without numbered images gives a/b, a usable chunk name c gives a/c, and
// otherwise number 3 gives a/b3.
fs::path PicturePath(EntryKind kind, std::string_view fileName, const EntryPicture& picture, std::int32_t number)
{
    const fs::path stem(EntryRelativePath(EntryStem(fileName)));
    if (!FormatOf(kind).numberedImages)
        return stem;
    if (UsableAsFileName(picture.imageName))
        return stem.parent_path() / picture.imageName;
    return stem.parent_path() / (stem.filename().string() + std::to_string(number));
}

// One source is used, checked in this order: the bitmap is encoded now, a stored error is
// rethrown, else the encoded bytes are moved out, so this is meant to be called once per step.
std::string ExportStep::Encoded(PictureFormat format)
{
    if (bitmap)
        return EncodePicture(*bitmap, format);
    if (error)
        std::rethrow_exception(error);
    return std::move(bytes);
}

std::size_t ExportStep::Bytes() const
{
    // Sums every buffer the step may carry, with a bitmap counted by its pixel bytes.
    return text.size() + bytes.size() + (bitmap ? bitmap->ByteCount() : 0) + notices.Bytes();
}

// The name check comes first so that nothing is read for a refused entry; read notices go out
// before the read result is judged, so they arrive even when the read failed, and Converted's
// answer can stop the export before any picture.
void ExportEntry(const TXArc& archive, const std::string& archivePath, std::int32_t index,
                 const PictureExportSettings& settings, const EmitExportStep& emit)
{
    const std::string_view name = archive.FileName(static_cast<std::size_t>(index));
    if (IsUnsafeEntryName(name)) {
        emit(ExportStep(ExportStep::Kind::Failed,
                        "'" + std::string(name) + "' is not usable as a path below the output folder, not converted"));
        return;
    }
    TMemoryStream bytes;
    Notices told;
    const bool read = ExtractForPreview(archivePath, index, archive, bytes, told);
    if (!EmitTold(emit, std::move(told)))
        return;
    if (!read) {
        emit(ExportStep(ExportStep::Kind::Failed));
        return;
    }
    if (emit(ExportStep(ExportStep::Kind::Converted)))
        ExportPictures(settings, KindOfEntry(name), name, bytes.Remaining(), emit);
}

PictureWriter::PictureWriter(std::string folder, PictureFormat format, ReplaceRule replace)
    : folder_(std::move(folder)),
      format_(format),
      replace_(std::move(replace))
{}

// The path is reserved before the folder is opened or the replace rule asked, so a failed or kept
// picture still uses up its name; encode runs only after every check has passed.
PictureWriteResult PictureWriter::Write(const fs::path& stem, const std::function<std::string()>& encode)
{
    const fs::path relative = UnusedRelativePath(stem);
    const std::string path = (fs::path(folder_) / relative).string();
    const std::string name = relative.filename().string();
    int folder = -1;
    if (PictureWriteResult opened = OpenFolderOf(relative, path, folder);
        opened.outcome != PictureWriteOutcome::Written)
        return opened;
    if (PictureWriteResult decided = MayWrite(folder, name, path); decided.outcome != PictureWriteOutcome::Written)
        return decided;
    return WriteFile(folder, name, path, encode());
}

// Many pictures of one name number on from the last copy made, instead of
// trying every number taken again.
fs::path PictureWriter::UnusedRelativePath(const fs::path& stem)
{
    fs::path relative = stem;
    relative += PictureExtension(format_);
    int& copy = nextCopy_.try_emplace(stem.string(), 2).first->second;
    while (!written_.insert(relative).second) {
        relative = stem;
        relative += "~" + std::to_string(copy++) + PictureExtension(format_);
    }
    return relative;
}

PictureWriteResult PictureWriter::OpenFolderOf(const fs::path& relative, const std::string& path, int& folder)
{
    // The destination is made and opened on the first write only and reused afterwards; errno is
    // read right after OpenFolder fails, before anything else can change it.
    if (!destination_.IsOpen()) {
        fs::create_directories(folder_);
        destination_ = OpenFolder(folder_);
        if (!destination_.IsOpen())
            return {PictureWriteOutcome::Failed, path, EFCreateError(path, errno).what()};
    }
    std::vector<std::string> names;
    for (const fs::path& part : relative.parent_path())
        names.push_back(part.string());
    // These views point into names, which must stay alive for the walk.
    const std::vector<std::string_view> parts(names.begin(), names.end());
    FolderWalk walk = OpenFolderBelow(destination_.Fd(), parts, true);
    // The message names the path up to and including the part where the walk stopped, so failedAt
    // 0 names the destination folder joined with the first part.
    if (walk.error == ENOTDIR || walk.error == ELOOP) {
        fs::path blocked = folder_;
        for (std::size_t i = 0; i <= walk.failedAt; ++i)
            blocked /= names[i];
        return {PictureWriteOutcome::Failed, path,
                "'" + blocked.string() + "' is a symbolic link or not a folder, not written: '" + path + "'"};
    }
    if (walk.error != 0)
        return {PictureWriteOutcome::Failed, path, EFCreateError(path, walk.error).what()};
    // The folder handle is kept in a member so that the raw descriptor handed back through folder
    // stays valid for MayWrite and WriteFile.
    pictureFolder_ = std::move(walk.folder);
    folder = pictureFolder_.Fd();
    return {PictureWriteOutcome::Written, path, {}};
}

PictureWriteResult PictureWriter::MayWrite(int folder, const std::string& name, const std::string& path)
{
    // Written here only means go on. Something other than a file is refused without asking, and
    // only an existing file asks the replace rule.
    const Node node = NodeAt(folder, name);
    if (node.kind == NodeKind::Absent)
        return {PictureWriteOutcome::Written, path, {}};
    if (node.kind == NodeKind::Other)
        return {PictureWriteOutcome::Failed, path,
                "something other than a file is in the way, not written: '" + path + "'"};
    switch (replace_.Decide(path)) {
    case ReplaceVerdict::Replace:
        return {PictureWriteOutcome::Written, path, {}};
    case ReplaceVerdict::Keep:
        return {PictureWriteOutcome::Kept, path, {}};
    case ReplaceVerdict::Quit:
        return {PictureWriteOutcome::Quit, path, {}};
    }
    // Reached only for a verdict other than the three handled, and it keeps the file.
    return {PictureWriteOutcome::Kept, path, {}};
}

PictureWriteResult PictureWriter::WriteFile(int folder, const std::string& name, const std::string& path,
                                            const std::string& bytes)
{
    // The bytes go to a temporary file that Commit puts in place, so a failure before Commit
    // leaves any existing picture as it was.
    AtomicFile target(folder, name);
    if (const int error = target.Open())
        return {PictureWriteOutcome::Failed, path, EFCreateError(path, error).what()};
    int error = 0;
    if (!WriteAll(target.Fd(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error))
        return {PictureWriteOutcome::Failed, path, EFWriteError(path, error).what()};
    if (const int commitError = target.Commit())
        return {PictureWriteOutcome::Failed, path, EFCreateError(path, commitError).what()};
    return {PictureWriteOutcome::Written, path, {}};
}

}  // namespace morvek
