#include "PictureWriters.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>

#include "_MyFunc/Errors.h"
#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FileHandle CreatePictureFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::error_code ignored;
        throw EFCreateError(std::filesystem::absolute(path, ignored).string(), errno);
    }
    return FileHandle(file, &std::fclose);
}

void Finish(FileHandle& file)
{
    const bool failed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0 || failed)
        throw EWriteError();
}

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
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

// --- PNG -------------------------------------------------------------------

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

}  // namespace

void WriteBmp(const Bitmap& bitmap, const std::string& path)
{
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(bitmap.RowBytes() + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(bitmap.Height());
    constexpr std::uint32_t kHeaders = 14 + 40;
    std::vector<std::uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    PutLE(header, kHeaders + imageBytes, 4);
    PutLE(header, 0, 4);
    PutLE(header, kHeaders, 4);
    PutLE(header, 40, 4);                                         // BITMAPINFOHEADER
    PutLE(header, static_cast<std::uint32_t>(bitmap.Width()), 4);
    PutLE(header, static_cast<std::uint32_t>(bitmap.Height()), 4);  // positive: bottom-up rows
    PutLE(header, 1, 2);                                          // planes
    PutLE(header, 24, 2);                                         // bits per pixel
    PutLE(header, 0, 4);                                          // BI_RGB
    PutLE(header, imageBytes, 4);
    PutLE(header, 2835, 4);                                       // 72 dpi
    PutLE(header, 2835, 4);
    PutLE(header, 0, 4);
    PutLE(header, 0, 4);

    FileHandle file = CreatePictureFile(path);
    std::fwrite(header.data(), 1, header.size(), file.get());
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (std::int32_t y = bitmap.Height() - 1; y >= 0; --y) {
        const std::uint8_t* rgb = bitmap.Row(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = rgb[3 * x + 2];
            row[3 * x + 1] = rgb[3 * x + 1];
            row[3 * x + 2] = rgb[3 * x];
        }
        std::fwrite(row.data(), 1, row.size(), file.get());
    }
    Finish(file);
}

void WriteJpeg(const Bitmap& bitmap, const std::string& path, int quality)
{
    if (bitmap.Width() == 0 || bitmap.Height() == 0)
        throw PlatformError("JPEG image has no pixels");
    FileHandle file = CreatePictureFile(path);
    jpeg_compress_struct info{};
    JpegErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        throw EWriteError();
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(bitmap.Row(static_cast<std::int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Finish(file);
}

void WritePng(const Bitmap& bitmap, const std::string& path)
{
    FileHandle file = CreatePictureFile(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw EWriteError();
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw EWriteError();
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), static_cast<png_uint_32>(bitmap.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < bitmap.Height(); ++y)
        png_write_row(png, bitmap.Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    Finish(file);
}

void WritePicture(const Bitmap& bitmap, const std::string& path, PictureFormat format)
{
    switch (format) {
    case PictureFormat::Bmp:
        return WriteBmp(bitmap, path);
    case PictureFormat::Jpeg:
        return WriteJpeg(bitmap, path);
    case PictureFormat::Png:
        return WritePng(bitmap, path);
    }
}

bool PictureFormatFromName(std::string_view path, PictureFormat& format)
{
    const auto dot = path.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : path.substr(dot);
    if (SameText(extension, ".bmp"))
        format = PictureFormat::Bmp;
    else if (SameText(extension, ".jpg") || SameText(extension, ".jpeg"))
        format = PictureFormat::Jpeg;
    else if (SameText(extension, ".png"))
        format = PictureFormat::Png;
    else
        return false;
    return true;
}

const char* PictureExtension(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Bmp:
        return ".bmp";
    case PictureFormat::Jpeg:
        return ".jpg";
    case PictureFormat::Png:
        return ".png";
    }
    return "";
}

}  // namespace morvek
