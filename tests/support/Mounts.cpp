/*
 * Probes whether FUSE mounts can be made on this machine and whether a folder is mounted.
 * WhyFuseIsUnusable checks /dev/fuse first, then asks FusermountPath to search PATH, and it
 * returns the first reason found. IsMounted scans this process's mountinfo.
 */
#include "Mounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace morvek::testing {

std::string FusermountPath()
{
    const char* path = std::getenv("PATH");
    // Falls back to the usual folders when PATH is unset.
    const std::string folders = path ? path : "/usr/bin:/bin";
    // The condition is <= so a trailing empty segment is still tried; "a::b" checks a, the empty
    // folder, then b.
    for (std::size_t begin = 0, end; begin <= folders.size(); begin = end + 1) {
        end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(begin, end - begin) + "/fusermount3";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string WhyFuseIsUnusable()
{
    // Opened only to test access, and closed at once.
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    ::close(fd);
    if (FusermountPath().empty())
        return "fusermount3 is not installed";
    return {};
}

bool IsMounted(const std::string& folder)
{
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);)
        if (line.find(" " + folder + " ") != std::string::npos)
            return true;
    return false;
}

}  // namespace morvek::testing
