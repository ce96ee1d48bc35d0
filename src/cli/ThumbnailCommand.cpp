// morvek thumbnail: a small PNG of a loose .xmg or .tm file, or of an
// archive's first pictures, for file managers. They run it on every such
// file they show, so it draws from as little as it can (a texture's
// smallest large enough mipmap level) and tries only the first few
// pictures of an archive.

#include <memory>
#include <string>
#include <vector>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "StderrEvents.h"
#include "formats/DecodeEntry.h"
#include "formats/xarc/Extract.h"
#include "imaging/PictureWriters.h"
#include "imaging/Thumbnail.h"

namespace morvek::cli {

namespace {

constexpr std::int32_t kCellsInASquare = 4;
// An archive's picture entries tried at most: damaged ones are passed
// over, but an archive of nothing else must not be read whole.
constexpr std::size_t kMostPicturesTried = 16;

struct ThumbnailOptions {
    std::string input;
    std::string output;
    std::int32_t size = 256;
};

std::unique_ptr<Bitmap> LooseFileThumbnail(const ThumbnailOptions& options)
{
    EntryKind kind{};
    TMemoryStream bytes;
    if (!ReadOneEntry(options.input, OneEntry{}, {EntryKind::Xmg, EntryKind::Tm}, "an .xmg or .tm", kind, bytes))
        return nullptr;
    EntryPicture thumbnail = DrawThumbnail(kind, bytes.Remaining(), options.size);
    Present(thumbnail.notices);
    if (!thumbnail.bitmap && !thumbnail.problem.empty())
        ReportError(thumbnail.problem);
    return std::move(thumbnail.bitmap);
}

// The archive's first picture fitted to the size, or its first four in a
// square when it holds four or more.
std::unique_ptr<Bitmap> ArchiveThumbnail(const ThumbnailOptions& options)
{
    const std::optional<TXArc> archive = ReadCatalogue(options.input);
    if (!archive)
        return nullptr;
    std::vector<std::int32_t> pictures;
    for (std::int32_t i = 0; i < archive->Count() && pictures.size() < kMostPicturesTried; ++i)
        if (FormatOfEntry(archive->FileName(static_cast<std::size_t>(i))).HoldsPictures())
            pictures.push_back(i);
    const bool square = pictures.size() >= kCellsInASquare;
    const std::int32_t side = square ? options.size / 2 : options.size;
    std::vector<std::unique_ptr<Bitmap>> drawn;
    for (const std::int32_t index : pictures) {
        TMemoryStream bytes;
        Notices notices;
        if (!ExtractForPreview(options.input, index, *archive, bytes, notices))
            continue;
        EntryPicture thumbnail =
            DrawThumbnail(KindOfEntry(archive->FileName(static_cast<std::size_t>(index))), bytes.Remaining(), side);
        if (thumbnail.bitmap)
            drawn.push_back(std::move(thumbnail.bitmap));
        if (drawn.size() == (square ? kCellsInASquare : 1u))
            break;
    }
    if (drawn.empty()) {
        ReportError("'" + options.input + "' holds no picture that can be drawn");
        return nullptr;
    }
    if (!square)
        return std::move(drawn.front());
    std::vector<const Bitmap*> cells;
    for (const std::unique_ptr<Bitmap>& picture : drawn)
        cells.push_back(picture.get());
    return FourInASquare(cells, options.size);
}

int RunThumbnail(const ThumbnailOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    const std::unique_ptr<Bitmap> thumbnail =
        IsLooseEntryFile(options.input) ? LooseFileThumbnail(options) : ArchiveThumbnail(options);
    if (!thumbnail)
        return 1;
    WritePng(*thumbnail, options.output);
    return 0;
}

}  // namespace

CommandRunner AddThumbnailCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<ThumbnailOptions>();
    auto* command = app.add_subcommand(
        "thumbnail", "Write a PNG thumbnail of a loose .xmg or .tm file, or of an archive's first pictures "
                     "(four or more in a 2 x 2 square), for file managers");
    command->add_option("-s,--size", options->size, "The thumbnail's longer side in pixels (default 256)")
        ->type_name("SIZE")
        ->check(CLI::Range(1, 4096));
    command->add_option("input", options->input, "A loose .xmg or .tm file, or an .xarc archive")
        ->type_name("INPUT")
        ->required();
    command->add_option("output", options->output, "The PNG file to write")->type_name("OUTPUT.png")->required();
    return [options, &global] { return RunThumbnail(*options, global); };
}

}  // namespace morvek::cli
