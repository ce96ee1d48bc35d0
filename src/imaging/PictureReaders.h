#pragma once
// Reading a picture file into a bitmap: PNG (libpng), JPEG (libjpeg) and
// BMP (stb_image), told apart by their first bytes. Transparent parts of a
// PNG are laid over white, the colour of a new bitmap.

#include <memory>
#include <string>

#include "Bitmap.h"
#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/Result.h"

namespace morvek {

// The picture in `bytes` (`name` only for the messages), or why it cannot be
// had: not one of the three kinds, damaged, or too large for a bitmap.
Result<std::unique_ptr<Bitmap>> DecodePicture(ByteView bytes, const std::string& name);
Result<std::unique_ptr<Bitmap>> ReadPicture(const std::string& path);

}  // namespace morvek
