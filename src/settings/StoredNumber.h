#pragma once
// The brightness factor as stored text: written in general format with up to
// 15 significant digits and the user's decimal separator, read back with
// the settings' text-to-number rules.

#include <optional>
#include <string>

namespace morvek {

// Rules: trailing spaces are ignored and an empty text fails; a sign only as
// the very first character; digits with at most one decimal separator,
// point or comma; spaces are skipped until the first non-zero digit and fail
// after it; an exponent is E or e and at least one digit, the first of which
// may be a sign; a text of spaces only is 0.
std::optional<double> ParseStoredNumber(const std::string& text);

std::string FormatStoredNumber(double value);

}  // namespace morvek
