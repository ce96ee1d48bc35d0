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

#include "_MyFunc/ByteWriter.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/FileNames.h"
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

// The file header and the BITMAPINFOHEADER of a 24-bit picture stored
// bottom-up.
ByteWriter BmpHeaders(const Bitmap& bitmap, std::uint32_t imageBytes)
{
    constexpr std::uint32_t kHeaderBytes = 14 + 40;
    ByteWriter header;
    header.Raw("BM").U32(kHeaderBytes + imageBytes).U32(0).U32(kHeaderBytes);
    header.U32(40)
        .I32(bitmap.Width())
        .I32(bitmap.Height())  // positive: bottom-up rows
        .U16(1)                // planes
        .U16(24)               // bits per pixel
        .U32(0)                // BI_RGB
        .U32(imageBytes)
        .U32(2835)  // 72 dpi
        .U32(2835)
        .U32(0)
        .U32(0);
    return header;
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
    const ByteWriter header = BmpHeaders(bitmap, rowBytes * static_cast<std::uint32_t>(bitmap.Height()));
    FileHandle file = CreatePictureFile(path);
    std::fwrite(header.Bytes().data(), 1, header.Size(), file.get());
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
    const std::string_view extension = SplitExtension(path).extension;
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
