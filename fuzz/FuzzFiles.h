#pragma once
// Files for the targets that write: a folder of their own below the
// temporary folder, emptied before every input, and whole files read and
// written.

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "_MyFunc/Streams.h"

namespace morvek::fuzz {

// The process's scratch folder, empty; it goes when the process ends.
inline const std::filesystem::path& EmptyScratchFolder()
{
    // Never destroyed: the removal at exit still needs it.
    static const std::filesystem::path* const folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "morvek_fuzz.XXXXXX").string();
        if (!mkdtemp(name.data()))
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return new std::filesystem::path(name);
    }();
    for (const auto& entry : std::filesystem::directory_iterator(*folder))
        std::filesystem::remove_all(entry.path());
    return *folder;
}

inline void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes)
{
    TFileStream::Create(path.string()).Write(bytes.data(), bytes.size());
}

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in `folder`, sorted.
inline std::vector<std::string> FolderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace morvek::fuzz
