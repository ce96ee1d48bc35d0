/*
 * Checks the hex-dump helpers and the offset parser. Each dump line holds a ten-digit hex offset,
 * the bytes in hex and then the same bytes as characters. The column helpers map a byte index to
 * its hex and character positions, and map a column back to a byte. Typed offsets are accepted in
 * decimal or in several hex notations, and malformed or overflowing text is refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "preview/HexLines.h"

namespace morvek {
namespace {

TEST(HexLines, FormatLinesColumnsAndCopiedText)
{
    EXPECT_EQ(HexLine(0x10, AsBytes("Hello, world!\n\x01\xFF")),
              "0000000010  48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0A 01 FF  Hello, world!...");
    // A short last line is padded so its character column still lines up: each of the 14 missing
    // bytes takes 3 characters, plus one more space, before " AB".
    EXPECT_EQ(HexLine(0x3FFFFFF0, AsBytes("AB")), "003FFFFFF0  41 42" + std::string(14 * 3 + 1, ' ') + " AB");
    const std::string line = HexLine(0, AsBytes("0123456789abcdef"));
    for (std::size_t k = 0; k < kHexLineBytes; ++k) {
        // All sixteen characters are printable, so each byte's hex pair must match the hex of the
        // character shown at its character column.
        EXPECT_EQ(line.substr(HexColumnOfByte(k), 2), HexText(AsBytes(std::string(1, line[CharColumnOfByte(k)]))));
        EXPECT_EQ(ByteOfColumn(HexColumnOfByte(k) + 1), k);
        EXPECT_EQ(ByteOfColumn(CharColumnOfByte(k)), k);
    }
    // Column 0 falls inside the offset, which belongs to no byte.
    EXPECT_EQ(ByteOfColumn(0), std::nullopt);
    EXPECT_EQ(HexText(AsBytes(std::string_view("\x00\x7F\xAB", 3))), "00 7F AB");
    EXPECT_EQ(HexText({}), "");
}

TEST(HexLines, ParsesTypedOffsets)
{
    // The accepted forms are plain decimal, a 0x or 0X prefix, a $ prefix and an h suffix, with
    // surrounding spaces trimmed. Hex digits without a marker, a bare prefix, a sign or a value
    // past 64 bits all give nullopt.
    const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
        {"4096", 4096},
        {"0x1000", 4096},
        {"$1000", 4096},
        {"1000h", 4096},
        {" 16 ", 16},
        {"0X1f", 31},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"12ab", std::nullopt},
        {"-5", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, offset] : cases)
        EXPECT_EQ(ParseOffset(text), offset) << text;
}

}  // namespace
}  // namespace morvek
