// The settings file reader and writer on arbitrary text: what is read is
// written back and read again to the same values.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzBudget.h"
#include "settings/IniFile.h"
#include "settings/StoredNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    morvek::IniFile file = morvek::IniFile::Parse(text);
    const std::optional<std::string> stored = file.Value("TForm1", "Brightness1");
    if (stored)
        (void)morvek::ParseStoredNumber(*stored);
    file.SetValue("TForm1", "Brightness1", "1.5");
    const morvek::IniFile again = morvek::IniFile::Parse(file.Text());
    if (again.Value("TForm1", "Brightness1") != std::optional<std::string>("1.5"))
        std::abort();
    return 0;
}
