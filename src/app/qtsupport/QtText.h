#pragma once
// Texts of this program as Qt shows them. Names and messages carry raw bytes
// from archives: Latin-1 maps every byte to one character, so nothing is
// lost or replaced on screen.

#include <QString>

#include <string_view>

namespace morvek::app {

inline QString ToQtText(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A name as a list or tree row shows it: a name longer than any real one
// (a hostile archive's megabytes) shows its start and an ellipsis, so that
// laying out a row costs no more than a long name's.
constexpr std::size_t kLongestShownName = 1024;

inline QString ShownName(std::string_view name)
{
    if (name.size() <= kLongestShownName)
        return ToQtText(name);
    return ToQtText(name.substr(0, kLongestShownName)) + QChar(0x2026);
}

}  // namespace morvek::app
