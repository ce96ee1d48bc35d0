#pragma once
// The window's one way of running a command from an event: an error the
// command raises is shown as the default error report and the program goes
// on, as after any other message.

#include <functional>

namespace morvek::app {

void RunGuarded(const std::function<void()>& command);

}  // namespace morvek::app
