#pragma once
// What tests of mounts need: whether this machine lets them mount at all,
// and whether a folder is a mount point now.

#include <string>

namespace morvek::testing {

// Why mounts cannot be made here ("/dev/fuse cannot be opened: ...",
// "fusermount3 is not installed"), or empty when they can.
std::string WhyFuseIsUnusable();

// The full path of fusermount3, found on PATH; empty when there is none.
std::string FusermountPath();

bool IsMounted(const std::string& folder);

}  // namespace morvek::testing
