#pragma once
// Pictures of entries as the window shows them, for render and convert.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "_MyFunc/ByteCursor.h"
#include "formats/EntryKind.h"
#include "imaging/Bitmap.h"
#include "imaging/PictureWriters.h"

namespace morvek::cli {

// The decoded picture of an .xmg entry, or of image `imageNumber` of a .tm
// entry; none (after the window's message) when there is none.
std::unique_ptr<Bitmap> EntryPicture(EntryKind kind, ByteView bytes, std::int32_t imageNumber, bool withMipmaps);

// --format values.
const std::map<std::string, PictureFormat>& PictureFormatNames();

// Adds --format, checked against the names above.
void AddFormatOption(CLI::App& command, std::optional<PictureFormat>& format, const std::string& help);

}  // namespace morvek::cli
