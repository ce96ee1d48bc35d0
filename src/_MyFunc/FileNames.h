#pragma once
// The one place that splits a name before its extension.

#include <string_view>

namespace morvek {

struct NameParts {
    std::string_view stem;
    std::string_view extension;  // from the dot on; empty when there is none
};

// The extension runs from the last "." of the name, unless one of the
// characters of `notAfterDot` follows that dot; then there is none.
constexpr NameParts SplitExtension(std::string_view name, std::string_view notAfterDot = {})
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find_first_of(notAfterDot, dot) != std::string_view::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace morvek
