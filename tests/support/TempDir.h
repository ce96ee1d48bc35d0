#pragma once
// A fresh folder below the system's temporary folder, removed with its
// contents at the end of the test.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvek::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

}  // namespace morvek::testing
