#pragma once
// What `morvek list` prints for each entry, in each of its forms: a line of
// tab-separated fields with control bytes escaped, a JSON object in one
// array, or the bare name ended by a zero byte.

#include <cstddef>
#include <string>

#include "formats/xarc/XArc.h"

namespace morvek::cli {

enum class ListForm { Lines, Json, NamesOnly };

// What comes before the first entry and after the last.
const char* ListOpening(ListForm form);
const char* ListClosing(ListForm form);

// Appends entry `i` of `archive`; `first` for the first one listed.
void AppendListEntry(std::string& out, ListForm form, const TXArc& archive, std::size_t i, bool first);

}  // namespace morvek::cli
