#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "ArchiveInput.h"
#include "Commands.h"
#include "FormatOption.h"
#include "Progress.h"
#include "StderrEvents.h"
#include "_MyFunc/Errors.h"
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
            return;
        }
        sink.Write(*picture.bitmap, PicturePath(kind, fileName, picture, number));
        ++tally.pictures;
    });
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
    ConvertPictures(KindOfEntry(name), name, bytes.Remaining(), options.mipmaps, sink, tally);
}

int RunConvert(const ConvertOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const Result<TXArc> catalogue = LoadCatalogue(options.archivePath);
    if (!catalogue) {
        ReportError(catalogue.Reason());
        return 1;
    }
    const TXArc& archive = *catalogue;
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
