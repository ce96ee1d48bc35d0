/*
 * Decides whether a sample of bytes is text and converts text pieces to UTF-8. DetectText first
 * walks the sample with CheckUtf8, which below 0x80 accepts only printable ASCII, tab, line feed,
 * carriage return and form feed, and above it only well-formed sequences. If that fails, it
 * accepts the sample as Windows-1252 when no byte is a disallowed control or one of the five
 * undefined bytes. CompleteTextPrefix trims a trailing unfinished UTF-8 sequence so that a piece
 * ends on a character boundary. TextAsUtf8 then converts a piece, mapping 0x80-0x9F through
 * kHighControls and every other byte to the same code point.
 */
#include "TextDetection.h"

#include <array>

namespace morvek {

namespace {

bool IsAllowedControl(std::uint8_t byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

bool IsPrintableAscii(std::uint8_t byte)
{
    // 0x20-0x7E is the printable ASCII range; 0x7F (DEL) is left out.
    return (byte >= 0x20 && byte < 0x7F) || IsAllowedControl(byte);
}

// Bytes of a sequence that this lead byte starts; 0 when it starts none.
std::size_t Utf8SequenceLength(std::uint8_t lead)
{
    // Bytes 0x80-0xC1 and 0xF5-0xFF fall through to 0. These are continuation bytes, leads that
    // could only give overlong two-byte forms, and leads past U+10FFFF.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Second-byte ranges that exclude overlong forms, surrogates and code points
// above U+10FFFF.
bool ValidSecondByte(std::uint8_t lead, std::uint8_t second)
{
    switch (lead) {
    case 0xE0:
        // E0 needs A0 or above to reach U+0800; E0 80 80 would be an overlong U+0000.
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        // ED followed by A0-BF would encode the surrogates U+D800-U+DFFF.
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        // F0 needs 90 or above to reach U+10000.
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        // F4 followed by 90 or above would pass U+10FFFF.
        return second >= 0x80 && second <= 0x8F;
    default:
        return second >= 0x80 && second <= 0xBF;
    }
}

// CutOff means the bytes end inside a sequence that was valid so far.
enum class Utf8Check { Valid, Invalid, CutOff };

Utf8Check CheckUtf8(ByteView bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            // A NUL or other control byte rejects the UTF-8 reading. It also fails the
            // Windows-1252 check, which applies the same ASCII rule.
            if (!IsPrintableAscii(lead))
                return Utf8Check::Invalid;
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(lead);
        if (length == 0)
            return Utf8Check::Invalid;
        for (std::size_t k = 1; k < length; ++k) {
            // Running out of bytes is reported before the byte is examined. A sample ending E2 82,
            // two bytes of a three-byte sequence, gives CutOff.
            if (i + k >= bytes.size())
                return Utf8Check::CutOff;
            const std::uint8_t next = bytes[i + k];
            // Only the second byte needs the lead-specific range; third and fourth bytes need only
            // the 10xxxxxx form.
            if (k == 1 ? !ValidSecondByte(lead, next) : (next & 0xC0) != 0x80)
                return Utf8Check::Invalid;
        }
        i += length;
    }
    return Utf8Check::Valid;
}

// Windows-1252 leaves these five bytes undefined; text never holds them.
bool IsPrintable1252(std::uint8_t byte)
{
    if (byte < 0x80)
        return IsPrintableAscii(byte);
    return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

// The code points of 0x80-0x9F, where Windows-1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Writes one to three bytes. Callers pass only bytes 0x00-0xFF or entries of kHighControls, all
// below U+10000, so no four-byte form is needed. For example 0xE9 gives 0xC3 0xA9.
void AppendUtf8(std::string& to, char32_t code)
{
    if (code < 0x80) {
        to += static_cast<char>(code);
    } else if (code < 0x800) {
        to += static_cast<char>(0xC0 | (code >> 6));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        to += static_cast<char>(0xE0 | (code >> 12));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::optional<TextEncoding> DetectText(ByteView sample, bool whole)
{
    const Utf8Check utf8 = CheckUtf8(sample);
    // Valid UTF-8 wins even when the bytes would also pass as Windows-1252, so pure ASCII and an
    // empty sample report Utf8.
    if (utf8 == Utf8Check::Valid || (utf8 == Utf8Check::CutOff && !whole))
        return TextEncoding::Utf8;
    // A whole sample that is cut off lands here too. A whole sample ending E2 82 passes this loop,
    // since both bytes are printable in Windows-1252.
    for (const std::uint8_t byte : sample)
        if (!IsPrintable1252(byte))
            return std::nullopt;
    return TextEncoding::Windows1252;
}

std::size_t CompleteTextPrefix(ByteView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Windows1252)
        return bytes.size();
    // A sequence is at most four bytes: look back for its lead byte.
    const std::size_t size = bytes.size();
    // Steps back over up to three continuation bytes to the last lead byte. If its sequence needs
    // more bytes than remain, the prefix stops before that lead. For example, a buffer ending E2
    // 82 stops two bytes early, while one ending E2 82 AC keeps its full size.
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const std::uint8_t byte = bytes[size - back];
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = Utf8SequenceLength(byte);
        // A lead of length 0 never exceeds back, so invalid trailing bytes are kept.
        return length > back ? size - back : size;
    }
    // Reached only when the last four bytes, or all of a shorter buffer, are continuation bytes.
    return size;
}

std::string TextAsUtf8(ByteView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return ToByteString(bytes);
    std::string text;
    // Reserves an extra eighth for bytes that grow to two or three UTF-8 bytes; more growth just
    // reallocates.
    text.reserve(bytes.size() + bytes.size() / 8);
    for (const std::uint8_t byte : bytes) {
        if (byte >= 0x80 && byte < 0xA0)
            AppendUtf8(text, kHighControls[byte - 0x80]);
        else
            AppendUtf8(text, byte);
    }
    return text;
}

}  // namespace morvek
