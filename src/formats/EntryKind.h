#pragma once
// Which preview an entry gets, by its extension (the "Type" rule), ignoring
// the case of ASCII letters.

#include <string_view>

#include "_MyFunc/TextCompare.h"
#include "formats/xarc/XArc.h"

namespace morvek {

enum class EntryKind { Xmg, Tm, Cir, Other };

inline EntryKind KindOfEntry(std::string_view fileName)
{
    const std::string_view type = EntryType(fileName);
    if (SameText(type, ".xmg"))
        return EntryKind::Xmg;
    if (SameText(type, ".tm"))
        return EntryKind::Tm;
    if (SameText(type, ".cir"))
        return EntryKind::Cir;
    return EntryKind::Other;
}

}  // namespace morvek
