/*
 * Converts number text to a double and a double to text. ParseStoredNumber copies the input into a
 * form std::from_chars reads (point as separator, lowercase e, no leading plus). It returns
 * nullopt as soon as a character breaks the rules, and converts that copy only if all of it
 * parses. FormatStoredNumber writes with std::to_chars and swaps the point for DecimalSeparator().
 */
#include "StoredNumber.h"

#include <charconv>

#include "_MyFunc/NumberFormat.h"

namespace morvek {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The exponent part after the "E": digits, the first of them may be a sign.
bool ReadExponent(const std::string& text, std::size_t at, std::string& clean)
{
    // An E with nothing after it, as in "1E", fails.
    if (at >= text.size())
        return false;
    clean += 'e';
    if (text[at] == '+' || text[at] == '-')
        clean += text[at++];
    // A sign with no digit after it, as in "1e-", fails too.
    if (at >= text.size())
        return false;
    for (; at < text.size(); ++at) {
        if (!IsDigit(text[at]))
            return false;
        clean += text[at];
    }
    return true;
}

}  // namespace

std::optional<double> ParseStoredNumber(const std::string& input)
{
    if (input.empty())
        return std::nullopt;
    // Only trailing spaces go. When the text is all spaces, find_last_not_of gives npos and npos +
    // 1 wraps to 0, so text is empty.
    const std::string text = input.substr(0, input.find_last_not_of(' ') + 1);
    if (text.empty())
        return 0.0;

    std::string clean;
    std::size_t at = 0;
    if (text[0] == '+' || text[0] == '-')
        clean += text[at++];
    bool separatorSeen = false;
    bool nonZeroSeen = false;
    bool digitSeen = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (IsDigit(c)) {
            clean += c;
            digitSeen = true;
            nonZeroSeen = nonZeroSeen || c != '0';
        } else if (c == '.' || c == ',') {
            if (separatorSeen)
                return std::nullopt;
            separatorSeen = true;
            clean += '.';
        } else if (c == ' ') {
            // Spaces among leading zeros are skipped, so "0 0 7" gives 7, while "7 0" fails.
            if (nonZeroSeen)
                return std::nullopt;
        } else if (c == 'e' || c == 'E') {
            if (!ReadExponent(text, at + 1, clean))
                return std::nullopt;
            break;
        } else {
            return std::nullopt;
        }
    }
    if (!digitSeen)
        return std::nullopt;
    double value = 0;
    // std::from_chars takes no leading plus. clean is not empty here because a digit was seen.
    const char* begin = clean.data() + (clean[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(begin, clean.data() + clean.size(), value);
    // A value out of double's range, such as "1e999", sets ec and fails.
    if (result.ec != std::errc() || result.ptr != clean.data() + clean.size())
        return std::nullopt;
    return value;
}

std::string FormatStoredNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    // Exponent forms without a point, such as "1e+20", are left as written.
    const auto point = text.find('.');
    if (point != std::string::npos)
        text[point] = DecimalSeparator();
    return text;
}

}  // namespace morvek
