#include "SaveCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <xxhash.h>

#include <cerrno>
#include <memory>

#include "_MyFunc/SafeFiles.h"

namespace morvek {

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

struct Hashed {
    XXH128_hash_t hash{};
    bool read = false;
};

// XXH3-128 of `size` bytes of `fd` from `offset`; not read when the file
// ends early or a read fails.
Hashed HashOfRange(int fd, std::int64_t offset, std::int64_t size, std::vector<unsigned char>& buffer)
{
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!state || XXH3_128bits_reset(state.get()) == XXH_ERROR)
        return {};
    for (std::int64_t done = 0; done < size;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kReadBlock));
        const ssize_t got = ::pread(fd, buffer.data(), want, offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(got));
        done += got;
    }
    return {XXH3_128bits_digest(state.get()), true};
}

Hashed HashOfSource(const SavedEntry& entry, std::vector<unsigned char>& buffer)
{
    if (entry.source.fd >= 0)
        return HashOfRange(entry.source.fd, entry.source.offset, entry.size, buffer);
    if (!entry.source.path.empty()) {
        const FileHandle file(::open(entry.source.path.c_str(), O_RDONLY | O_CLOEXEC));
        return file.IsOpen() ? HashOfRange(file.Fd(), entry.source.offset, entry.size, buffer) : Hashed{};
    }
    return {XXH3_128bits(entry.source.bytes.data(), entry.source.bytes.size()), true};
}

bool CatalogueReadsBack(int written, std::string_view catalogue)
{
    std::string back(catalogue.size(), '\0');
    for (std::size_t done = 0; done < back.size();) {
        const ssize_t got = ::pread(written, back.data() + done, back.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return back == catalogue;
}

}  // namespace

Result<void> SaveCheck::Verify(int written, std::string_view catalogue) const
{
    const std::string kept = "; the archive was kept as it was";
    if (!CatalogueReadsBack(written, catalogue))
        return Problem("The catalogue of \"" + target_ + "\" did not read back as it was written" + kept);
    std::vector<unsigned char> buffer(kReadBlock);
    for (const SavedEntry& entry : entries_) {
        const Hashed meant = HashOfSource(entry, buffer);
        const Hashed back = HashOfRange(written, entry.at, entry.size, buffer);
        if (!meant.read || !back.read || !XXH128_isEqual(meant.hash, back.hash))
            return Problem("\"" + entry.name + "\" did not read back as it was written to \"" + target_ + "\"" + kept);
    }
    return {};
}

}  // namespace morvek
