#pragma once
// Reading a range of an open file whole: pread may return fewer bytes than
// asked (a signal, a pipe-like file system), so it is asked again until the
// range is read or the file ends.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

namespace morvek {

// Reads `to.size()` bytes at `offset` of `fd` into `to`; returns how many
// were there (fewer only where the file ends). A failed read stops it with
// its errno in `error`, which stays 0 otherwise.
inline std::size_t ReadFully(int fd, std::span<std::uint8_t> to, std::int64_t offset, int& error)
{
    error = 0;
    std::size_t done = 0;
    while (done < to.size()) {
        const ssize_t got = ::pread(fd, to.data() + done, to.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace morvek
