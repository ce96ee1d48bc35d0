/*
 * Makes archive bytes safe to print: EscapeControlBytes copies well-formed UTF-8 and printable
 * bytes unchanged, and writes control bytes (C0, DEL, C1 raw or UTF-8 encoded) as \xNN, and tab
 * and newline as \t and \n. IsValidUtf8 uses the same sequence check. EscapeControlBytesInLines
 * keeps line and field structure: real newlines, CRLFs and tabs stay, and the text between them is
 * escaped.
 */
#include "TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace morvek::cli {

namespace {

std::uint8_t ByteAt(std::string_view text, std::size_t i)
{
    return static_cast<std::uint8_t>(text[i]);
}

// The length of the well-formed UTF-8 sequence at `i` (no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i)
{
    const std::uint8_t lead = ByteAt(text, i);
    // Leads C0 and C1 could only start overlong forms, and F5 and above exceed U+10FFFF, so these
    // and lone continuation bytes get length 0.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    const std::uint8_t second = ByteAt(text, i + 1);
    // The second byte's range is narrowed per lead: E0 needs A0 or more (no overlong), F0 needs 90
    // or more, ED stops at 9F (no surrogates), and F4 stops at 8F (no code point above U+10FFFF);
    // ED A0 80 gives 0.
    const std::uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high)
        return 0;
    // Later bytes only need the 10xxxxxx continuation pattern.
    for (std::size_t k = 2; k < length; ++k)
        if ((ByteAt(text, i + k) & 0xC0) != 0x80)
            return 0;
    return length;
}

// Control bytes of ASCII (C0, DEL) and of Latin-1 (C1, 0x80-0x9F): a
// terminal that reads bytes as Latin-1 obeys the latter too.
bool IsControlByte(std::uint8_t byte)
{
    // ESC 0x1B and 0x9B are escaped; 0xA0 is printed as it is.
    return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

void AppendHex(std::string& out, std::uint8_t byte)
{
    char code[5];
    // Four characters plus the terminator, e.g. 0x1b becomes "\x1b".
    std::snprintf(code, sizeof code, "\\x%02x", byte);
    out += code;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (ByteAt(text, i) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t sequence = Utf8SequenceAt(text, i);
        if (sequence == 0)
            return false;
        i += sequence;
    }
    return true;
}

std::string EscapeControlBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t byte = ByteAt(text, i);
        const std::size_t sequence = Utf8SequenceAt(text, i);
        // C2 80 to C2 9F is valid UTF-8 but encodes a C1 control, so C2 9B becomes "\xc2\x9b".
        if (sequence == 2 && byte == 0xC2 && ByteAt(text, i + 1) <= 0x9F) {
            // U+0080-U+009F: the C1 controls written in UTF-8.
            AppendHex(out, byte);
            AppendHex(out, ByteAt(text, i + 1));
        } else if (sequence > 0) {
            out.append(text.substr(i, sequence));
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (IsControlByte(byte)) {
            AppendHex(out, byte);
        } else {
            // Bytes from 0xA0 up that start no valid sequence, such as a lone E9, are copied as
            // single bytes.
            out += static_cast<char>(byte);
        }
        // An invalid lead advances one byte, so the bytes after it are checked again; for E2 41,
        // E2 is copied and 41 comes next.
        i += sequence > 0 ? sequence : 1;
    }
    return out;
}

std::string EscapeControlBytesInLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A CR is dropped only before a newline; a trailing CR with no newline after it is escaped
        // as \x0d.
        const bool crlf = !line.empty() && line.back() == '\r' && newline != std::string_view::npos;
        if (crlf)
            line.remove_suffix(1);
        // Tabs stay real tabs between escaped fields, where EscapeControlBytes alone would write
        // \t.
        for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t')) {
            out += EscapeControlBytes(line.substr(0, tab));
            out += '\t';
            line.remove_prefix(tab + 1);
        }
        out += EscapeControlBytes(line);
        // The last line ends without an added newline; for "a\n" the text becomes empty after the
        // first line and the loop stops.
        if (newline == std::string_view::npos)
            break;
        out += crlf ? "\r\n" : "\n";
        text.remove_prefix(newline + 1);
    }
    return out;
}

}  // namespace morvek::cli
