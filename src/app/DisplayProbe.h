#pragma once
// Whether the window can be shown at all. Qt ends the process with an abort
// when no display can be reached, before the command line is even looked
// at; the program asks first, so that it can say what is wrong and exit
// with status 1.

namespace morvek::app {

// True when a Wayland compositor or an X server answers on the sockets the
// environment names, or when the user chose Qt's platform (QT_QPA_PLATFORM,
// -platform) and Qt is to decide.
bool DisplayReachable(int argc, char** argv);

}  // namespace morvek::app
