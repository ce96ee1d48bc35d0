/*
 * Registers and runs the render subcommand: it reads one .xmg or .tm entry from an archive, or a
 * loose file, decodes it to a bitmap, scales its brightness and writes it as a picture to a file
 * or to stdout. AddRenderCommand binds every option into one shared RenderOptions and returns a
 * runner that calls RunRender once parsing has filled it. RunRender returns 2 for usage problems
 * (no format can be chosen, or binary output to a terminal), 1 when the entry cannot be read or
 * decoded, and 0 after writing.
 */
#include <memory>
#include <optional>

#include "ArchiveInput.h"
#include "Commands.h"
#include "EntrySelection.h"
#include "FormatOption.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "formats/DecodeEntry.h"
#include "imaging/Brightness.h"
#include "imaging/PictureWriters.h"

namespace morvek::cli {

namespace {

struct RenderOptions {
    std::string archivePath;
    OneEntry entry;
    std::string outputPath;
    std::int32_t imageNumber = 1;
    bool noMipmaps = false;
    std::optional<double> brightness;
    std::optional<int> steps;
    std::optional<PictureFormat> format;
};

bool ToStandardOutput(const RenderOptions& options)
{
    return options.outputPath == "-";
}

int RunRender(const RenderOptions& options, const GlobalOptions& global)
{
    // Format choice: --format wins; otherwise it comes from the output path's name, and "-o -"
    // without --format keeps png.
    PictureFormat format = PictureFormat::Png;
    if (options.format)
        format = *options.format;
    else if (!ToStandardOutput(options) && !PictureFormatFromName(options.outputPath, format)) {
        ReportError("cannot tell the picture format from '" + options.outputPath + "': give --format");
        return 2;
    }
    // Checked before the archive is opened, so output refused to a terminal costs no reading or
    // decoding.
    if (ToStandardOutput(options) && !BinaryOutputAllowed("picture bytes"))
        return 2;
    // Lives for the whole run, so any confirmation asked while reading or decoding is answered no
    // without prompting.
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    EntryKind kind{};
    TMemoryStream bytes;
    if (!ReadOneEntry(options.archivePath, options.entry, {EntryKind::Xmg, EntryKind::Tm}, "an .xmg or .tm", kind,
                      bytes))
        return 1;
    DecodeRequest request;
    // --no-mipmaps is inverted here: the choice holds whether mipmaps are drawn.
    request.choice = {options.imageNumber, !options.noMipmaps};
    DecodedEntry decoded = DecodeEntry(kind, bytes.Remaining(), request);
    // Notices are shown before the picture is checked, so a failed decode still reports them.
    Present(decoded.notices);
    EntryPicture& drawn = decoded.picture;
    // Takes ownership of the bitmap; when it is null and the problem text is empty, the command
    // exits 1 without a message of its own.
    const std::unique_ptr<Bitmap> picture = std::move(drawn.bitmap);
    if (!picture) {
        if (!drawn.problem.empty())
            ReportError(drawn.problem);
        return 1;
    }
    // --brightness and --steps exclude each other, so at most one is set; with neither,
    // FactorAfterPresses(0) gives the factor.
    const double factor = options.brightness ? *options.brightness : FactorAfterPresses(options.steps.value_or(0));
    AdjustBrightness(*picture, factor);
    if (ToStandardOutput(options))
        WriteOut(EncodePicture(*picture, format));
    else
        WritePicture(*picture, options.outputPath, format);
    return 0;
}

}  // namespace

CommandRunner AddRenderCommand(CLI::App& app, const GlobalOptions& global)
{
    // Shared so the returned runner can still read the options CLI11 filled after this function
    // has returned.
    auto options = std::make_shared<RenderOptions>();
    auto* command = app.add_subcommand(
        "render", "Write the picture the window shows for an .xmg or .tm entry, or a loose .xmg or .tm file");
    AddArchiveOption(*command, options->archivePath);
    AddOneEntryOptions(*command, options->entry, &options->archivePath);
    command->add_option("-o,--output", options->outputPath, "The picture file to write; - for stdout")->required();
    command->add_option("--image", options->imageNumber, "For .tm: the image number (default 1)");
    command->add_flag("--no-mipmaps", options->noMipmaps, "For .tm: draw the first level only");
    auto* brightness = command->add_option("--brightness", options->brightness, "Brightness factor (default 1)");
    command->add_option("--steps", options->steps, "Brightness after N presses of + (negative: of -)")
        ->excludes(brightness);
    AddFormatOption(*command, options->format, "bmp, jpeg or png (default: from the file's extension, png on stdout)");
    // global is captured by reference and must outlive the runner.
    return [options, &global] { return RunRender(*options, global); };
}

}  // namespace morvek::cli
