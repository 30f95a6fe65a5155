// Pinging and looking up: the raw ICMP ping driven by a 1.5-second timer (up to eight echo
// requests), the library ping handed to the worker thread through the semaphore, and the
// asynchronous look-ups, all waiting with the window's messages flowing.
#include "echo_request.h"
#include "ping_program.h"
#include "socket_error_words.h"

#include "win/kernel.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace ping {

namespace {

// Counts sends, not ticks: raw_ping_tick compares it with PingState::sent, which send_request
// raises only after a sendto that succeeded.
constexpr int max_requests = 8;

// A socket step that failed, told in words.
void warn(const char* step, int error) {
    const std::string message = std::string(step) + "\n" + netutil::socket_error_words(error);
    MessageBoxA(state().window, message.c_str(), "Ping", MB_OK | MB_ICONEXCLAMATION);
}

// The result line of a ping that a socket error ended: an unreachable network or host as the
// ICMP library reports it, anything else a failure (never a cancel, which only Cancel is).
int failure_result(int error) {
    switch (error) {
    case WSAENETUNREACH:
    case WSAENETDOWN:
        return UnreachableNet;
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN:
        return UnreachableHost;
    default:
        return Failed;
    }
}

// Resets the handle after closing, so a second call does nothing and raw_ping_tick and
// cancel_running can tell from INVALID_SOCKET that no raw ping is open.
void close_raw() {
    PingState& s = state();
    if (s.raw != INVALID_SOCKET) closesocket(s.raw);
    s.raw = INVALID_SOCKET;
}

// Ends a raw ping from inside a dispatched message. Setting the result to anything but Running is
// what lets the loop in ping_raw stop, once the handler that called this returns.
void finish_raw(int result) {
    PingState& s = state();
    KillTimer(s.window, ping_timer);
    close_raw();
    s.awaiting_reply = false;
    s.result = result;
}

// Sends the next echo request; Running when sent, else the result of the failure.
int send_request() {
    PingState& s = state();
    // The sequence number is the count sent so far, so a full run uses 0 to 7.
    const EchoRequest request = build_echo_request(uint16_t(s.sent));
    for (;;) {
        const int put =
            sendto(s.raw, reinterpret_cast<const char*>(request.data()), int(request.size()), 0,
                   reinterpret_cast<const sockaddr*>(&s.target), sizeof s.target);
        if (put != SOCKET_ERROR) break;
        const int error = WSAGetLastError();
        // The socket is non-blocking, so a full send buffer shows up as this error. The send is
        // repeated at once, without a pause, until it is taken or fails in another way.
        if (error == WSAEWOULDBLOCK) continue;
        warn("Unable to complete sendto socket command:", error);
        return failure_result(error);
    }
    ++s.sent;
    SetDlgItemTextA(s.window, 304, text(534));
    return Running;
}

int ping_raw(uint32_t address) {
    PingState& s = state();
    s.raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (s.raw == INVALID_SOCKET) {
        warn("Unable to create socket:", WSAGetLastError());
        return Failed;
    }
    // raw_ping_tick reads until recvfrom reports WSAEWOULDBLOCK. On a blocking socket that last
    // read would hold the window's thread until some datagram came.
    u_long nonblocking = 1;
    if (ioctlsocket(s.raw, FIONBIO, &nonblocking) == SOCKET_ERROR) {
        warn("Unable to make socket non-blocking:", WSAGetLastError());
        close_raw();
        return Failed;
    }
    // Must be set before the loop below, which runs only while the result is Running; the last
    // ping's result is still stored here.
    s.result = Running;
    s.sent = 0;
    s.target = {};
    s.target.sin_family = AF_INET;
    s.target.sin_addr.s_addr = address;
    s.awaiting_reply = true;
    // The first request goes out before the timer starts, so the first tick, 1.5 seconds later,
    // already has a reply to look for.
    if (const int failed = send_request(); failed != Running) {
        close_raw();
        s.awaiting_reply = false;
        return failed;
    }
    if (!SetTimer(s.window, ping_timer, 1500, nullptr)) {
        MessageBoxA(s.window, "Unable to obtain Windows' timer", "Ping",
                    MB_OK | MB_ICONEXCLAMATION);
        close_raw();
        return Failed;
    }
    MSG msg;
    while (s.result == Running) {
        // This may block, because whatever ends the ping comes as a message: the timer's ticks
        // reach raw_ping_tick through MainDialogProc, and the Cancel button reaches
        // cancel_running.
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: the quit goes on to the main loop.
            PostQuitMessage(int(msg.wParam));
            finish_raw(CancelledPing);
            break;
        }
        // A negative value means GetMessageA failed and msg holds nothing to dispatch; a
        // translated message has already been handled.
        if (got < 0 || translate_ping_message(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return s.result;
}

int ping_with_library(uint32_t address) {
    PingState& s = state();
    s.result = Running;
    s.round_trip = 0;
    s.slot_target = address;
    if (!SetTimer(s.window, ping_timer, 100, nullptr)) {
        MessageBoxA(s.window, "Unable to obtain Windows' timer", "Ping",
                    MB_OK | MB_ICONEXCLAMATION);
        return NoResponse;
    }
    SetDlgItemTextA(s.window, 304, text(533));
    // The target and this flag are written before the semaphore is released, because the worker
    // reads both as soon as it wakes.
    s.slot_full = true;
    ReleaseSemaphore(s.semaphore, 1, nullptr);
    // Polls instead of blocking, since the worker ends the ping by changing the result and posts
    // no message. Each round takes one message at most and sleeps 10 ms; rounds 5, 10 and 15 show
    // one, two and three dots.
    for (int round = 1; s.result == Running; ++round) {
        Sleep(10);
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && !translate_ping_message(msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (round % 5 == 0) set_progress_line(round / 5);
    }
    // Must happen before the caller adds its result line: only the top row is checked for dots,
    // and the new line would push them down to the second row.
    remove_progress_line();
    KillTimer(s.window, ping_timer);
    return s.result;
}

// The error counts only when there was no reply. With replies = 1 the result is RespondedIn
// whatever the error; with 0 and IP_REQ_TIMED_OUT it is TimedOut, and an error not listed becomes
// NoResponse.
int library_result(DWORD replies, DWORD error) {
    if (replies > 0) return RespondedIn;
    switch (error) {
    case IP_DEST_NET_UNREACHABLE:
        return UnreachableNet;
    case IP_DEST_HOST_UNREACHABLE:
        return UnreachableHost;
    case IP_DEST_PORT_UNREACHABLE:
        return UnreachablePort;
    case IP_REQ_TIMED_OUT:
        return TimedOut;
    default:
        return NoResponse;
    }
}

void worker_loop() {
    PingState& s = state();
    while (!s.worker_exit) {
        // The one-second limit lets the loop look at worker_exit again even if nobody releases the
        // semaphore.
        if (WaitForSingleObject(s.semaphore, 1000) != WAIT_OBJECT_0) continue;
        // A wake-up need not mean work: stop_worker releases the semaphore only to end the wait,
        // with no request in the slot.
        if (s.worker_exit || !s.slot_full) continue;
        // Stays raised for the whole call, even when the window has already given the ping up.
        // run_action waits for zero before it starts another ping, so the slot and the result are
        // not reused under a running request.
        ++s.busy;
        EchoRequest request = build_echo_request(0);
        std::array<uint8_t, 512> replies{};
        const DWORD count =
            s.icmp_send(s.icmp_handle, s.slot_target, request.data(), WORD(request.size()), nullptr,
                        replies.data(), DWORD(replies.size()), 15000);
        // Read straight after the send, before another call can replace the thread's last error.
        const DWORD error = count ? 0 : GetLastError();
        if (count) {
            ICMP_ECHO_REPLY reply{};
            // Copied out because the byte array has no alignment fit for the structure. Round trip
            // and address are stored before the result changes, since the window's thread reads
            // them once it sees RespondedIn.
            std::memcpy(&reply, replies.data(), sizeof reply);
            s.round_trip = reply.RoundTripTime;
            s.reply_address = reply.Address;
        }
        // A ping cancelled meanwhile keeps its cancelled result.
        int expected = Running;
        s.result.compare_exchange_strong(expected, library_result(count, error));
        s.slot_full = false;
        --s.busy;
    }
}

} // namespace

// Opening a raw socket is the test of whether raw pings are allowed; the probe itself is not kept.
// Otherwise the method stays None unless start_library_method succeeds. The window reads the
// outcome while it is being created, so this has to run first.
void choose_method() {
    PingState& s = state();
    SOCKET probe = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (probe != INVALID_SOCKET) {
        closesocket(probe);
        s.method = Method::Raw;
        s.unavailable = Unavailable::No;
        return;
    }
    s.method = Method::None;
    start_library_method();
}

bool start_library_method() {
    PingState& s = state();
    HMODULE module = LoadLibraryA("ICMP.DLL");
    // Null is below 32 as well, so one test covers a plain failure and small error codes returned
    // in place of a handle.
    if (uintptr_t(module) < 32) {
        s.unavailable = Unavailable::NoLibrary;
        return false;
    }
    s.icmp_create = IcmpCreateFileProc(GetProcAddress(module, "IcmpCreateFile"));
    s.icmp_close = IcmpCloseHandleProc(GetProcAddress(module, "IcmpCloseHandle"));
    s.icmp_send = IcmpSendEchoProc(GetProcAddress(module, "IcmpSendEcho"));
    HANDLE handle = s.icmp_create && s.icmp_close && s.icmp_send ? s.icmp_create() : nullptr;
    if (!handle || handle == INVALID_HANDLE_VALUE) {
        // Its sockets need what raw ICMP needs, or a group the system lets ping.
        s.unavailable = s.icmp_create ? Unavailable::Privilege : Unavailable::NoLibrary;
        FreeLibrary(module);
        return false;
    }
    s.unavailable = Unavailable::No;
    s.icmp_module = module;
    s.icmp_handle = handle;
    // Made before the thread that waits on it. The count starts at 0, so the worker sleeps until
    // ping_with_library releases it.
    s.semaphore = CreateSemaphoreA(nullptr, 0, 5, "WorkerSemaphore");
    // Cleared before the thread starts; left true by an earlier stop_worker, it would end the new
    // loop at once.
    s.worker_exit = false;
    s.worker = std::thread(worker_loop);
    s.method = Method::Library;
    return true;
}

// The order matters: flag, wake-up, join, and only then the handles, because the worker uses the
// ICMP handle, the library's code and the semaphore until it returns. A request in progress can
// hold the join for its 15-second timeout. Without a worker, or when called again, the null
// handles make it do nothing.
void stop_worker() {
    PingState& s = state();
    s.worker_exit = true;
    if (s.worker.joinable()) {
        ReleaseSemaphore(s.semaphore, 1, nullptr);
        s.worker.join();
    }
    if (s.icmp_handle) s.icmp_close(s.icmp_handle);
    s.icmp_handle = nullptr;
    if (s.icmp_module) FreeLibrary(s.icmp_module);
    s.icmp_module = nullptr;
    if (s.semaphore) CloseHandle(s.semaphore);
    s.semaphore = nullptr;
}

void raw_ping_tick() {
    PingState& s = state();
    // KillTimer does not remove a WM_TIMER already in the queue, so a tick can still come after
    // the ping has ended.
    if (!s.awaiting_reply || s.raw == INVALID_SOCKET) return;
    // Every datagram waiting is looked at: on a raw socket our own requests to a local
    // address and other ICMP traffic arrive too, and only an echo reply counts.
    for (;;) {
        // Room for exactly one reply: 20 bytes of IP header without options, 8 of ICMP header and
        // the 6 of "Hello?" make 34. Anything longer fails with WSAEMSGSIZE.
        std::array<uint8_t, 34> datagram{};
        const int got = recvfrom(s.raw, reinterpret_cast<char*>(datagram.data()),
                                 int(datagram.size()), 0, nullptr, nullptr);
        if (got == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEMSGSIZE) continue; // longer than an echo reply: not ours
            // Nothing more is waiting, so this tick goes on to send the next request or give up.
            if (error == WSAEWOULDBLOCK) break;
            // Finished before the message box opens, because the box dispatches messages too and a
            // live timer would bring further ticks in here.
            finish_raw(failure_result(error));
            warn("Unable to complete recvfrom socket command:", error);
            return;
        }
        if (is_echo_reply(std::span(datagram.data(), size_t(got)))) return finish_raw(Responded);
    }
    // Reached only after the last request has had its own 1.5 seconds: the eighth goes out on the
    // seventh tick, at 10.5 seconds, and the eighth tick gives up at about 12.
    if (s.sent >= max_requests) return finish_raw(NoResponse);
    if (const int failed = send_request(); failed != Running) finish_raw(failed);
}

int ping_address(uint32_t address) {
    PingState& s = state();
    if (s.method == Method::Raw) return ping_raw(address);
    if (s.method == Method::Library) return ping_with_library(address);
    return Failed;
}

// Only marks the work as cancelled; the waiting loops notice and clean up. A library ping gets its
// cancelled result here while the worker runs on until its call returns.
void cancel_running() {
    PingState& s = state();
    if (s.lookup && !s.lookup_done) s.resolve_cancelled = true;
    if (s.method == Method::Raw && s.raw != INVALID_SOCKET) {
        finish_raw(CancelledPing);
    } else if (s.result == Running) {
        s.result = CancelledPing;
    }
    if (WSAIsBlocking()) WSACancelBlockingCall();
}

bool look_up(const std::string& host, bool reverse, uint32_t address) {
    PingState& s = state();
    s.lookup_done = false;
    s.lookup_ok = false;
    s.resolve_cancelled = false;
    SetDlgItemTextA(s.window, 304, text(522));
    s.lookup = reverse ? WSAAsyncGetHostByAddr(s.window, WM_ADDRESS_LOOKUP,
                                               reinterpret_cast<const char*>(&address), 4, AF_INET,
                                               s.host_entry, sizeof s.host_entry)
                       : WSAAsyncGetHostByName(s.window, WM_NAME_LOOKUP, host.c_str(), s.host_entry,
                                               sizeof s.host_entry);
    // No request was started. resolve_cancelled is still false, so look_up_entry shows the host as
    // unknown.
    if (!s.lookup) return false;
    // Messages are pumped before the flags are tested, so an answer already queued ends the wait
    // without a sleep. The first dots appear after five sleeps, so a quick look-up shows none.
    for (int round = 1;; ++round) {
        pump_waiting_messages();
        if (s.lookup_done || s.resolve_cancelled) break;
        Sleep(10);
        if (round % 5 == 0) set_progress_line(round / 5);
    }
    remove_progress_line();
    // The request would otherwise go on to write into host_entry, which the next look-up uses
    // again.
    if (!s.lookup_done) WSACancelAsyncRequest(s.lookup);
    // Once this is null, MainDialogProc ignores a completion message that arrives late.
    s.lookup = nullptr;
    return s.lookup_done && s.lookup_ok && !s.resolve_cancelled;
}

} // namespace ping
