#pragma once
// Looking for a plain part of a name pattern in a block of names, ASCII
// letters matching either case.

#include <cstddef>
#include <string_view>

namespace morvek {

// The first place at or after `from` where `needle` (plain bytes, letters
// of either case) occurs in `text`; npos when nowhere.
std::size_t FindFolded(std::string_view text, std::size_t from, std::string_view needle);

}  // namespace morvek
