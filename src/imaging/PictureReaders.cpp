#include "PictureReaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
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

// --- PNG -------------------------------------------------------------------

PictureResult DecodePng(ByteView bytes, const std::string& name)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return Damaged(name, "PNG", image.message);
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(image.width, image.height);
    if (!bitmap) {
        png_image_free(&image);
        return TooLarge(name, image.width, image.height);
    }
    image.format = PNG_FORMAT_RGB;
    // No background: transparent pixels are laid over the white bitmap.
    if (!png_image_finish_read(&image, nullptr, bitmap->Bytes(), static_cast<png_int_32>(bitmap->RowBytes()),
                               nullptr))
        return Damaged(name, "PNG", image.message);
    return bitmap;
}

// --- JPEG ------------------------------------------------------------------

struct JpegErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1);
}

// What libjpeg's decoding leaves behind; kept outside the frame that calls
// setjmp, so that its fields are reliable after a jump back.
struct JpegDecode {
    jpeg_decompress_struct info{};
    JpegErrorExit error{};
    std::unique_ptr<Bitmap> bitmap;
    std::string problem;
    bool tooLarge = false;
};

// True when `state.bitmap` holds the picture; else `state` says why not.
bool RunJpegDecode(ByteView bytes, JpegDecode& state)
{
    state.info.err = jpeg_std_error(&state.error.manager);
    state.error.manager.error_exit = OnJpegError;
    if (setjmp(state.error.jump)) {
        char text[JMSG_LENGTH_MAX] = {};
        state.error.manager.format_message(reinterpret_cast<j_common_ptr>(&state.info), text);
        state.problem = text;
        state.bitmap.reset();
        return false;
    }
    jpeg_create_decompress(&state.info);
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&state.info, TRUE);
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
    const bool decoded = RunJpegDecode(bytes, state);
    jpeg_destroy_decompress(&state.info);
    if (state.tooLarge)
        return TooLarge(name, state.info.image_width, state.info.image_height);
    if (!decoded)
        return Damaged(name, "JPEG", state.problem);
    return std::move(state.bitmap);
}

// --- BMP -------------------------------------------------------------------

PictureResult DecodeBmp(ByteView bytes, const std::string& name)
{
    if (bytes.size() > INT_MAX)
        return TooLarge(name, 0, 0);
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &components))
        return Damaged(name, "BMP", stbi_failure_reason());
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(width, height);
    if (!bitmap)
        return TooLarge(name, width, height);
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &components, 3), stbi_image_free);
    if (!pixels || width != bitmap->Width() || height != bitmap->Height())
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
