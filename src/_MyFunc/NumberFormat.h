#pragma once
// Number texts as the program shows them: upper-case hexadecimal, and fixed
// point with the user's decimal separator.

#include <cstdint>
#include <string>

namespace morvek {

// The 32-bit pattern in upper-case hex, zero-padded to at least `minDigits`.
std::string HexText(std::uint32_t value, int minDigits = 1);

// Fixed point with exactly `decimals` decimals, correctly rounded, with the
// decimal separator below. Not-a-number is "NAN", infinities "INF" and
// "-INF". A value with more than 18 digits before the point is written as
// one digit, the separator, `decimals` digits, "E", a sign and at least two
// exponent digits: 3.4028235E+38.
std::string FixedText(double value, int decimals);

// The user's decimal separator: taken from the numeric locale unless set.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

}  // namespace morvek
