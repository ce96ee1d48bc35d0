/*
 * Builds and parses the text of the hex view's lines. A line is a ten-digit hex offset, two
 * blanks, sixteen three-column hex cells, one more blank, then up to sixteen characters.
 * HexColumnOfByte, CharColumnOfByte and ByteOfColumn all use the same constants, so drawing,
 * highlighting and hit-testing land on the same columns.
 */
#include "HexLines.h"

#include <charconv>

namespace morvek {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kOffsetDigits = 10;
// The hex part starts at column 12, after the ten offset digits and two blanks; the character part
// then starts at 12 + 48 + 1 = 61.
constexpr std::size_t kHexStart = kOffsetDigits + 2;
// Two blanks after the hex part: 16 * 3 columns, the last one a blank.
constexpr std::size_t kCharStart = kHexStart + kHexLineBytes * 3 + 1;

void AppendHexByte(std::string& to, std::uint8_t byte)
{
    to += kDigits[byte >> 4];
    to += kDigits[byte & 0x0F];
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::string HexLine(std::uint64_t offset, ByteView bytes)
{
    std::string line;
    line.reserve(kCharStart + kHexLineBytes);
    // Most significant digit first; ten digits show only the low 40 bits of the offset.
    for (std::size_t digit = kOffsetDigits; digit-- > 0;)
        line += kDigits[(offset >> (4 * digit)) & 0x0F];
    line += "  ";
    for (std::size_t k = 0; k < kHexLineBytes; ++k) {
        if (k < bytes.size())
            AppendHexByte(line, bytes[k]);
        else
            line += "  ";
        line += ' ';
    }
    line += ' ';
    for (std::size_t k = 0; k < bytes.size() && k < kHexLineBytes; ++k)
        line += bytes[k] >= 0x20 && bytes[k] < 0x7F ? static_cast<char>(bytes[k]) : '.';
    return line;
}

std::size_t HexColumnOfByte(std::size_t k)
{
    return kHexStart + 3 * k;
}

std::size_t CharColumnOfByte(std::size_t k)
{
    return kCharStart + k;
}

std::optional<std::size_t> ByteOfColumn(std::size_t column)
{
    if (column >= kHexStart && column < kHexStart + 3 * kHexLineBytes)
        return (column - kHexStart) / 3;
    if (column >= kCharStart && column < kCharStart + kHexLineBytes)
        return column - kCharStart;
    return std::nullopt;
}

std::string HexText(ByteView bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        AppendHexByte(text, byte);
    }
    return text;
}

std::optional<std::uint64_t> ParseOffset(std::string_view text)
{
    text = Trimmed(text);
    int base = 10;
    // The size test needs at least one digit after the prefix, so "0x" alone falls through to
    // decimal and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.size() > 1 && text[0] == '$') {
        text.remove_prefix(1);
        base = 16;
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed: "1Fh" gives 31, while "12 3" fails because parsing stops at
    // the blank.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace morvek
