#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "ArchiveInput.h"
#include "Commands.h"
#include "FormatOption.h"
#include "PictureBytes.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "Verbosity.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/SafeFiles.h"
#include "formats/DecodeEntry.h"
#include "formats/xarc/Extract.h"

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
          replace_(options.Policy()),
          canAsk_(options.Policy() != ReplacePolicy::Ask || CanAskOnTerminal()),
          tally_(tally)
    {
    }

    // `stem` is a relative path without extension, "/" between folders.
    void Write(const Bitmap& picture, const fs::path& stem)
    {
        fs::path relative = stem;
        relative += PictureExtension(format_);
        for (int copy = 2; !written_.insert(relative).second; ++copy) {
            relative = stem;
            relative += "~" + std::to_string(copy) + PictureExtension(format_);
        }
        const std::string path = (fs::path(options_.outputFolder) / relative).string();
        int folder = -1;
        if (!OpenFolderOf(relative, path, folder) || !MayWrite(folder, relative.filename().string(), path)) {
            return;
        }
        WriteFile(folder, relative.filename().string(), path, EncodePicture(picture, format_));
    }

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
    if (kind != EntryKind::Tm)
        return stem;
    if (UsableAsFileName(picture.imageName))
        return stem.parent_path() / picture.imageName;
    return stem.parent_path() / (stem.filename().string() + std::to_string(number));
}

// Every picture the entry holds, from one reading of its bytes.
void ConvertPictures(EntryKind kind, std::string_view fileName, ByteView bytes, bool mipmaps, PictureSink& sink,
                     Tally& tally)
{
    TXMGFile xmg;
    TTMFile tm;
    TCirFile cir;
    const ParsedRecords records{xmg, tm, cir};
    DecodeRequest readOnly;
    readOnly.drawPicture = false;
    DecodeEntry(kind, bytes, readOnly, records);
    ForEachEntryPicture(kind, records, mipmaps, [&](std::int32_t number, const EntryPicture& picture) {
        if (!picture.bitmap) {
            if (!picture.problem.empty())
                ReportError(std::string(fileName) + ": " + picture.problem);
            ++tally.failed;
            return true;
        }
        sink.Write(*picture.bitmap, PicturePath(kind, fileName, picture, number));
        return !tally.quit;
    });
}

void ConvertEntry(const ConvertOptions& options, const TXArc& archive, std::int32_t index, PictureSink& sink,
                  Tally& tally)
{
    const std::string_view name = archive.FileName(static_cast<std::size_t>(index));
    if (IsUnsafeEntryName(name)) {
        ReportError("'" + std::string(name) + "' is not usable as a path below the output folder, not converted");
        ++tally.failed;
        return;
    }
    TMemoryStream bytes;
    if (!ExtractForPreview(options.archivePath, index, archive, bytes)) {
        ++tally.failed;
        return;
    }
    ++tally.entries;
    ConvertPictures(KindOfEntry(name), name, bytes.Remaining(), options.mipmaps, sink, tally);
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
        const EntryKind kind = KindOfEntry(archive.FileName(static_cast<std::size_t>(i)));
        if (kind == EntryKind::Xmg || kind == EntryKind::Tm)
            pictureEntries.push_back(i);
    }
    Tally tally;
    PictureSink sink(options, tally);
    {
        Progress progress(static_cast<std::int64_t>(pictureEntries.size()), !options.verbosity.quiet);
        for (std::int32_t index : pictureEntries) {
            const ScopedMessageEntry about(archive.FileName(static_cast<std::size_t>(index)));
            try {
                ConvertEntry(options, archive, index, sink, tally);
            } catch (const std::exception& error) {
                ReportError(ErrorReportText(error));
                ++tally.failed;
            }
            if (tally.quit)
                return 1;
            progress.Advance(archive.Entries[static_cast<std::size_t>(index)].Size);
        }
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
    command->add_option("-o,--output", options->outputFolder, "Destination folder (created when missing)")
        ->type_name("DIR")
        ->required();
    AddFormatOption(*command, options->format, "bmp, jpeg or png (default png)");
    command->add_flag("--mipmaps", options->mipmaps, "Draw .tm images with all their mipmap levels");
    auto* overwrite = command->add_flag("--overwrite", options->overwrite, "Replace existing pictures without asking");
    command->add_flag("--skip-existing", options->skipExisting, "Keep existing pictures and go on")->excludes(overwrite);
    AddVerbosityOptions(*command, options->verbosity);
    return [options, &global] { return RunConvert(*options, global); };
}

}  // namespace morvek::cli
