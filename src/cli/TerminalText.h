#pragma once
// Entry names come from untrusted archives: raw escape and control bytes in
// them could move the cursor, rewrite earlier lines or retitle the terminal.
// Every name (and every text holding one) the command line shows, on a
// terminal, in a log line or in a list line, passes through this one helper.

#include <string>
#include <string_view>

namespace morvek::cli {

// `text` with tab as "\t", newline as "\n" and every other control byte
// (ASCII C0 and DEL, and the C1 range, raw or UTF-8 encoded) as "\xNN", so
// that it stays on one line and shows as it is. All other bytes, backslash
// included, stay as they are.
std::string EscapeControlBytes(std::string_view text);

// A text of lines (a shown text that may quote names) with each line's
// control bytes escaped as EscapeControlBytes does; tabs and the line ends
// ("\n" or "\r\n") stay.
std::string EscapeControlBytesInLines(std::string_view text);

// Well-formed UTF-8 (ASCII included).
bool IsValidUtf8(std::string_view text);

}  // namespace morvek::cli
