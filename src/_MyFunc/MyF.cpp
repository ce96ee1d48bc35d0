/*
 * Small shared routines whose state lives in this file's globals: the stopwatch's start tick and
 * replaceable tick source, and the saved-folder stack held as one string. StartTimer must run
 * before ElapsedMs, and PushDir and PopDir pair up, the most recent first.
 */
#include "MyF.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "Errors.h"
#include "UserEvents.h"

namespace morvek {

namespace {

constexpr const char* kUnitName = "MyF";
constexpr int kClampIntAssertLine = 781;
constexpr int kClampFloatAssertLine = 797;
constexpr std::string_view kDirSeparator = "::";

std::uint32_t SystemTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic milliseconds cut to 32 bits, so the count wraps about every 49.7 days.
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

std::uint32_t StartTick = 0;
// Saved folders, most recent first, each followed by "::".
std::string DirStack;
TickCounter tickCounter = &SystemTickCount;

void ChangeFolderSilently(const std::string& folder)
{
    // The result of chdir is dropped, so both PushDir and PopDir move silently.
    [[maybe_unused]] int ignored = chdir(folder.c_str());
}

}  // namespace

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return low <= value && value <= high;
}

std::int32_t ClampInt(std::int32_t value, std::int32_t low, std::int32_t high)
{
    if (high < low)
        throw EAssertionFailed("Assertion failure", kUnitName, kClampIntAssertLine);
    // ClampInt(5, 1, 3): 5 is not below 1, so it stays 5, then is capped to 3.
    std::int32_t result = value < low ? low : value;
    return result > high ? high : result;
}

double ClampFloat(double value, double low, double high)
{
    if (low > high)
        throw EAssertionFailed("Assertion failure", kUnitName, kClampFloatAssertLine);
    // Written as "not at least low" so that a value that is not a number becomes low.
    double result = value >= low ? value : low;
    return result <= high ? result : high;
}

void SetTickCounter(TickCounter counter)
{
    tickCounter = counter ? counter : &SystemTickCount;
}

void StartTimer()
{
    StartTick = tickCounter();
}

std::uint32_t ElapsedMs()
{
    const std::uint32_t now = tickCounter();
    // A wrap between StartTimer and now shows as a smaller tick. It is raised instead of being
    // returned as a huge count.
    if (now < StartTick)
        throw EIntOverflow();
    return now - StartTick;
}

std::string CurrentFolder()
{
    // getcwd with a null buffer and size 0 allocates the path, which is why free releases it. A
    // null result gives an empty string.
    std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
    return path ? std::string(path.get()) : std::string();
}

void PushDir(const std::string& folder)
{
    // A push from "/a" leaves "/a::"; a later push from "/b" leaves "/b::/a::".
    DirStack = CurrentFolder() + std::string(kDirSeparator) + DirStack;
    ChangeFolderSilently(folder);
}

void PopDir()
{
    const auto separator = DirStack.find(kDirSeparator);
    if (separator == std::string::npos) {
        Beep();
        return;
    }
    ChangeFolderSilently(DirStack.substr(0, separator));
    DirStack.erase(0, separator + kDirSeparator.size());
}

std::uint32_t ColorRGB(std::uint8_t first, std::uint8_t second, std::uint8_t third)
{
    // ColorRGB(0x12, 0x34, 0x56) is 0x00563412.
    return std::uint32_t{first} | std::uint32_t{second} << 8 | std::uint32_t{third} << 16;
}

}  // namespace morvek
