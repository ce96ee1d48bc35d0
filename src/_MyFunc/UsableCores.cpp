/*
 * Counts the processors in this process's affinity mask, or the hardware thread count when that
 * query fails, and gives at least 1 either way.
 */
#include "UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace morvek {

unsigned UsableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace morvek
