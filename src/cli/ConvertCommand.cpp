#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "Commands.h"
#include "Pictures.h"
#include "Progress.h"
#include "StderrEvents.h"
#include "_MyFunc/Errors.h"
#include "formats/tm/TmPicture.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

namespace fs = std::filesystem;

namespace {

struct ConvertOptions {
    std::string archivePath;
    std::string outputFolder;
    std::optional<PictureFormat> format;
    bool mipmaps = false;
};

struct Tally {
    int pictures = 0;
    int entries = 0;
    int failed = 0;
};

// Writes pictures below the output folder, never twice to one path.
class PictureSink {
public:
    PictureSink(fs::path folder, PictureFormat format) : folder_(std::move(folder)), format_(format) {}

    // `stem` is a relative path without extension.
    void Write(const Bitmap& picture, const fs::path& stem)
    {
        fs::path path = folder_ / stem;
        path += PictureExtension(format_);
        for (int copy = 2; !written_.insert(path).second; ++copy) {
            path = folder_ / stem;
            path += "~" + std::to_string(copy) + PictureExtension(format_);
        }
        fs::create_directories(path.parent_path());
        WritePicture(picture, path.string(), format_);
    }

private:
    fs::path folder_;
    PictureFormat format_;
    std::set<fs::path> written_;
};

// A chunk name is used as a file name only when it cannot name a folder.
bool UsableAsFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

fs::path EntryStem(std::string_view fileName)
{
    const std::string_view withoutType = fileName.substr(0, fileName.size() - EntryType(fileName).size());
    return fs::path(EntryRelativePath(withoutType));
}

void ConvertXmg(ByteView bytes, const fs::path& stem, PictureSink& sink, Tally& tally)
{
    const std::unique_ptr<Bitmap> picture = EntryPicture(EntryKind::Xmg, bytes, 1, false);
    if (!picture) {
        ++tally.failed;
        return;
    }
    sink.Write(*picture, stem);
    ++tally.pictures;
}

void ConvertTm(ByteView bytes, const fs::path& stem, bool mipmaps, PictureSink& sink, Tally& tally)
{
    TTMFile tm;
    ReadTM(bytes, tm);
    for (std::int32_t number = 1; number <= tm.ImageCount; ++number) {
        std::string imageName;
        const std::unique_ptr<Bitmap> picture = TmPreviewBitmap(tm, number, mipmaps, imageName);
        if (!picture) {
            ++tally.failed;
            continue;
        }
        const fs::path name = UsableAsFileName(imageName) ? fs::path(imageName)
                                                           : fs::path(stem.filename().string() + std::to_string(number));
        sink.Write(*picture, stem.parent_path() / name);
        ++tally.pictures;
    }
}

void ConvertEntry(const ConvertOptions& options, const TXArc& archive, std::int32_t index, PictureSink& sink,
                  Tally& tally)
{
    const std::string_view name = archive.FileName(static_cast<std::size_t>(index));
    if (IsUnsafeEntryName(name)) {
        ReportError("'" + std::string(name) + "' leads outside the output folder, not converted");
        ++tally.failed;
        return;
    }
    TMemoryStream bytes;
    if (!ExtractForPreview(options.archivePath, index, archive, bytes)) {
        ++tally.failed;
        return;
    }
    ++tally.entries;
    if (KindOfEntry(name) == EntryKind::Xmg)
        ConvertXmg(bytes.Remaining(), EntryStem(name), sink, tally);
    else
        ConvertTm(bytes.Remaining(), EntryStem(name), options.mipmaps, sink, tally);
}

int RunConvert(const ConvertOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const TXArc archive = LoadArchive(options.archivePath);
    PictureSink sink(options.outputFolder, options.format.value_or(PictureFormat::Png));
    std::vector<std::int32_t> pictureEntries;
    for (std::int32_t i = 0; i < archive.Count(); ++i) {
        const EntryKind kind = KindOfEntry(archive.FileName(static_cast<std::size_t>(i)));
        if (kind == EntryKind::Xmg || kind == EntryKind::Tm)
            pictureEntries.push_back(i);
    }
    Tally tally;
    Progress progress(static_cast<std::int64_t>(pictureEntries.size()));
    for (std::int32_t index : pictureEntries) {
        try {
            ConvertEntry(options, archive, index, sink, tally);
        } catch (const std::exception& error) {
            ReportError(ErrorReportText(error));
            ++tally.failed;
        }
        progress.Advance(archive.Entries[static_cast<std::size_t>(index)].Size);
    }
    std::printf("converted %d pictures from %d entries into %s; %d failed\n", tally.pictures, tally.entries,
                options.outputFolder.c_str(), tally.failed);
    return tally.failed == 0 ? 0 : 1;
}

}  // namespace

CommandRunner AddConvertCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<ConvertOptions>();
    auto* command = app.add_subcommand("convert", "Write every .xmg picture and every numbered .tm image as a file");
    AddArchiveOption(*command, options->archivePath);
    command->add_option("-o,--output", options->outputFolder, "Destination folder (created when missing)")->required();
    AddFormatOption(*command, options->format, "bmp, jpeg or png (default png)");
    command->add_flag("--mipmaps", options->mipmaps, "Draw .tm images with all their mipmap levels");
    return [options, &global] { return RunConvert(*options, global); };
}

}  // namespace morvek::cli
