/*
 * TempDir makes a unique folder with mkdtemp when constructed and removes the whole tree when
 * destroyed, ignoring any errors. WriteFile and ReadFile move whole files as raw bytes.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morvek::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "morvek-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern lives in a mutable string.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // Reads every byte, NULs included, until end of file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morvek::testing
