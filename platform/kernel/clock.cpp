// The real clock (CLOCK_REALTIME and CLOCK_MONOTONIC) and the fake clock that tests put in
// its place.
#include "clock.h"

#include <atomic>
#include <mutex>
#include <time.h>
#include <vector>

namespace kvt::clock {
namespace {

// The mutex guards the two readings and the listener list; active is atomic so that the clock
// readers can test it without taking the lock.
struct FakeClock {
    std::mutex mutex;
    std::atomic<bool> active{false};
    uint64_t system_time = 0;
    uint64_t monotonic_ms = 0;
    std::vector<std::function<void()>> listeners;
};

FakeClock& fake() {
    static auto* clock = new FakeClock; // outlives every static destructor
    return *clock;
}

timespec read_clock(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return ts;
}

} // namespace

uint64_t system_time() {
    FakeClock& f = fake();
    // With the real clock in use, a reading costs one atomic load and takes no lock.
    if (f.active) {
        std::lock_guard lock(f.mutex);
        return f.system_time;
    }
    timespec ts = read_clock(CLOCK_REALTIME);
    // FILETIME counts from 1601 in 100 ns ticks, so a tv_sec of 0 gives 116444736000000000, and a
    // tv_nsec of 250 adds 2 ticks.
    return (uint64_t(ts.tv_sec) + seconds_1601_to_1970) * ticks_per_second +
           uint64_t(ts.tv_nsec) / 100;
}

uint64_t monotonic_ms() {
    return monotonic_ns() / 1000000;
}

uint64_t monotonic_ns() {
    FakeClock& f = fake();
    if (f.active) {
        std::lock_guard lock(f.mutex);
        // The fake clock holds whole milliseconds, so its nanosecond reading is a multiple of
        // 1,000,000.
        return f.monotonic_ms * 1000000;
    }
    timespec ts = read_clock(CLOCK_MONOTONIC);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void use_fake_clock(uint64_t system_time, uint64_t monotonic_ms) {
    FakeClock& f = fake();
    std::lock_guard lock(f.mutex);
    f.system_time = system_time;
    f.monotonic_ms = monotonic_ms;
    f.active = true;
}

void use_real_clock() {
    fake().active = false;
}

bool fake_clock_active() {
    return fake().active;
}

void advance_fake_clock(std::chrono::milliseconds by) {
    FakeClock& f = fake();
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(f.mutex);
        if (!f.active) return;
        f.monotonic_ms += uint64_t(by.count());
        // One millisecond is 10,000 ticks: advancing by 250 ms adds 2,500,000 here and 250 to the
        // monotonic count.
        f.system_time += uint64_t(by.count()) * (ticks_per_second / 1000);
        listeners = f.listeners;
    }
    // The listeners run from a copy, after the lock is released: one that reads the fake clock
    // takes the same non-recursive mutex and would otherwise deadlock.
    for (auto& listener : listeners) listener();
}

void add_fake_clock_listener(std::function<void()> listener) {
    FakeClock& f = fake();
    std::lock_guard lock(f.mutex);
    f.listeners.push_back(std::move(listener));
}

} // namespace kvt::clock
