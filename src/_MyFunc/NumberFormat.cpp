/*
 * Formats numbers as text: hex digits by repeated nibble shifts, and fixed point through
 * std::to_chars. Its point is always '.', and is then swapped for the chosen or locale separator.
 */
#include "NumberFormat.h"

#include <charconv>
#include <clocale>
#include <cmath>

namespace morvek {

namespace {

// '\0' means no separator was set, so the locale decides.
char chosenSeparator = '\0';
constexpr double kLargestPlainFixed = 1e18;  // 19 digits before the point from here on

std::string ToChars(double value, std::chars_format format, int precision)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string HexText(std::uint32_t value, int minDigits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The do-while gives "0" for 0. HexText(0xAB, 4) is "AB", padded to "00AB".
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(text.size()) < minDigits)
        text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
    return text;
}

char DecimalSeparator()
{
    if (chosenSeparator != '\0')
        return chosenSeparator;
    const char* point = std::localeconv()->decimal_point;
    return point && point[0] != '\0' ? point[0] : '.';
}

void SetDecimalSeparator(char separator)
{
    chosenSeparator = separator;
}

std::string FixedText(double value, int decimals)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // -0.0 compares equal to 0, so this stores +0.0, which prints "0.00" and not "-0.00".
    if (value == 0)
        value = 0;  // no sign for negative zero
    std::string text;
    if (std::fabs(value) >= kLargestPlainFixed) {
        text = ToChars(value, std::chars_format::scientific, decimals);
        const auto e = text.find('e');
        // to_chars writes a lower-case 'e': 1e18 with 2 decimals gives "1.00e+18", which becomes
        // "1.00E+18".
        text[e] = 'E';
    } else {
        text = ToChars(value, std::chars_format::fixed, decimals);
    }
    const auto point = text.find('.');
    if (point != std::string::npos)
        text[point] = DecimalSeparator();
    return text;
}

}  // namespace morvek
