// Events: manual and auto reset, named and unnamed; SetEvent, ResetEvent and PulseEvent.
#include "sync_objects.h"

#include "win/kernel/errors.h"
#include "win/kernel/sync.h"

#include <algorithm>

namespace kvt {

// Keeps an event's state either in the object or, when it has a hold, in the named table's entry,
// with the same code serving both through state(). An event can satisfy a wait in two ways: the
// lasting signaled flag, or pulse tokens meant for threads already blocked. SetEvent, ResetEvent
// and PulseEvent change these through change_event, which wakes waiters once the locks are
// dropped; acquire then uses up what the wait was granted.
EventObject::EventObject(bool manual_reset, bool initial_state) {
    local_.manual_reset = manual_reset;
    local_.signaled = initial_state;
}

EventObject::EventObject(std::unique_ptr<NamedHold> hold) : hold_(std::move(hold)) {}

bool EventObject::is_signaled(DWORD thread) const {
    SharedStateLock lock(shared_table());
    return state().signaled || state().pulse_tokens > 0;
}

void EventObject::acquire(DWORD thread) {
    SharedStateLock lock(shared_table());
    EventState& s = state();
    if (!s.signaled) {
        // A token is spent only when the flag is clear. A set manual-reset event is left
        // untouched, so it goes on releasing waiters until it is reset.
        if (s.pulse_tokens > 0) --s.pulse_tokens;
    } else if (!s.manual_reset) {
        s.signaled = 0;
    }
}

void EventObject::begin_wait() {
    SharedStateLock lock(shared_table());
    // PulseEvent sizes its tokens from this count, so each begin_wait needs a matching end_wait.
    ++state().waiters;
}

void EventObject::end_wait() {
    SharedStateLock lock(shared_table());
    EventState& s = state();
    // With 3 waiters and 3 tokens, a waiter that gives up without acquiring leaves 2 waiters, and
    // the tokens are then cut to 2 so that none is left for a later arrival.
    if (s.waiters > 0) --s.waiters;
    // A pulse lets go only the waiters that were blocked when it came.
    s.pulse_tokens = std::min(s.pulse_tokens, s.waiters);
}

namespace {

template <typename Change> BOOL change_event(HANDLE handle, Change change) {
    auto event = sync_object_as<EventObject>(handle);
    if (!event) return FALSE;
    change_state(*event, [&] { change(event->state()); });
    return TRUE;
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                   BOOL bInitialState, LPCSTR lpName) {
    auto name = kvt::parse_object_name(lpName);
    if (!name) return nullptr;
    if (name->empty())
        return kvt::publish_sync_object(
            std::make_shared<kvt::EventObject>(bManualReset != FALSE, bInitialState != FALSE),
            false);
    bool created = false;
    // The callback runs only for a new entry. An existing event keeps its own reset mode and
    // state, and the caller still gets a handle, with ERROR_ALREADY_EXISTS as the last error.
    auto hold = kvt::hold_named(*name, kvt::NamedKind::Event, true, created,
                                [&](kvt::NamedEntry& entry) -> DWORD {
                                    entry.event.manual_reset = bManualReset != FALSE;
                                    entry.event.signaled = bInitialState != FALSE;
                                    return 0;
                                });
    if (!hold) return nullptr;
    return kvt::publish_sync_object(std::make_shared<kvt::EventObject>(std::move(hold)), !created);
}

KVT_API HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
    return kvt::open_named_sync_object<kvt::EventObject>(lpName, kvt::NamedKind::Event);
}

KVT_API BOOL WINAPI SetEvent(HANDLE hEvent) {
    return kvt::change_event(hEvent, [](kvt::EventState& s) { s.signaled = 1; });
}

KVT_API BOOL WINAPI ResetEvent(HANDLE hEvent) {
    return kvt::change_event(hEvent, [](kvt::EventState& s) {
        s.signaled = 0;
        // Leftover tokens must go too, since is_signaled accepts them even when the flag is clear.
        s.pulse_tokens = 0;
    });
}

// Lets go the threads blocked on the event right now (one of them for an auto-reset event)
// and leaves it reset.
KVT_API BOOL WINAPI PulseEvent(HANDLE hEvent) {
    return kvt::change_event(hEvent, [](kvt::EventState& s) {
        s.signaled = 0;
        // With 3 blocked waiters a manual-reset event gets 3 tokens and an auto-reset event 1.
        // With no waiters it gets 0, and the pulse has no lasting effect.
        s.pulse_tokens = s.manual_reset ? s.waiters : std::min<uint32_t>(s.waiters, 1);
    });
}
}
