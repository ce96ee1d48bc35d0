#pragma once
// The --format option of the commands that write pictures.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "imaging/PictureWriters.h"

namespace morvek::cli {

// Adds --format, taking bmp, jpeg (or jpg) and png in any letter case.
void AddFormatOption(CLI::App& command, std::optional<PictureFormat>& format, const std::string& help);

}  // namespace morvek::cli
