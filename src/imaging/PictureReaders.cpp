#include "PictureReaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

#include "_MyFunc/SafeFiles.h"

namespace morvek {

namespace {

using PictureResult = Result<std::unique_ptr<Bitmap>>;

bool StartsWith(ByteView bytes, std::string_view signature)
{
    return bytes.size() >= signature.size() && AsText(bytes.first(signature.size())) == signature;
}

PictureResult TooLarge(const std::string& name, std::int64_t width, std::int64_t height)
{
    return PictureResult::Failure("\"" + name + "\" is too large (" + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels)");
}

PictureResult Damaged(const std::string& name, const std::string& kind, const std::string& detail)
{
    return PictureResult::Failure("\"" + name + "\" is not a readable " + kind + " picture: " + detail);
}

// A picture file may ask for a bitmap as large as the most that its
// compression can give back (deflate's bound is 1032 bytes a byte; JPEG's
// flat blocks come near 400), or a small picture's worth whatever it holds:
// a few hundred bytes claiming 16384 x 16384 pixels are refused before any
// memory is taken.
constexpr std::int64_t kPictureBytesPerFileByte = 1100;
constexpr std::int64_t kSmallPictureBytes = std::int64_t{64} << 20;

std::optional<PictureResult> BeyondBudget(const std::string& name, ByteView bytes, std::int64_t width,
                                          std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return PictureResult::Failure("\"" + name + "\" has no pixels (" + std::to_string(width) + " x " +
                                      std::to_string(height) + ")");
    const std::int64_t budget =
        std::max(kSmallPictureBytes, kPictureBytesPerFileByte * static_cast<std::int64_t>(bytes.size()));
    if (width > Bitmap::kMaxSide || height > Bitmap::kMaxSide || width * height * 3 > budget)
        return PictureResult::Failure("\"" + name + "\" claims " + std::to_string(width) + " x " +
                                      std::to_string(height) + " pixels, far more than its " +
                                      std::to_string(bytes.size()) + " bytes can hold");
    return std::nullopt;
}

// --- PNG -------------------------------------------------------------------

PictureResult DecodePng(ByteView bytes, const std::string& name)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return Damaged(name, "PNG", image.message);
    if (std::optional<PictureResult> refused = BeyondBudget(name, bytes, image.width, image.height)) {
        png_image_free(&image);
        return std::move(*refused);
    }
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(image.width, image.height);
    if (!bitmap) {
        png_image_free(&image);
        return TooLarge(name, image.width, image.height);
    }
    image.format = PNG_FORMAT_RGB;
    // No background: transparent pixels are laid over the white bitmap.
    if (!png_image_finish_read(&image, nullptr, bitmap->Bytes(), static_cast<png_int_32>(bitmap->RowBytes()), nullptr))
        return Damaged(name, "PNG", image.message);
    return bitmap;
}

// --- JPEG ------------------------------------------------------------------

// A progressive JPEG may hold thousands of scans, each a pass over the whole
// picture; real ones have a dozen.
constexpr int kMostJpegScans = 256;
// libjpeg's own working memory (coefficients of progressive pictures) on
// top of the bitmap; asking for more is an error, as no backing store exists.
constexpr long kJpegWorkingMemory = 512L << 20;

struct JpegErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];  // set when no libjpeg error message applies
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1);
}

// A warning means damaged data (a file cut short decodes into grey rows):
// no picture to import.
void OnJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    auto* exit = reinterpret_cast<JpegErrorExit*>(info->err);
    exit->manager.format_message(info, exit->reason);
    OnJpegError(info);
}

void LimitScans(j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMostJpegScans) {
        std::snprintf(reinterpret_cast<JpegErrorExit*>(info->err)->reason, JMSG_LENGTH_MAX, "more than %d scans",
                      kMostJpegScans);
        OnJpegError(info);
    }
}

// What libjpeg's decoding leaves behind; kept outside the frame that calls
// setjmp, so that its fields are reliable after a jump back.
struct JpegDecode {
    jpeg_decompress_struct info{};
    JpegErrorExit error{};
    jpeg_progress_mgr progress{};
    std::optional<PictureResult> refused;
    std::unique_ptr<Bitmap> bitmap;
    std::string problem;
    bool tooLarge = false;
};

// True when `state.bitmap` holds the picture; else `state` says why not.
bool RunJpegDecode(ByteView bytes, const std::string& name, JpegDecode& state)
{
    state.info.err = jpeg_std_error(&state.error.manager);
    state.error.manager.error_exit = OnJpegError;
    state.error.manager.emit_message = OnJpegMessage;
    if (setjmp(state.error.jump)) {
        char text[JMSG_LENGTH_MAX] = {};
        state.error.manager.format_message(reinterpret_cast<j_common_ptr>(&state.info), text);
        state.problem = state.error.reason[0] ? state.error.reason : text;
        state.bitmap.reset();
        return false;
    }
    jpeg_create_decompress(&state.info);
    state.info.mem->max_memory_to_use = kJpegWorkingMemory;
    state.progress.progress_monitor = LimitScans;
    state.info.progress = &state.progress;
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&state.info, TRUE);
    state.refused = BeyondBudget(name, bytes, state.info.image_width, state.info.image_height);
    if (state.refused)
        return false;
    state.info.out_color_space = JCS_RGB;
    state.bitmap = Bitmap::Create(state.info.image_width, state.info.image_height);
    if (!state.bitmap) {
        state.tooLarge = true;
        return false;
    }
    jpeg_start_decompress(&state.info);
    while (state.info.output_scanline < state.info.output_height) {
        JSAMPROW row = state.bitmap->Row(static_cast<std::int32_t>(state.info.output_scanline));
        jpeg_read_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_decompress(&state.info);
    return true;
}

PictureResult DecodeJpeg(ByteView bytes, const std::string& name)
{
    JpegDecode state;
    const bool decoded = RunJpegDecode(bytes, name, state);
    jpeg_destroy_decompress(&state.info);
    if (state.refused)
        return std::move(*state.refused);
    if (state.tooLarge)
        return TooLarge(name, state.info.image_width, state.info.image_height);
    if (!decoded)
        return Damaged(name, "JPEG", state.problem);
    return std::move(state.bitmap);
}

// --- BMP -------------------------------------------------------------------

// Where a BMP's rows begin and how many bytes they take, from its headers.
struct BmpLayout {
    std::int64_t pixelsAt = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for rows stored top down
    std::int64_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
};

std::optional<BmpLayout> ReadBmpLayout(ByteView bytes)
{
    constexpr std::uint32_t kCoreHeader = 12;
    constexpr std::size_t kCoreEnd = 14 + 12, kInfoEnd = 14 + 20;  // through the fields read here
    ByteCursor cursor(bytes);
    cursor.Skip(10);
    BmpLayout layout;
    layout.pixelsAt = cursor.ReadLE<std::uint32_t>();
    const auto headerSize = cursor.ReadLE<std::uint32_t>();
    if (bytes.size() < (headerSize == kCoreHeader ? kCoreEnd : kInfoEnd))
        return std::nullopt;
    if (headerSize == kCoreHeader) {
        layout.width = cursor.ReadLE<std::uint16_t>();
        layout.height = cursor.ReadLE<std::int16_t>();
        cursor.Skip(2);
        layout.bitsPerPixel = cursor.ReadLE<std::uint16_t>();
        return layout;
    }
    layout.width = cursor.ReadLE<std::int32_t>();
    layout.height = cursor.ReadLE<std::int32_t>();
    cursor.Skip(2);
    layout.bitsPerPixel = cursor.ReadLE<std::uint16_t>();
    layout.compression = cursor.ReadLE<std::uint32_t>();
    return layout;
}

// An uncompressed BMP holds every row it declares; one cut short would be
// read as black rows.
std::optional<std::string> MissingRows(ByteView bytes, const BmpLayout& layout)
{
    constexpr std::uint32_t kRgb = 0, kBitFields = 3;
    if (layout.compression != kRgb && layout.compression != kBitFields)
        return std::nullopt;
    const std::int64_t rowBytes = (layout.width * layout.bitsPerPixel + 31) / 32 * 4;
    const std::int64_t needed = layout.pixelsAt + rowBytes * std::abs(layout.height);
    if (needed <= static_cast<std::int64_t>(bytes.size()))
        return std::nullopt;
    return "the file ends after " + std::to_string(bytes.size()) + " of its " + std::to_string(needed) + " bytes";
}

PictureResult DecodeBmp(ByteView bytes, const std::string& name)
{
    if (bytes.size() > INT_MAX)
        return TooLarge(name, 0, 0);
    const std::optional<BmpLayout> layout = ReadBmpLayout(bytes);
    if (!layout)
        return Damaged(name, "BMP", "its headers are cut short");
    if (std::optional<PictureResult> refused = BeyondBudget(name, bytes, layout->width, std::abs(layout->height)))
        return std::move(*refused);
    if (const std::optional<std::string> missing = MissingRows(bytes, *layout))
        return Damaged(name, "BMP", *missing);
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &components))
        return Damaged(name, "BMP", stbi_failure_reason());
    // Rows stored top down have a negative height.
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(width, std::abs(height));
    if (!bitmap)
        return TooLarge(name, width, height);
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &components, 3), stbi_image_free);
    if (!pixels || width != bitmap->Width() || std::abs(height) != bitmap->Height())
        return Damaged(name, "BMP", pixels ? "its size changed while reading" : stbi_failure_reason());
    std::memcpy(bitmap->Bytes(), pixels.get(), bitmap->ByteCount());
    return bitmap;
}

}  // namespace

PictureResult DecodePicture(ByteView bytes, const std::string& name)
{
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n"))
        return DecodePng(bytes, name);
    if (StartsWith(bytes, "\xFF\xD8\xFF"))
        return DecodeJpeg(bytes, name);
    if (StartsWith(bytes, "BM"))
        return DecodeBmp(bytes, name);
    return PictureResult::Failure("\"" + name + "\" is not a PNG, JPEG or BMP picture");
}

PictureResult ReadPicture(const std::string& path)
{
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Fd(), &info) != 0)
        return PictureResult::Failure("Cannot open file \"" + path + "\". " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.Fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return PictureResult::Failure("Cannot read file \"" + path + "\". " + std::strerror(errno));
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return DecodePicture(bytes, path);
}

}  // namespace morvek
