#pragma once
// Serves a mount tree through the kernel's FUSE interface, read-only, until
// the mount is unmounted (fusermount3 -u) or the process gets SIGINT,
// SIGTERM or SIGHUP; it then unmounts itself.

#include <optional>
#include <string>

#include "MountTree.h"

namespace morvek::mount {

struct ServeSettings {
    std::string mountPoint;
    bool foreground = false;  // else the process goes to the background once mounted
};

// Nothing once served and unmounted; the reason the mount could not be made.
std::optional<std::string> ServeMount(MountTree& tree, const ServeSettings& settings);

}  // namespace morvek::mount
