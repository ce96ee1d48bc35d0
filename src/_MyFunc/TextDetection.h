#pragma once
// Whether bytes read as text, and how: valid UTF-8, or printable 8-bit text
// read as Windows-1252 (the code page the game's own text files use). Both
// allow tabs, line breaks and form feeds and no other control character.

#include <cstddef>
#include <optional>
#include <string>

#include "ByteCursor.h"

namespace morvek {

enum class TextEncoding { Utf8, Windows1252 };

// How `sample` reads as text, or none when it looks binary. When the sample
// is only the start of longer bytes (`whole` false), a UTF-8 sequence cut
// off by its end still counts as valid.
std::optional<TextEncoding> DetectText(ByteView sample, bool whole);

// The longest start of `bytes` that ends on a character boundary in
// `encoding`, so that text read in pieces is never split inside a character.
std::size_t CompleteTextPrefix(ByteView bytes, TextEncoding encoding);

// The bytes as UTF-8: copied as they are, or converted from Windows-1252.
std::string TextAsUtf8(ByteView bytes, TextEncoding encoding);

}  // namespace morvek
