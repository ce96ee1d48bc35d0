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

}  // namespace morvek::app
