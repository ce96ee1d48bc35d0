#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "FormatOption.h"
#include "OrderedPool.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "Verbosity.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/SafeFiles.h"
#include "formats/DecodeEntry.h"
#include "formats/xarc/Extract.h"
#include "imaging/PictureWriters.h"

namespace morvek::cli {

namespace fs = std::filesystem;

namespace {

struct ConvertOptions {
    std::string archivePath;
    std::string outputFolder;
    std::optional<PictureFormat> format;
    bool mipmaps = false;
    bool overwrite = false;
    bool skipExisting = false;
    std::vector<std::string> excluded;
    Verbosity verbosity;

    ReplacePolicy Policy() const
    {
        return overwrite ? ReplacePolicy::ReplaceAll : skipExisting ? ReplacePolicy::SkipAll : ReplacePolicy::Ask;
    }
};

struct Tally {
    int pictures = 0;
    int entries = 0;
    int kept = 0;
    int failed = 0;
    bool quit = false;
};

// Writes pictures below the output folder as extraction writes entries:
// folders walked and made without following a link, each file through a
// temporary file renamed into place, an existing picture replaced only as
// the replace rule says. No path is written twice in one run.
class PictureSink {
public:
    PictureSink(const ConvertOptions& options, Tally& tally)
        : options_(options),
          format_(options.format.value_or(PictureFormat::Png)),
          replace_(options.Policy(), AskInstalledSink()),
          canAsk_(options.Policy() != ReplacePolicy::Ask || CanAskOnTerminal()),
          tally_(tally)
    {}

    // `stem` is a relative path without extension, "/" between folders;
    // `encode` gives the file's bytes, asked only when the file is written.
    void Write(const fs::path& stem, const std::function<std::string()>& encode)
    {
        fs::path relative = stem;
        relative += PictureExtension(format_);
        // Many pictures of one name number on from the last copy made,
        // instead of trying every number taken again.
        int& copy = nextCopy_.try_emplace(stem.string(), 2).first->second;
        while (!written_.insert(relative).second) {
            relative = stem;
            relative += "~" + std::to_string(copy++) + PictureExtension(format_);
        }
        const std::string path = (fs::path(options_.outputFolder) / relative).string();
        int folder = -1;
        if (!OpenFolderOf(relative, path, folder) || !MayWrite(folder, relative.filename().string(), path)) {
            return;
        }
        WriteFile(folder, relative.filename().string(), path, encode());
    }

    PictureFormat Format() const { return format_; }

private:
    void Fail(const std::string& report)
    {
        ReportError(report);
        ++tally_.failed;
    }

    bool OpenFolderOf(const fs::path& relative, const std::string& path, int& folder)
    {
        if (!destination_.IsOpen()) {
            fs::create_directories(options_.outputFolder);
            destination_ = OpenFolder(options_.outputFolder);
            if (!destination_.IsOpen()) {
                Fail(EFCreateError(path, errno).what());
                return false;
            }
        }
        std::vector<std::string> names;
        for (const fs::path& part : relative.parent_path())
            names.push_back(part.string());
        const std::vector<std::string_view> parts(names.begin(), names.end());
        FolderWalk walk = OpenFolderBelow(destination_.Fd(), parts, true);
        if (walk.error == ENOTDIR || walk.error == ELOOP) {
            fs::path blocked = options_.outputFolder;
            for (std::size_t i = 0; i <= walk.failedAt; ++i)
                blocked /= names[i];
            Fail("'" + blocked.string() + "' is a symbolic link or not a folder, not written: '" + path + "'");
            return false;
        }
        if (walk.error != 0) {
            Fail(EFCreateError(path, walk.error).what());
            return false;
        }
        folder_ = std::move(walk.folder);
        folder = folder_.Fd();
        return true;
    }

    bool MayWrite(int folder, const std::string& name, const std::string& path)
    {
        const Node node = NodeAt(folder, name);
        if (node.kind == NodeKind::Absent)
            return true;
        if (node.kind == NodeKind::Other) {
            Fail("something other than a file is in the way, not written: '" + path + "'");
            return false;
        }
        switch (replace_.Decide(path)) {
        case ReplaceVerdict::Replace:
            return true;
        case ReplaceVerdict::Keep:
            ++tally_.kept;
            if (!canAsk_)
                Fail(KeptWithoutAskingText(path));
            return false;
        case ReplaceVerdict::Quit:
            tally_.quit = true;
            return false;
        }
        return false;
    }

    void WriteFile(int folder, const std::string& name, const std::string& path, const std::string& bytes)
    {
        AtomicFile target(folder, name);
        if (const int error = target.Open())
            return Fail(EFCreateError(path, error).what());
        int error = 0;
        if (!WriteAll(target.Fd(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error))
            return Fail(EFWriteError(path, error).what());
        if (const int commitError = target.Commit())
            return Fail(EFCreateError(path, commitError).what());
        ++tally_.pictures;
        ListWrittenFile(options_.verbosity, path);
    }

    const ConvertOptions& options_;
    PictureFormat format_;
    ReplaceRule replace_;
    bool canAsk_;
    Tally& tally_;
    FileHandle destination_;
    FileHandle folder_;
    std::set<fs::path> written_;
    std::unordered_map<std::string, int> nextCopy_;  // per stem
};

// A chunk name is used as a file name only when it cannot name a folder.
bool UsableAsFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && !IsUnsafeEntryName(name) &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Where a picture of the entry goes: an XMG's after the entry, a TM image
// after its chunk name when that is safe, else after the entry and its number.
fs::path PicturePath(EntryKind kind, std::string_view fileName, const EntryPicture& picture, std::int32_t number)
{
    const fs::path stem(EntryRelativePath(EntryStem(fileName)));
    if (!FormatOf(kind).numberedImages)
        return stem;
    if (UsableAsFileName(picture.imageName))
        return stem.parent_path() / picture.imageName;
    return stem.parent_path() / (stem.filename().string() + std::to_string(number));
}

// One step of converting an entry, in the order the entry's work meets it.
// A worker converting ahead hands steps over to the thread that takes them
// in entry order; converting on one thread, each is taken at once.
struct ConvertStep {
    enum class Kind {
        Told,       // notices, to be presented
        Failed,     // text reported, when there is one
        Converted,  // the entry's bytes were read
        Picture,    // under stem: bitmap, to be encoded, or bytes already encoded (or the encoding's error)
        Error,      // error: the rest of the entry is not done
    };
    explicit ConvertStep(Kind kind, std::string text = {}) : kind(kind), text(std::move(text)) {}

    Kind kind;
    std::string text;
    fs::path stem;
    std::unique_ptr<Bitmap> bitmap;
    std::string bytes;
    std::exception_ptr error;
    Notices notices;
};

using EmitStep = std::function<bool(ConvertStep&&)>;

// Hands over what a step of the work had to tell, when it had anything;
// false when the rest of the entry is to be left.
bool EmitTold(const EmitStep& emit, Notices&& notices)
{
    if (notices.Empty())
        return true;
    ConvertStep told(ConvertStep::Kind::Told);
    told.notices = std::move(notices);
    return emit(std::move(told));
}

struct EntryWork {
    const ConvertOptions& options;
    const TXArc& archive;
    // Pictures are encoded as soon as drawn (on a worker) rather than when
    // written.
    bool encodeAhead = false;
};

// Every picture the entry holds, from one reading of its bytes.
void ConvertPictures(const EntryWork& work, EntryKind kind, std::string_view fileName, ByteView bytes,
                     const EmitStep& emit)
{
    Notices left =
        ForEachPictureOfEntry(kind, bytes, work.options.mipmaps, [&](std::int32_t number, EntryPicture&& picture) {
            if (!EmitTold(emit, std::move(picture.notices)))
                return false;
            if (!picture.bitmap) {
                const std::string report =
                    picture.problem.empty() ? "" : std::string(fileName) + ": " + picture.problem;
                return emit(ConvertStep(ConvertStep::Kind::Failed, report));
            }
            ConvertStep step(ConvertStep::Kind::Picture);
            step.stem = PicturePath(kind, fileName, picture, number);
            if (work.encodeAhead) {
                try {
                    step.bytes = EncodePicture(*picture.bitmap, work.options.format.value_or(PictureFormat::Png));
                } catch (const std::exception&) {
                    step.error = std::current_exception();
                }
            } else {
                step.bitmap = std::move(picture.bitmap);
            }
            return emit(std::move(step));
        });
    EmitTold(emit, std::move(left));
}

void ConvertEntry(const EntryWork& work, std::int32_t index, const EmitStep& emit)
{
    const std::string_view name = work.archive.FileName(static_cast<std::size_t>(index));
    if (IsUnsafeEntryName(name)) {
        emit(ConvertStep(ConvertStep::Kind::Failed,
                         "'" + std::string(name) + "' is not usable as a path below the output folder, not converted"));
        return;
    }
    TMemoryStream bytes;
    Notices told;
    const bool read = ExtractForPreview(work.options.archivePath, index, work.archive, bytes, told);
    if (!EmitTold(emit, std::move(told)))
        return;
    if (!read) {
        emit(ConvertStep(ConvertStep::Kind::Failed));
        return;
    }
    if (emit(ConvertStep(ConvertStep::Kind::Converted)))
        ConvertPictures(work, KindOfEntry(name), name, bytes.Remaining(), emit);
}

// Does what a step says; false when the rest of the entry is to be left.
bool TakeStep(ConvertStep& step, PictureSink& sink, Tally& tally)
{
    switch (step.kind) {
    case ConvertStep::Kind::Told:
        Present(step.notices);
        return true;
    case ConvertStep::Kind::Failed:
        if (!step.text.empty())
            ReportError(step.text);
        ++tally.failed;
        return true;
    case ConvertStep::Kind::Converted:
        ++tally.entries;
        return true;
    case ConvertStep::Kind::Picture:
        sink.Write(step.stem, [&] {
            if (step.bitmap)
                return EncodePicture(*step.bitmap, sink.Format());
            if (step.error)
                std::rethrow_exception(step.error);
            return std::move(step.bytes);
        });
        return !tally.quit;
    case ConvertStep::Kind::Error:
        std::rethrow_exception(step.error);
    }
    return true;
}

void ReportFailure(const std::exception& error, Tally& tally)
{
    ReportError(ErrorReportText(error));
    ++tally.failed;
}

// Entry after entry on this thread.
void ConvertOneByOne(const EntryWork& work, const std::vector<std::int32_t>& entries, PictureSink& sink, Tally& tally,
                     Progress& progress)
{
    for (std::int32_t index : entries) {
        const ScopedMessageEntry about(work.archive.FileName(static_cast<std::size_t>(index)));
        try {
            ConvertEntry(work, index, [&](ConvertStep&& step) { return TakeStep(step, sink, tally); });
        } catch (const std::exception& error) {
            ReportFailure(error, tally);
        }
        if (tally.quit)
            return;
        progress.Advance(work.archive.Entries[static_cast<std::size_t>(index)].Size);
    }
}

// What workers may have converted ahead of the entry being written, waiting.
constexpr std::size_t kBytesAhead = std::size_t{256} << 20;

// Workers read, decode and encode entries ahead; this thread takes their
// steps entry by entry, so that messages, questions, files and progress
// come in the same order as one by one.
void ConvertOnWorkers(EntryWork work, const std::vector<std::int32_t>& entries, unsigned threads, PictureSink& sink,
                      Tally& tally, Progress& progress)
{
    work.encodeAhead = true;
    OrderedPool<ConvertStep> pool(
        entries.size(), threads,
        [&](std::size_t job, const EmitStep& emit) {
            try {
                ConvertEntry(work, entries[job], emit);
            } catch (const std::exception&) {
                ConvertStep failure(ConvertStep::Kind::Error);
                failure.error = std::current_exception();
                emit(std::move(failure));
            }
        },
        [](const ConvertStep& step) {
            return step.text.size() + step.bytes.size() + (step.bitmap ? step.bitmap->ByteCount() : 0) +
                   step.notices.Bytes();
        },
        kBytesAhead);
    for (std::int32_t index : entries) {
        const ScopedMessageEntry about(work.archive.FileName(static_cast<std::size_t>(index)));
        pool.TakeNextJob([&](ConvertStep& step) {
            try {
                return TakeStep(step, sink, tally);
            } catch (const std::exception& error) {
                ReportFailure(error, tally);
                return false;
            }
        });
        if (tally.quit)
            return;
        progress.Advance(work.archive.Entries[static_cast<std::size_t>(index)].Size);
    }
}

void PrintSummary(const ConvertOptions& options, const Tally& tally)
{
    std::string summary = "converted " + std::to_string(tally.pictures) + " pictures from " +
                          std::to_string(tally.entries) + " entries into " + options.outputFolder + "; ";
    if (tally.kept > 0)
        summary += std::to_string(tally.kept) + " kept, ";
    summary += std::to_string(tally.failed) + " failed\n";
    WriteOut(summary);
}

int RunConvert(const ConvertOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AskOnTerminal);
    const std::optional<TXArc> catalogue = ReadCatalogue(options.archivePath);
    if (!catalogue)
        return 1;
    const TXArc& archive = *catalogue;
    std::vector<std::int32_t> pictureEntries;
    for (std::int32_t i = 0; i < archive.Count(); ++i) {
        const std::string_view name = archive.FileName(static_cast<std::size_t>(i));
        if (FormatOfEntry(name).HoldsPictures() && !IsExcluded(options.excluded, name))
            pictureEntries.push_back(i);
    }
    Tally tally;
    PictureSink sink(options, tally);
    {
        Progress progress(static_cast<std::int64_t>(pictureEntries.size()), !options.verbosity.quiet);
        const EntryWork work{options, archive};
        const unsigned threads = BatchThreads();
        if (threads > 1 && pictureEntries.size() > 1)
            ConvertOnWorkers(work, pictureEntries, threads, sink, tally, progress);
        else
            ConvertOneByOne(work, pictureEntries, sink, tally, progress);
        if (tally.quit)
            return 1;
    }
    if (!options.verbosity.quiet)
        PrintSummary(options, tally);
    return tally.failed == 0 ? 0 : 1;
}

}  // namespace

CommandRunner AddConvertCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<ConvertOptions>();
    auto* command = app.add_subcommand("convert", "Write every .xmg picture and every numbered .tm image as a file");
    AddArchiveOption(*command, options->archivePath);
    AddOutputFolderOption(*command, options->outputFolder);
    AddFormatOption(*command, options->format, "bmp, jpeg or png (default png)");
    command->add_flag("--mipmaps", options->mipmaps, "Draw .tm images with all their mipmap levels");
    auto* overwrite = command->add_flag("--overwrite", options->overwrite, "Replace existing pictures without asking");
    command->add_flag("--skip-existing", options->skipExisting, "Keep existing pictures and go on")
        ->excludes(overwrite);
    AddExcludeOption(*command, options->excluded);
    AddVerbosityOptions(*command, options->verbosity);
    return [options, &global] { return RunConvert(*options, global); };
}

}  // namespace morvek::cli
