#pragma once
// Saving a bitmap as a picture file: 24-bit BMP, baseline JFIF JPEG and PNG.
// The picture goes to a temporary file beside the target that is renamed
// over it once complete, so a failure keeps any old file. Each raises
// EFCreateError when the file cannot be created, EFWriteError when writing
// fails, and PlatformError with the encoder's reason when the picture cannot
// be encoded (a JPEG wider than 65,500 pixels ...).

#include <string>
#include <string_view>

#include "Bitmap.h"

namespace morvek {

enum class PictureFormat { Bmp, Jpeg, Png };

constexpr int kJpegQuality = 90;

void WriteBmp(const Bitmap& bitmap, const std::string& path);
void WriteJpeg(const Bitmap& bitmap, const std::string& path, int quality = kJpegQuality);
void WritePng(const Bitmap& bitmap, const std::string& path);
void WritePicture(const Bitmap& bitmap, const std::string& path, PictureFormat format);
// The bytes of the picture file, encoded in memory.
std::string EncodePicture(const Bitmap& bitmap, PictureFormat format);

// The format a file name's extension asks for (".bmp", ".jpg"/".jpeg",
// ".png", any letter case), if any.
bool PictureFormatFromName(std::string_view path, PictureFormat& format);
const char* PictureExtension(PictureFormat format);

}  // namespace morvek
