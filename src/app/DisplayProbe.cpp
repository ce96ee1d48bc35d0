/*
 * Checks whether a display answers before Qt is started. An explicit platform choice counts as
 * yes; otherwise it connects to the Wayland socket, then to the X server named by DISPLAY. Each
 * probe opens and closes its connection at once.
 */
#include "DisplayProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace morvek::app {

namespace {

bool PlatformChosen(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

bool WaylandAnswers()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return false;
    std::string path = name;
    // A relative name such as wayland-0 is taken from XDG_RUNTIME_DIR.
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + '/' + path;
    }
    sockaddr_un address{};
    // The path and its terminating zero must fit in sun_path, so a path exactly sun_path's size is
    // refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool XServerAnswers()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    // A null name makes xcb read DISPLAY itself. xcb_connect returns an object even on failure,
    // hence the error check and the disconnect in every case.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

}  // namespace

bool DisplayReachable(int argc, char** argv)
{
    // Short-circuits: Wayland is tried before X, and neither is tried when a platform was chosen.
    return PlatformChosen(argc, argv) || WaylandAnswers() || XServerAnswers();
}

}  // namespace morvek::app
