/*
 * Encodes a bitmap as BMP, JPEG or PNG into a stdio stream, which goes either to a file or to
 * memory. Each file writer first runs CheckEncodable, so a JPEG that is too large or empty is
 * refused before any file exists. It then opens a PictureFile, lets Encode pick the encoder, and
 * calls Commit to put the finished file in place. EncodePicture takes the same path through a
 * PictureInMemory and its Bytes. Encoders report failure through PictureOutput::Fail once the
 * longjmp out of libjpeg or libpng has freed the codec state; Fail turns a stream write error, or
 * else the library's message, into an exception.
 */
#include "PictureWriters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>

#include "_MyFunc/ByteWriter.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/FileNames.h"
#include "_MyFunc/SafeFiles.h"
#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

constexpr std::int32_t kJpegMaxSide = 65500;  // JPEG_MAX_DIMENSION of libjpeg

// Used only to build error messages. The error_code form of absolute() returns an empty path
// instead of throwing, so making a message never raises a second error.
std::string AbsolutePath(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).string();
}

// Where an encoder's bytes go: a stdio stream, and the words for a failure.
class PictureOutput {
public:
    virtual ~PictureOutput() = default;
    virtual std::FILE* Stream() const = 0;
    // The errno of a failed write so far, or 0.
    int WriteError() const { return std::ferror(Stream()) ? (errno ? errno : EIO) : 0; }
    // Raises the error of a failed encoder with `reason`, its own words.
    [[noreturn]] virtual void Fail(const std::string& reason) const = 0;
};

// A picture file being written: a temporary file beside the target that
// replaces it only once the whole picture is there, so a failed write keeps
// whatever file was there before.
class PictureFile final : public PictureOutput {
public:
    // Opens the target's folder, then an AtomicFile inside it by bare file name, then a
    // close-on-exec duplicate of that file's descriptor for stdio. Because stdio gets a duplicate,
    // fclose on the stream leaves file_'s own descriptor to file_.
    explicit PictureFile(const std::string& path) : path_(path)
    {
        const std::filesystem::path target(path);
        // A bare name such as "out.png" has an empty parent path, so its folder is the current
        // one.
        const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
        folder_ = OpenFolder(folder);
        if (!folder_.IsOpen())
            throw EFCreateError(AbsolutePath(path), errno);
        // A path ending in a separator, such as "pics/", has no file name and is refused with
        // EISDIR.
        if (!target.has_filename())
            throw EFCreateError(AbsolutePath(path), EISDIR);
        file_.emplace(folder_.Fd(), target.filename().string());
        if (const int error = file_->Open())
            throw EFCreateError(AbsolutePath(path), error);
        const int fd = ::fcntl(file_->Fd(), F_DUPFD_CLOEXEC, 0);
        stream_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        // errno is saved before close can overwrite it. fd is closed here only when the duplicate
        // was made but fdopen then failed.
        if (!stream_) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            throw EFCreateError(AbsolutePath(path), error);
        }
    }
    // The stream is still open only when Commit was never reached, for instance when an encoder
    // threw. Then the stream is just closed and nothing is committed.
    ~PictureFile() override
    {
        if (stream_)
            std::fclose(stream_);
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    std::FILE* Stream() const override { return stream_; }

    // The file's write error when there was one, else the encoder's words.
    [[noreturn]] void Fail(const std::string& reason) const override
    {
        // A write error on the stream is reported with its errno. Only when the stream is clean
        // does the encoder's own reason become the message.
        if (const int error = WriteError())
            throw EFWriteError(AbsolutePath(path_), error);
        throw PlatformError("Cannot write file \"" + AbsolutePath(path_) + "\". " + reason);
    }

    // Call once, after encoding has finished. Taking the stream out of stream_ keeps the
    // destructor from closing it a second time. A flag already set on the stream, or a failing
    // flush, is reported with writeError; a failing fclose alone is reported with fclose's errno.
    // Only after all of these succeed does the AtomicFile commit.
    void Commit()
    {
        std::FILE* stream = std::exchange(stream_, nullptr);
        // Cleared so that writeError falls back to EIO when ferror is set but no call has set
        // errno since.
        errno = 0;
        const bool failed = std::ferror(stream) != 0 || std::fflush(stream) != 0;
        const int writeError = errno ? errno : EIO;
        if (std::fclose(stream) != 0 || failed)
            throw EFWriteError(AbsolutePath(path_), failed ? writeError : errno);
        if (const int error = file_->Commit())
            throw EFWriteError(AbsolutePath(path_), error);
    }

private:
    std::string path_;
    // Stays open for the whole write, because the AtomicFile is made relative to this folder's
    // descriptor.
    FileHandle folder_;
    // Optional because the AtomicFile can only be constructed once folder_ is open.
    std::optional<AtomicFile> file_;
    std::FILE* stream_ = nullptr;
};

// A picture encoded into memory: no file at all.
class PictureInMemory final : public PictureOutput {
public:
    // open_memstream grows buffer_ as the encoder writes and updates buffer_ and size_ at each
    // flush and at fclose. A null stream is reported as out of memory.
    PictureInMemory() : stream_(::open_memstream(&buffer_, &size_))
    {
        if (!stream_)
            throw std::bad_alloc();
    }
    // buffer_ is owned here even after fclose, so it is freed in every case, including after
    // Bytes.
    ~PictureInMemory() override
    {
        if (stream_)
            std::fclose(stream_);
        std::free(buffer_);
    }
    PictureInMemory(const PictureInMemory&) = delete;
    PictureInMemory& operator=(const PictureInMemory&) = delete;

    std::FILE* Stream() const override { return stream_; }
    [[noreturn]] void Fail(const std::string& reason) const override
    {
        // A memory stream fails to write only when it cannot grow, so any stream error becomes
        // bad_alloc.
        if (WriteError())
            throw std::bad_alloc();
        throw PlatformError("Cannot encode the picture. " + reason);
    }

    // Call once, after encoding. fclose settles the final buffer_ and size_, which are copied into
    // the string; the buffer itself is freed by the destructor.
    std::string Bytes()
    {
        const bool failed = std::ferror(stream_) != 0;
        const int closed = std::fclose(std::exchange(stream_, nullptr));
        if (failed || closed != 0)
            throw std::bad_alloc();
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

// The file header and the BITMAPINFOHEADER of a 24-bit picture stored
// bottom-up.
ByteWriter BmpHeaders(const Bitmap& bitmap, std::uint32_t imageBytes)
{
    // The file header takes 14 bytes and BITMAPINFOHEADER 40, so the pixels start at offset 54.
    constexpr std::uint32_t kHeaderBytes = 14 + 40;
    ByteWriter header;
    // Fields in order: the magic, the total file size, the two reserved 16-bit words written as
    // one zero 32-bit word, and the offset of the pixels.
    header.Raw("BM").U32(kHeaderBytes + imageBytes).U32(0).U32(kHeaderBytes);
    // 40 is the info header's own size. The two zeros after the resolution are the colour-table
    // counts, which are zero for 24-bit pixels.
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
    // manager must stay the first member. libjpeg keeps only its address in info->err, and
    // OnJpegError casts that address back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error_exit, which ends the process. The message is formatted into
// reason while info is still valid, then control jumps back to EncodeJpeg's setjmp.
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    auto* exit = reinterpret_cast<JpegErrorExit*>(info->err);
    exit->manager.format_message(info, exit->reason);
    std::longjmp(exit->jump, 1);
}

// Runs before any file is made. A 70000×10 bitmap, for example, is refused here with the message
// about width.
void CheckJpegSize(const Bitmap& bitmap)
{
    if (bitmap.Width() == 0 || bitmap.Height() == 0)
        throw PlatformError("JPEG image has no pixels");
    if (bitmap.Width() > kJpegMaxSide)
        throw PlatformError("JPEG pictures can be at most 65,500 pixels wide");
    if (bitmap.Height() > kJpegMaxSide)
        throw PlatformError("JPEG pictures can be at most 65,500 pixels high");
}

// --- PNG -------------------------------------------------------------------

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // The message was stored above in the string given as error pointer, EncodePng's reason.
    // png_longjmp then returns to EncodePng's setjmp.
    png_longjmp(png, 1);
}

void EncodeBmp(const Bitmap& bitmap, const PictureOutput& file)
{
    // Each BMP row is padded to a multiple of four bytes. A 5-pixel row of 15 bytes becomes (15 +
    // 3) & ~3 = 16.
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(bitmap.RowBytes() + 3) & ~3u;
    // A 5×10 bitmap gives 16 × 10 = 160 image bytes, so a file of 54 + 160 = 214 bytes.
    const ByteWriter header = BmpHeaders(bitmap, rowBytes * static_cast<std::uint32_t>(bitmap.Height()));
    // fwrite results are not checked here. A failed write sets the stream's error flag, which
    // Commit or Bytes then reports.
    std::fwrite(header.Bytes().data(), 1, header.Size(), file.Stream());
    // Zero-filled once. The padding bytes past 3 × width are never written, so they stay zero in
    // every row.
    std::vector<std::uint8_t> row(rowBytes, 0);
    // Bottom row first, as the positive height in the header requires.
    for (std::int32_t y = bitmap.Height() - 1; y >= 0; --y) {
        const std::uint8_t* rgb = bitmap.Row(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            // The bitmap's rows are RGB, but BMP stores each pixel as blue, green, red.
            row[3 * x] = rgb[3 * x + 2];
            row[3 * x + 1] = rgb[3 * x + 1];
            row[3 * x + 2] = rgb[3 * x];
        }
        std::fwrite(row.data(), 1, row.size(), file.Stream());
    }
}

void EncodeJpeg(const Bitmap& bitmap, const PictureOutput& file, int quality)
{
    jpeg_compress_struct info{};
    JpegErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // setjmp returns nonzero when OnJpegError jumps back. The compressor is destroyed before Fail
    // throws, because the throw leaves this frame.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        file.Fail(error.reason);
    }
    jpeg_create_compress(&info);
    // libjpeg writes straight into the output's stdio stream. Errors there are left for the output
    // to detect.
    jpeg_stdio_dest(&info, file.Stream());
    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults depends on in_color_space, so the fields above must be set before it.
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline-compatible values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // next_scanline goes up by one with each jpeg_write_scanlines call, so rows are sent top to
    // bottom, one at a time.
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(bitmap.Row(static_cast<std::int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

void EncodePng(const Bitmap& bitmap, const PictureOutput& file)
{
    // Filled by OnPngError. It is declared before setjmp, so it holds the message after the jump.
    std::string reason;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, OnPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Either creation failing counts as out of memory. png_destroy_write_struct accepts a null
    // png, so this also covers the case where the first creation failed.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    // The jump target is set only once both structs exist, so the handler can destroy both.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.Fail(reason);
    }
    png_init_io(png, file.Stream());
    // As fast encoders do: zlib's fastest level, and one filter for every
    // row instead of trying all five on each. Paeth is the one that leaves
    // photographic pictures smallest; together they encode several times
    // faster than the defaults; a photograph's file comes out a tenth or so
    // larger.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    // 8 bits per channel in RGB, so each bitmap row is passed to libpng unchanged.
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), static_cast<png_uint_32>(bitmap.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < bitmap.Height(); ++y)
        png_write_row(png, bitmap.Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

// quality matters only to JPEG. Each format in the enum has its own case.
void Encode(const Bitmap& bitmap, const PictureOutput& output, PictureFormat format, int quality = kJpegQuality)
{
    switch (format) {
    case PictureFormat::Bmp:
        return EncodeBmp(bitmap, output);
    case PictureFormat::Jpeg:
        return EncodeJpeg(bitmap, output, quality);
    case PictureFormat::Png:
        return EncodePng(bitmap, output);
    }
}

// Before any file is made.
void CheckEncodable(const Bitmap& bitmap, PictureFormat format)
{
    // Only JPEG has a limit checked in advance. BMP and PNG failures show up while encoding.
    if (format == PictureFormat::Jpeg)
        CheckJpegSize(bitmap);
}

// Order matters. The size check comes before PictureFile, so a refused JPEG creates no file.
// Commit comes only after Encode returns, so an exception leaves the target as it was.
void WriteFile(const Bitmap& bitmap, const std::string& path, PictureFormat format, int quality = kJpegQuality)
{
    CheckEncodable(bitmap, format);
    PictureFile file(path);
    Encode(bitmap, file, format, quality);
    file.Commit();
}

}  // namespace

void WriteBmp(const Bitmap& bitmap, const std::string& path)
{
    WriteFile(bitmap, path, PictureFormat::Bmp);
}

void WriteJpeg(const Bitmap& bitmap, const std::string& path, int quality)
{
    WriteFile(bitmap, path, PictureFormat::Jpeg, quality);
}

void WritePng(const Bitmap& bitmap, const std::string& path)
{
    WriteFile(bitmap, path, PictureFormat::Png);
}

void WritePicture(const Bitmap& bitmap, const std::string& path, PictureFormat format)
{
    WriteFile(bitmap, path, format);
}

// Same steps as WriteFile, but into memory. JPEG always gets kJpegQuality here.
std::string EncodePicture(const Bitmap& bitmap, PictureFormat format)
{
    CheckEncodable(bitmap, format);
    PictureInMemory memory;
    Encode(bitmap, memory, format);
    return memory.Bytes();
}

// Returns false, leaving format unchanged, when the extension is none of these.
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
    // Reached only for a value outside the enum's three, such as one made by a cast.
    return "";
}

}  // namespace morvek
