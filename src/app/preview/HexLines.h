#pragma once
// The hex view's text: a line of 16 bytes with its offset, the bytes in hex
// and the same bytes as characters, and the hex text a selection copies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "_MyFunc/ByteCursor.h"

namespace morvek {

constexpr std::size_t kHexLineBytes = 16;

// "0000000010  48 65 6C 6C 6F 0A ...  Hello." — offset in ten hex digits,
// the bytes in capital hex (a short last line is padded), then the bytes
// with everything outside printable ASCII shown as ".".
std::string HexLine(std::uint64_t offset, ByteView bytes);

// Column of byte `k` (0 to 15) of a line in its hex and its character part.
std::size_t HexColumnOfByte(std::size_t k);
std::size_t CharColumnOfByte(std::size_t k);
// The byte under a character column of a line, or none between the parts.
std::optional<std::size_t> ByteOfColumn(std::size_t column);

// The bytes in capital hex, separated by single spaces.
std::string HexText(ByteView bytes);

// An offset typed by the user: hex with "0x" or "$" or a trailing "h",
// otherwise decimal; none when it is not a number.
std::optional<std::uint64_t> ParseOffset(std::string_view text);

}  // namespace morvek
