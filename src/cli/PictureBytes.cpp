#include "PictureBytes.h"

#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "_MyFunc/Errors.h"

namespace morvek::cli {

namespace fs = std::filesystem;

namespace {

// A folder only this process writes to, removed with what is left in it when
// the program ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "morvek-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw EFCreateError(pattern, errno);
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::string EncodePicture(const Bitmap& picture, PictureFormat format)
{
    static const ScratchFolder scratch;
    // Pictures are encoded on several threads at once: each has a file of its own.
    static std::atomic<std::uint64_t> pictures{0};
    const fs::path file = scratch.Path() / ("picture" + std::to_string(pictures++) + PictureExtension(format));
    WritePicture(picture, file.string(), format);
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw EReadError();
    std::error_code ignored;
    fs::remove(file, ignored);
    return bytes;
}

}  // namespace morvek::cli
