#include "FormatOption.h"

#include <map>

namespace morvek::cli {

void AddFormatOption(CLI::App& command, std::optional<PictureFormat>& format, const std::string& help)
{
    static const std::map<std::string, PictureFormat> kNames = {
        {"bmp", PictureFormat::Bmp}, {"jpeg", PictureFormat::Jpeg}, {"jpg", PictureFormat::Jpeg},
        {"png", PictureFormat::Png}};
    command.add_option("--format", format, help)->transform(CLI::CheckedTransformer(kNames, CLI::ignore_case));
}

}  // namespace morvek::cli
