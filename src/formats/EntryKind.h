#pragma once

namespace morvek {

// The kinds of entry the previews know; every other entry is shown as its
// bytes. FormatOf gives a kind's record.
enum class EntryKind { Xmg, Tm, Cir, Other };

}  // namespace morvek
