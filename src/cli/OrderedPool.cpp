/*
 * Picks the thread count for batch work. It comes from MORVEK_THREADS clamped to 1..64, or else
 * from the usable cores clamped to 1..4.
 */
#include "OrderedPool.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "_MyFunc/UsableCores.h"

namespace morvek::cli {

unsigned BatchThreads()
{
    if (const char* wanted = std::getenv("MORVEK_THREADS")) {
        try {
            // stoi reads a leading number, so "8x" gives 8. Values such as "0" or "-3" are clamped
            // up to 1.
            return static_cast<unsigned>(std::clamp(std::stoi(wanted), 1, 64));
        } catch (const std::exception&) {
            // Not a number: the default.
        }
    }
    return std::clamp(UsableCores(), 1u, 4u);
}

}  // namespace morvek::cli
