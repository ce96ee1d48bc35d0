#pragma once
// Small shared routines: range tests, clamps that insist on a sane range, a
// millisecond stopwatch, a stack of working folders and colour packing.

#include <cstdint>
#include <string>

namespace morvek {

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high);

// Raise EAssertionFailed when high < low.
std::int32_t ClampInt(std::int32_t value, std::int32_t low, std::int32_t high);
double ClampFloat(double value, double low, double high);

void StartTimer();
// Milliseconds since StartTimer; EIntOverflow when the tick counter wrapped.
std::uint32_t ElapsedMs();

// The millisecond tick counter the stopwatch reads; replaceable so that a
// wrap of the counter can be reproduced (none: the system's again).
using TickCounter = std::uint32_t (*)();
void SetTickCounter(TickCounter counter);

// The process's working folder; empty when it cannot be told.
std::string CurrentFolder();

// Saves the working folder and moves to `folder` (failure to move is silent).
void PushDir(const std::string& folder);
// Returns to the most recently saved folder; beeps when none is saved.
void PopDir();

// first in the lowest byte, then second, then third; top byte 0.
std::uint32_t ColorRGB(std::uint8_t first, std::uint8_t second, std::uint8_t third);

}  // namespace morvek
