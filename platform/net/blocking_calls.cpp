// The blocking hook, its default (one pass of the thread's message pump) and cancellation.
#include "blocking_calls.h"

#include "socket_table.h"
#include "win/user.h"

namespace kvt::net {
namespace {

// Keeps a Winsock 1.1 application's messages moving while one of its calls waits, and lets code
// run by those messages cancel the call. A BlockingScope marks the thread as blocking, its
// run_hook calls the application's hook or the default one, and the exported functions read or
// change the same state. That state is thread_local, so WSACancelBlockingCall reaches only a call
// of its own thread and has to come from code the hook runs.
BOOL WINAPI default_blocking_hook() {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) return FALSE;
    if (msg.message == WM_QUIT) {
        // The application's own loop must still see it once the call returns.
        PostQuitMessage(int(msg.wParam));
        // FALSE ends the passes of run_hook; after TRUE the next pass would fetch the reposted
        // quit message again.
        return FALSE;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return TRUE;
}

struct ThreadBlocking {
    FARPROC hook = nullptr; // null: the default hook
    bool blocking = false;
    bool cancelled = false;
};

ThreadBlocking& thread_blocking() {
    thread_local ThreadBlocking state;
    return state;
}

// A hook that keeps finding messages must not starve the wait on the descriptor.
constexpr int hook_passes_per_slice = 64;

} // namespace

bool blocking_in_progress() {
    return thread_blocking().blocking;
}

BlockingScope::BlockingScope() {
    auto& state = thread_blocking();
    if (state.blocking) {
        // The outer call keeps its flags, since the destructor resets them only for a scope whose
        // error_ is 0.
        error_ = WSAEINPROGRESS;
        return;
    }
    state.blocking = true;
    state.cancelled = false;
}

BlockingScope::~BlockingScope() {
    if (error_ == 0) {
        thread_blocking().blocking = false;
        thread_blocking().cancelled = false;
    }
}

int BlockingScope::run_hook() {
    auto& state = thread_blocking();
    for (int pass = 0; pass < hook_passes_per_slice; ++pass) {
        if (state.cancelled) return WSAEINTR;
        BOOL more = state.hook ? BOOL(state.hook()) : default_blocking_hook();
        if (!more) break;
    }
    // The last pass may have cancelled the call after the check at the top of the loop.
    return state.cancelled ? WSAEINTR : 0;
}

} // namespace kvt::net

using namespace kvt::net;

extern "C" {

KVT_API FARPROC WINAPI WSASetBlockingHook(FARPROC lpBlockFunc) {
    if (!check_started()) return nullptr;
    auto& state = thread_blocking();
    if (state.blocking) {
        set_wsa_error(WSAEINPROGRESS);
        return nullptr;
    }
    if (!lpBlockFunc) {
        set_wsa_error(WSAEFAULT);
        return nullptr;
    }
    // The default hook is handed out as a real pointer, so an application can save it and set it
    // again later; the assignment below turns it back into null.
    FARPROC previous = state.hook ? state.hook : reinterpret_cast<FARPROC>(&default_blocking_hook);
    state.hook =
        lpBlockFunc == reinterpret_cast<FARPROC>(&default_blocking_hook) ? nullptr : lpBlockFunc;
    return previous;
}

KVT_API int WINAPI WSAUnhookBlockingHook(void) {
    if (!check_started()) return SOCKET_ERROR;
    auto& state = thread_blocking();
    if (state.blocking) return fail(WSAEINPROGRESS);
    state.hook = nullptr;
    return 0;
}

KVT_API BOOL WINAPI WSAIsBlocking(void) {
    return thread_blocking().blocking ? TRUE : FALSE;
}

KVT_API int WINAPI WSACancelBlockingCall(void) {
    if (!check_started()) return SOCKET_ERROR;
    auto& state = thread_blocking();
    if (!state.blocking) return fail(WSAEINVAL);
    // Only sets a flag: run_hook sees it once the current hook returns.
    state.cancelled = true;
    return 0;
}

} // extern "C"
