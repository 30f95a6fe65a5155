// The process's time source: wall-clock time as FILETIME ticks and a monotonic millisecond
// count. Tests may replace it with a fake clock that moves only when told to, so that
// timeouts and timers built on it run without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kvt::clock {

// 100-nanosecond intervals since 1601-01-01 00:00 UTC (a FILETIME's value).
uint64_t system_time();

// Milliseconds since an arbitrary start (boot for the real clock); never goes back.
uint64_t monotonic_ms();

// Nanoseconds on the same monotonic scale, for the performance counter.
uint64_t monotonic_ns();

// Replaces the real clock by a fake one reading the given wall-clock time (FILETIME ticks)
// and monotonic count, until use_real_clock() is called.
void use_fake_clock(uint64_t system_time, uint64_t monotonic_ms);
void use_real_clock();
bool fake_clock_active();

// Moves the fake clock on (both readings) and calls every listener, so that whatever waits
// on the clock can look again. Does nothing to the real clock.
void advance_fake_clock(std::chrono::milliseconds by);

// Called after each advance of the fake clock, from the advancing thread. Listeners live as
// long as the process; a listener must not advance the clock itself.
void add_fake_clock_listener(std::function<void()> listener);

// Seconds between 1601-01-01 and 1970-01-01, and the FILETIME ticks per second.
inline constexpr uint64_t seconds_1601_to_1970 = 11644473600ull;
inline constexpr uint64_t ticks_per_second = 10000000ull;

} // namespace kvt::clock
