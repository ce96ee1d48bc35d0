#pragma once
// The window's one way of running a command from an event: an error the
// command raises is shown as the default error report and the program goes
// on, as after any other message.

#include <functional>

namespace morvek::app {

void RunGuarded(const std::function<void()>& command);

// True while the person is in the middle of a command: a dialog or a menu
// is open, or a command waits in an event loop of its own. What comes from
// outside (the archive changed on disk, a save in another program) waits
// until it is over.
bool CommandRunning();

}  // namespace morvek::app
