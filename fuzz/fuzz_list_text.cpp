// What `morvek list` prints, on entry names from the input (split at zero
// bytes, which no stored name holds), read back by a strict reader of its
// own. --json: well-formed JSON in UTF-8, one object per entry whose name
// and type come back exactly, as text when they are UTF-8 and in Base64
// otherwise. The lines: one per entry, five tab-separated fields, no control
// byte of ASCII or Latin-1 left, and the name and type come back once "\t",
// "\n" and "\xNN" are read as escapes (exactly, for names that do not hold
// those three spellings themselves). -0: the names themselves.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Fail.h"
#include "_MyFunc/ByteCursor.h"
#include "cli/ListText.h"
#include "formats/xarc/XArc.h"

namespace {

using morvek::fuzz::Fail;

using morvek::cli::ListForm;

// Inputs past 4 KiB are skipped, and at most 64 names are listed, so a single run stays small.
constexpr std::size_t kLargestInput = std::size_t{4} << 10;
constexpr std::size_t kMostNames = 64;

// Reads a byte as unsigned, so comparisons against 0x80 and above hold whether char is signed or
// not.
std::uint8_t ByteAt(std::string_view text, std::size_t i)
{
    return static_cast<std::uint8_t>(text[i]);
}

// The code point of the well-formed UTF-8 sequence at `i` and its length
// (no overlong forms, no surrogates, nothing past U+10FFFF); length 0 when
// there is none.
struct CodePoint {
    std::uint32_t value = 0;
    std::size_t length = 0;
};

// The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4.
// Any other lead, such as a lone continuation byte 10xxxxxx, gives length 0.
CodePoint Utf8At(std::string_view text, std::size_t i)
{
    const std::uint8_t lead = ByteAt(text, i);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return {};
    // Masks off the lead's length marker: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three and 0x07
    // for four. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((ByteAt(text, i + k) & 0xC0) != 0x80)
            return {};
        value = value << 6 | (ByteAt(text, i + k) & 0x3F);
    }
    // The smallest value each length may carry, indexed by length. For example, C0 80 decodes to 0
    // and is refused as overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return {value, length};
}

// Walks the text one code point at a time and fails at the first byte that starts no well-formed
// sequence. An empty text counts as UTF-8.
bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint point = Utf8At(text, i);
        if (point.length == 0)
            return false;
        i += point.length;
    }
    return true;
}

// Used only on values that Escaped returns; a surrogate pair arrives already combined, so it takes
// the four-byte branch.
void AppendUtf8(std::string& out, std::uint32_t value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | value >> 6);
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | value >> 12);
        out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | value >> 18);
        out += static_cast<char>(0x80 | (value >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// Decodes standard Base64 in groups of four, with padding allowed only in the last group. For
// example, "QQ==" gives bits 0x410000 and one byte 0x41. Any other alphabet, a length not a
// multiple of four, or padding earlier than the last group gives nullopt.
std::optional<std::string> FromBase64(std::string_view text)
{
    static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const std::string_view group = text.substr(i, 4);
        // Two '=' at the end mean one output byte, and one '=' means two.
        const std::size_t padding = group.substr(2) == "==" ? 2 : group[3] == '=' ? 1 : 0;
        if (padding > 0 && i + 4 != text.size())
            return std::nullopt;
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padded places count as zero bits, so that every group shifts in 24 bits and the
            // bytes sit at bits 23..16, 15..8 and 7..0.
            const std::size_t digit = k < 4 - padding ? kDigits.find(group[k]) : 0;
            if (digit == std::string_view::npos)
                return std::nullopt;
            bits = bits << 6 | static_cast<std::uint32_t>(digit);
        }
        for (std::size_t k = 0; k < 3 - padding; ++k)
            out += static_cast<char>(bits >> (16 - 8 * k));
    }
    return out;
}

// A strict reader of the JSON that --json prints: an array of objects whose
// members are strings or integers.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    struct Member {
        std::string key;
        std::optional<std::string> text;
        std::int64_t number = 0;
    };
    using Object = std::vector<Member>;

    // Reads the whole text as one array. An empty array "[]" is taken, and anything but whitespace
    // after the closing bracket fails the run.
    std::vector<Object> Document()
    {
        std::vector<Object> objects;
        Expect('[');
        if (!Take(']')) {
            do
                objects.push_back(ReadObject());
            while (Take(','));
            Expect(']');
        }
        SkipSpace();
        if (at_ != text_.size())
            Fail("JSON: bytes after the array");
        return objects;
    }

private:
    void SkipSpace()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    // Skips whitespace before looking, so every token may be preceded by JSON whitespace.
    bool Take(char c)
    {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c)
    {
        if (!Take(c))
            Fail(std::string("JSON: '") + c + "' expected at " + std::to_string(at_));
    }
    // Only string and escape reading use this, so running out here means an unterminated string.
    char Next()
    {
        if (at_ >= text_.size())
            Fail("JSON: ends inside a string");
        return text_[at_++];
    }
    std::uint32_t Hex4()
    {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = Next();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                Fail("JSON: a \\u escape without four hex digits");
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        return value;
    }
    std::uint32_t Escaped()
    {
        switch (const char c = Next()) {
        case '"':
        case '\\':
        case '/':
            return static_cast<std::uint8_t>(c);
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'u': {
            const std::uint32_t unit = Hex4();
            if (unit < 0xD800 || unit > 0xDFFF)
                return unit;
            if (unit > 0xDBFF || Next() != '\\' || Next() != 'u')
                Fail("JSON: a lone surrogate");
            const std::uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                Fail("JSON: a lone surrogate");
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        default:
            Fail("JSON: an unknown escape");
        }
    }
    std::string ReadString()
    {
        Expect('"');
        std::string out;
        for (;;) {
            const char c = Next();
            if (c == '"')
                return out;
            // JSON forbids bytes below 0x20 inside strings, so the listing must have escaped them.
            if (static_cast<std::uint8_t>(c) < 0x20)
                Fail("JSON: a raw control byte in a string");
            if (c == '\\')
                AppendUtf8(out, Escaped());
            else
                out += c;
        }
    }
    // Reads an integer with an optional minus sign. It refuses leading zeros such as "01" and
    // reads at most 12 digits, which is enough for any 32-bit figure with room to spare.
    std::int64_t ReadNumber()
    {
        SkipSpace();
        const bool negative = at_ < text_.size() && text_[at_] == '-';
        at_ += negative ? 1 : 0;
        const std::size_t start = at_;
        std::int64_t value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 12)
            value = value * 10 + (text_[at_++] - '0');
        if (at_ == start || (text_[start] == '0' && at_ - start > 1))
            Fail("JSON: a malformed number");
        return negative ? -value : value;
    }
    // Members are kept in order and not by key, because CheckJson checks their positions. A string
    // value sets text; any other value is read as a number and leaves text empty.
    Object ReadObject()
    {
        Object object;
        Expect('{');
        do {
            Member& member = object.emplace_back();
            member.key = ReadString();
            Expect(':');
            SkipSpace();
            if (at_ < text_.size() && text_[at_] == '"')
                member.text = ReadString();
            else
                member.number = ReadNumber();
        } while (Take(','));
        Expect('}');
        return object;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The text under `key`, or in Base64 under `key`_base64: as text exactly
// when it is UTF-8.
std::string TextMember(const JsonReader::Member& member, const std::string& key, std::string_view expected)
{
    const bool utf8 = IsUtf8(expected);
    if (member.key != (utf8 ? key : key + "_base64") || !member.text)
        Fail("JSON: \"" + member.key + "\" where the " + (utf8 ? "text" : "Base64") + " of \"" + key + "\" belongs");
    if (utf8)
        return *member.text;
    const std::optional<std::string> bytes = FromBase64(*member.text);
    if (!bytes)
        Fail("JSON: malformed Base64");
    return *bytes;
}

// Checks the document as a whole for UTF-8 before parsing, so that raw invalid bytes cannot hide
// inside strings. Each object must be index, name, type, size and unknown, in that order.
void CheckJson(const morvek::TXArc& archive, std::string_view document)
{
    if (!IsUtf8(document))
        Fail("JSON: not UTF-8");
    const std::vector<JsonReader::Object> objects = JsonReader(document).Document();
    if (objects.size() != archive.Entries.size())
        Fail("JSON: " + std::to_string(objects.size()) + " objects for " + std::to_string(archive.Entries.size()) +
             " entries");
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const JsonReader::Object& object = objects[i];
        const std::string_view name = archive.FileName(i);
        if (object.size() != 5 || object[0].key != "index" || object[0].number != static_cast<std::int64_t>(i) ||
            object[3].key != "size" || object[3].number != archive.Entries[i].Size || object[4].key != "unknown" ||
            object[4].number != archive.Entries[i].Unknown)
            Fail("JSON: entry " + std::to_string(i) + " has other members or figures");
        if (TextMember(object[1], "name", name) != name)
            Fail("JSON: name " + std::to_string(i) + " comes back otherwise");
        if (TextMember(object[2], "type", morvek::EntryType(name)) != morvek::EntryType(name))
            Fail("JSON: type " + std::to_string(i) + " comes back otherwise");
    }
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A field of a line with its escapes read back; fails on a control byte
// left in it.
std::string Unescaped(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size();) {
        const CodePoint point = Utf8At(field, i);
        if (point.length > 1) {
            // Two-byte sequences for U+0080 to U+009F are C1 controls, which the listing must
            // escape like their raw Latin-1 bytes.
            if (point.value <= 0x9F)
                Fail("lines: a C1 control character left in a field");
            out += field.substr(i, point.length);
            i += point.length;
            continue;
        }
        const std::uint8_t byte = ByteAt(field, i);
        if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F))
            Fail("lines: a control byte left in a field");
        // Takes at most four bytes; substr clamps at the field's end, so a trailing "\x4" falls
        // through to the plain-byte branch.
        const std::string_view next = field.substr(i, 4);
        if (next.substr(0, 2) == "\\t" || next.substr(0, 2) == "\\n") {
            out += next[1] == 't' ? '\t' : '\n';
            i += 2;
        } else if (next.size() == 4 && next.substr(0, 2) == "\\x" && IsHexDigit(next[2]) && IsHexDigit(next[3])) {
            out += static_cast<char>(std::stoi(std::string(next.substr(2)), nullptr, 16));
            i += 4;
        } else {
            out += field[i];
            ++i;
        }
    }
    return out;
}

// Whether the escapes of a line can be told from the name's own bytes.
bool SpellsNoEscape(std::string_view name)
{
    return name.find("\\t") == std::string_view::npos && name.find("\\n") == std::string_view::npos &&
           name.find("\\x") == std::string_view::npos;
}

// Always keeps the part after the last separator, so "a\n" splits into "a" and "", and an empty
// text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
        parts.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    parts.push_back(text);
    return parts;
}

void CheckLines(const morvek::TXArc& archive, std::string_view document)
{
    std::vector<std::string_view> lines = Split(document, '\n');
    // A final newline leaves an empty last part; dropping it leaves one part per line, and zero
    // entries give an empty document.
    if (lines.back() != "")
        Fail("lines: the last line is not ended");
    lines.pop_back();
    if (lines.size() != archive.Entries.size())
        Fail("lines: " + std::to_string(lines.size()) + " lines for " + std::to_string(archive.Entries.size()) +
             " entries");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string_view> fields = Split(lines[i], '\t');
        const std::string_view name = archive.FileName(i);
        if (fields.size() != 5 || fields[0] != std::to_string(i) ||
            fields[3] != std::to_string(archive.Entries[i].Size) ||
            fields[4] != std::to_string(archive.Entries[i].Unknown))
            Fail("lines: line " + std::to_string(i) + " has other fields");
        const std::string backName = Unescaped(fields[1]);
        const std::string backType = Unescaped(fields[2]);
        // The type is checked under the same condition as the name, since it is derived from the
        // name and can carry the same spellings.
        if (SpellsNoEscape(name) && (backName != name || backType != morvek::EntryType(name)))
            Fail("lines: name " + std::to_string(i) + " comes back otherwise");
    }
}

// Names hold no zero byte, because they are split at zero bytes, so the split here gives them back
// exactly.
void CheckNamesOnly(const morvek::TXArc& archive, std::string_view document)
{
    std::vector<std::string_view> names = Split(document, '\0');
    if (names.back() != "")
        Fail("-0: the last name is not ended");
    names.pop_back();
    if (names.size() != archive.Entries.size())
        Fail("-0: another number of names");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] != archive.FileName(i))
            Fail("-0: name " + std::to_string(i) + " comes back otherwise");
}

std::string Listing(const morvek::TXArc& archive, ListForm form)
{
    std::string out = morvek::cli::ListOpening(form);
    for (std::size_t i = 0; i < archive.Entries.size(); ++i)
        morvek::cli::AppendListEntry(out, form, archive, i, i == 0);
    return out + morvek::cli::ListClosing(form);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    morvek::TXArc archive;
    // Sizes and Unknown figures of every sign and length.
    std::uint32_t figure = static_cast<std::uint32_t>(size) * 7919u - 40000u;
    // An empty input still gives one entry with an empty name, since Split always yields at least
    // one part.
    for (std::string_view name : Split(morvek::AsText(morvek::ByteView(data, size)), '\0')) {
        if (archive.Entries.size() == kMostNames)
            break;
        morvek::AppendEntry(archive, name, static_cast<std::int32_t>(figure), static_cast<std::int32_t>(~figure));
        // A simple recurrence that moves the figures through many signs and digit counts from one
        // entry to the next.
        figure = figure * 31u + 17u;
    }
    // Each form is built and read back on its own, and any mismatch stops the run through Fail.
    CheckJson(archive, Listing(archive, ListForm::Json));
    CheckLines(archive, Listing(archive, ListForm::Lines));
    CheckNamesOnly(archive, Listing(archive, ListForm::NamesOnly));
    return 0;
}
