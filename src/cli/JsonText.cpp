/*
 * Writes JSON strings for what the commands print. AppendJsonString escapes quotes, backslashes
 * and control bytes. AppendJsonText writes a key and that string. For text that is not valid
 * UTF-8, it instead writes the bytes in Base64 under the key with "_base64" appended.
 */
#include "JsonText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "TerminalText.h"

namespace morvek::cli {

namespace {

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold only 1 or 2 bytes, and missing bytes count as zero. For example,
        // one final byte gives count 1, so digits 0 and 1 are written and the other two become
        // '='. Two bytes give one '='.
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= count ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char code[7];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendJsonText(std::string& out, const char* key, std::string_view text)
{
    out += '"';
    out += key;
    if (IsValidUtf8(text)) {
        out += "\":";
        AppendJsonString(out, text);
    } else {
        out += "_base64\":\"" + Base64(text) + '"';
    }
}

}  // namespace morvek::cli
