/*
 * Adds a --format option that accepts a picture format by name in any letter case. Both "jpeg" and
 * "jpg" give JPEG, and any other word is refused at parse time.
 */
#include "FormatOption.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace morvek::cli {

void AddFormatOption(CLI::App& command, std::optional<PictureFormat>& format, const std::string& help)
{
    static const std::map<std::string, PictureFormat> kNames = {{"bmp", PictureFormat::Bmp},
                                                                {"jpeg", PictureFormat::Jpeg},
                                                                {"jpg", PictureFormat::Jpeg},
                                                                {"png", PictureFormat::Png}};
    // By name only: an enum option would take the numbers behind the names too.
    command
        .add_option_function<std::string>(
            "--format",
            [&format](const std::string& value) {
                // Lowercased through unsigned char, so "JPG" becomes "jpg" and maps to Jpeg.
                std::string name = value;
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                const auto known = kNames.find(name);
                if (known == kNames.end())
                    throw CLI::ValidationError("--format", "'" + value + "' is not one of bmp, jpeg, png");
                // `format` is captured by reference, so it must outlive parsing.
                format = known->second;
            },
            help)
        ->type_name("bmp|jpeg|png");
}

}  // namespace morvek::cli
