#pragma once
// How many processors this process may run on: fewer than the machine has
// when it is held to some (taskset, a container's share). Work split over
// more threads than these only takes turns, and pays for the threads.

namespace morvek {

unsigned UsableCores();

}  // namespace morvek
