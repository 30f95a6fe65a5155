// The caller machine: locating the callee's host, LOOK_UP and ANNOUNCE transactions with its
// daemon, ringing until the callee connects, the connect of an answered invitation, and the
// exchange of edit characters; the call dialog and the blocking hook that pump messages while
// it runs.
#include "convrs32_ids.h"
#include "offered_address.h"
#include "soft_timers.h"
#include "talk_program.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <array>
#include <cstring>

// Places or answers a call as a state machine in run_call, from finding the host to exchanging the
// edit characters. Datagrams through transact deal with the daemon, while the conversation's
// stream socket either connects to the peer or listens until the callee connects. Waits run pump,
// which keeps the call dialog alive, notices Cancel and lets the soft timer advance the counters
// that limit the waits for the daemon and the callee. The control socket must be open and the soft
// timers running before a call starts.
extern "C" BOOL CALLBACK OpenCB();
extern "C" INT_PTR CALLBACK OpenCancelDP(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

namespace talk {

namespace {

constexpr uint16_t remote_daemon_port = 517;
constexpr int accept_limit = 15; // 2-second steps: 30 seconds
constexpr int answer_limit = 3;

// Winsock's codes start at 10000, so WSAEWOULDBLOCK, 10035, becomes -35. Call it straight after
// the failure, before another Winsock call replaces the code.
int socket_error() {
    return -(WSAGetLastError() - 10000);
}

void set_caption(const char* text) {
    if (program().call_dialog) SetWindowTextA(program().call_dialog, text);
}

void set_blocking(SOCKET s, bool blocking) {
    u_long nonblocking = blocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &nonblocking);
}

// Port and address are already in network order and are copied without swapping.
sockaddr_in to_sockaddr(const WireAddress& address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = address.port;
    in.sin_addr.s_addr = address.address;
    return in;
}

// Removes and dispatches every waiting message; -86 once Cancel was pressed (outside the host
// look-up, where Cancel interrupts the blocking call instead).
int pump() {
    Program& p = program();
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (msg.message == WM_QUIT) {
            // The quit is posted again for the main loop, and the loop must stop here or it would
            // fetch the same quit for ever.
            PostQuitMessage(int(msg.wParam));
            p.cancelled = true;
            break;
        }
        // Gives the call dialog its keyboard handling; a message it has used must not be
        // dispatched a second time.
        if (p.call_dialog && IsDialogMessageA(p.call_dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Polling loops wait here briefly instead of spinning on an empty queue.
    if (!any) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    if (!p.cancelled) return 0;
    if (p.resolving) {
        WSACancelBlockingCall();
        return 0;
    }
    return interrupted;
}

void end_call_dialog() {
    Program& p = program();
    // The main window is enabled before the dialog goes; while it was disabled, Windows would
    // activate some other window instead.
    EnableWindow(p.window, TRUE);
    if (p.call_dialog) DestroyWindow(p.call_dialog);
    p.call_dialog = nullptr;
}

ControlMessage outgoing(MessageType type, uint32_t id, const WireAddress& listening) {
    Program& p = program();
    ControlMessage m;
    m.type = uint8_t(type);
    m.l_name = shared_state().local_user.substr(0, user_name_limit);
    m.r_name = p.remote_user.substr(0, user_name_limit);
    m.id_num = id;
    m.pid = p.call_id;
    m.addr = listening;
    // Only the port is final here: transact puts in the address that suits the daemon it sends to.
    m.ctl_addr = p.control_address;
    return m;
}

enum class Reply { Answered, None };

// Silence is not an error: `error` stays 0 and `reply` None. `response` means something only when
// the reply is Answered.
struct Transaction {
    int error = 0; // negative code; 0 when the exchange ran
    Reply reply = Reply::None;
    ControlResponse response;
};

Transaction failed(int error) {
    Transaction t;
    t.error = error;
    return t;
}

// One control transaction with the daemon; LOOK_UP may move on through the host's addresses.
Transaction transact(const ControlMessage& message, int tries, bool further_addresses) {
    Program& p = program();
    Transaction result;
    // One round for each daemon address. The index moves only forward and stays on the address
    // that answered, so the later ANNOUNCE and DELETE go to the same host.
    for (;;) {
        sockaddr_in daemon{};
        daemon.sin_family = AF_INET;
        daemon.sin_port = htons(remote_daemon_port);
        daemon.sin_addr.s_addr = p.daemon_addresses.at(p.daemon_index);
        // The daemon answers to the source address, but its host reads ctl_addr to name the
        // caller: it names this PC as that host sees it.
        ControlMessage toward = message;
        toward.ctl_addr.address = local_address_toward(daemon.sin_addr.s_addr, p.own_address);
        const auto bytes = encode(toward);
        for (int attempt = 0; attempt < tries; ++attempt) {
            while (sendto(p.control, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()),
                          0, reinterpret_cast<const sockaddr*>(&daemon),
                          sizeof daemon) == SOCKET_ERROR) {
                const int error = socket_error();
                // A full send buffer is waited out by handling messages and sending again; another
                // error ends the transaction.
                if (error != would_block) return failed(error);
                if (int hook = pump()) return failed(hook);
            }
            // The counter moves in 2-second steps that may begin at any moment, so a limit of 3
            // gives each attempt between 4 and 6 seconds, and two attempts 8 to 12.
            p.answer_counter = 0;
            while (p.answer_counter < answer_limit) {
                std::array<uint8_t, ctl_response_size> answer{};
                const int got =
                    recv(p.control, reinterpret_cast<char*>(answer.data()), int(answer.size()), 0);
                if (got == SOCKET_ERROR) {
                    const int error = socket_error();
                    // A longer datagram is not an answer; read on.
                    if (error != would_block && error != -(WSAEMSGSIZE - 10000))
                        return failed(error);
                    if (int hook = pump()) return failed(hook);
                    continue;
                }
                auto response = decode_response(std::span(answer.data(), size_t(got)));
                // An answer that cannot be decoded or belongs to another request type, such as a
                // late one, is dropped without giving the wait more time.
                if (!response || response->type != message.type) continue;
                result.reply = Reply::Answered;
                result.response = *response;
                return result;
            }
        }
        // After silence on all attempts only a look-up goes on to the next address; otherwise, or
        // at the last address, the result is no reply.
        if (!further_addresses || p.daemon_index + 1 >= p.daemon_addresses.size()) return result;
        ++p.daemon_index;
    }
}

// Resolves the remote host into the daemon addresses; false when it failed.
bool locate_host() {
    Program& p = program();
    p.daemon_addresses.clear();
    p.daemon_index = 0;
    // The name is handed over as a movable memory block, with room for its closing zero. The block
    // is freed after the look-up, whatever the outcome.
    HGLOBAL name = GlobalAlloc(GMEM_MOVEABLE, p.remote_host.size() + 1);
    if (!name) return false;
    std::memcpy(GlobalLock(name), p.remote_host.c_str(), p.remote_host.size() + 1);
    GlobalUnlock(name);
    DWORD dotted = 0;
    // While this is set, pump answers Cancel by breaking off the blocking look-up instead of
    // reporting an interruption itself.
    p.resolving = true;
    WSock_hostent* entry = wrhostent(name, reinterpret_cast<FARPROC>(&OpenCB), &dotted);
    p.resolving = false;
    // Three outcomes: null means that the address came back in `dotted`, -1 that the look-up
    // failed, and otherwise the entry lists the host's addresses. A failure leaves the list empty,
    // which is what makes this function return false.
    if (!entry) {
        p.daemon_addresses.push_back(dotted);
    } else if (entry != reinterpret_cast<WSock_hostent*>(-1) && entry->h_length == 4) {
        for (char** at = entry->h_addr_list; at && *at; ++at) {
            uint32_t address = 0;
            std::memcpy(&address, *at, 4);
            // The order is kept, because the look-up tries the addresses in turn from the first.
            p.daemon_addresses.push_back(address);
        }
    }
    GlobalFree(name);
    return !p.daemon_addresses.empty();
}

// Both directions of the edit characters, each complete.
int exchange_edit_characters(SOCKET s) {
    Program& p = program();
    const char own[3] = {own_erase, 0, 0};
    char peer[3] = {};
    size_t sent = 0, received = 0;
    // Both directions advance in one loop, so neither side has to finish sending before the other
    // is read. Partial transfers resume: after 1 byte sent, the next call offers the remaining 2.
    while (sent < 3 || received < 3) {
        bool waiting = true;
        if (sent < 3) {
            const int n = send(s, own + sent, int(3 - sent), 0);
            if (n > 0) {
                sent += size_t(n);
                waiting = false;
            } else if (socket_error() != would_block) {
                return call_failed;
            }
        }
        if (received < 3) {
            const int n = recv(s, peer + received, int(3 - received), 0);
            if (n > 0) {
                received += size_t(n);
                waiting = false;
            } else if (n == 0 || socket_error() != would_block) {
                return call_failed;
            }
        }
        // Messages are handled only when neither direction moved, so data that is ready is not
        // held up.
        if (waiting && pump()) return call_failed;
    }
    // The peer's characters are stored only once all three have arrived.
    std::memcpy(p.peer_edit, peer, 3);
    return call_connected;
}

int connect_to(const WireAddress& target) {
    SharedTalkState& shared = shared_state();
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return call_failed;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        closesocket(s);
        return call_failed;
    }
    // Stored before connecting, so the failure path below must set it back to INVALID_SOCKET or a
    // closed socket would be left there.
    shared.conversation = s;
    set_blocking(s, true);
    // The connect blocks, but Winsock calls this hook while it waits, which keeps the dialog
    // working and lets Cancel interrupt it.
    WSASetBlockingHook(reinterpret_cast<FARPROC>(&OpenCB));
    const sockaddr_in to = to_sockaddr(target);
    const int connected = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // Read before the hook is removed, as that call could replace the error code.
    const int error = connected == SOCKET_ERROR ? socket_error() : 0;
    WSAUnhookBlockingHook();
    if (connected == SOCKET_ERROR) {
        closesocket(s);
        shared.conversation = INVALID_SOCKET;
        // Cancel shows as WSAEINTR or as the flag alone; either way the caller gets an
        // interruption and not a network error.
        return error == -(WSAEINTR - 10000) || program().cancelled ? interrupted : error;
    }
    // From here on the socket is polled, so it must no longer block.
    set_blocking(s, false);
    return call_connected;
}

// A listening socket whose name the announcement carries.
bool listen_for_callee(WireAddress& listening) {
    SharedTalkState& shared = shared_state();
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    int length = sizeof local;
    // Binding to port 0 lets the system choose one, so getsockname has to come after bind to learn
    // which port to announce.
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == SOCKET_ERROR ||
        listen(s, 1) == SOCKET_ERROR) {
        closesocket(s);
        return false;
    }
    // Without this the accept in wait_for_callee would block and the dialog would stop responding.
    set_blocking(s, false);
    shared.conversation = s;
    // The callee connects from the daemon's host, so the address is this PC's toward it.
    Program& p = program();
    listening = {local.sin_port,
                 local_address_toward(p.daemon_addresses.at(p.daemon_index), p.own_address)};
    return true;
}

// Again means only that the time ran out: the socket still listens and the callee may be rung once
// more.
enum class Waited { Accepted, Again, Cancelled, Failed };

Waited wait_for_callee() {
    Program& p = program();
    SharedTalkState& shared = shared_state();
    p.accept_counter = 0;
    // Fifteen 2-second steps, the first of which may be cut short: between 28 and 30 seconds.
    while (p.accept_counter < accept_limit) {
        SOCKET accepted = accept(shared.conversation, nullptr, nullptr);
        if (accepted != INVALID_SOCKET) {
            // One callee is enough, so the listening socket is closed and the accepted one takes
            // its place as the conversation.
            closesocket(shared.conversation);
            set_blocking(accepted, false);
            shared.conversation = accepted;
            return Waited::Accepted;
        }
        if (socket_error() != would_block) return Waited::Failed;
        if (pump()) return Waited::Cancelled;
    }
    return Waited::Again;
}

void send_delete(const WireAddress& listening) {
    // One attempt, with the result ignored. After Cancel the flag is still set, so the first pump
    // ends the wait for a reply; the request has normally gone out by then.
    transact(outgoing(MessageType::Delete, program().remote_id, listening), 1, false);
}

// Turns the daemon's answer to an ANNOUNCE into the next state of run_call. On success the id is
// kept, because both ringing again and withdrawing the invitation need it.
void ring_outcome(const Transaction& t, int& next) {
    if (t.error == interrupted) {
        next = 18;
    } else if (t.error || t.reply == Reply::None) {
        next = 16;
    } else {
        switch (t.response.answer) {
        case Answer::Success:
            program().remote_id = t.response.id_num;
            next = 9;
            break;
        case Answer::NotHere:
            next = 13;
            break;
        case Answer::PermissionDenied:
            next = 15;
            break;
        default:
            next = 16;
            break;
        }
    }
}

int fail_with(const char* text) {
    close_conversation();
    // The dialog goes first, which enables the main window again before the error is shown.
    end_call_dialog();
    show_error(text);
    return call_failed;
}

} // namespace

int open_control_socket() {
    Program& p = program();
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return socket_error();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    int length = sizeof local;
    u_long nonblocking = 1;
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        ioctlsocket(s, FIONBIO, &nonblocking) == SOCKET_ERROR ||
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == SOCKET_ERROR) {
        // Read before closesocket, which could replace the code.
        const int error = socket_error();
        closesocket(s);
        return error;
    }
    p.control = s;
    // The socket is bound to no particular address, so getsockname usually gives 0 there and the
    // PC's own address is used with the port it reports.
    p.control_address = {local.sin_port,
                         local.sin_addr.s_addr ? uint32_t(local.sin_addr.s_addr) : p.own_address};
    return 0;
}

// Resetting the handle makes a second call harmless; close_conversation works the same way.
void close_control_socket() {
    Program& p = program();
    if (p.control != INVALID_SOCKET) closesocket(p.control);
    p.control = INVALID_SOCKET;
}

void close_conversation() {
    SharedTalkState& shared = shared_state();
    if (shared.conversation != INVALID_SOCKET) closesocket(shared.conversation);
    shared.conversation = INVALID_SOCKET;
}

int run_call(bool answering, const WireAddress* target_given) {
    Program& p = program();
    // With its owner disabled the modeless dialog behaves as a modal one, while this function does
    // the message handling. Each way out must enable the window again.
    EnableWindow(p.window, FALSE);
    p.cancelled = false;
    p.call_dialog = CreateDialogParamA(p.resources, "DLG_OPENCANCEL", p.window, OpenCancelDP, 0);
    // A separate resource module that lacks the dialog is made up for by the program's own copy.
    if (!p.call_dialog && p.resources != p.instance)
        p.call_dialog = CreateDialogParamA(p.instance, "DLG_OPENCANCEL", p.window, OpenCancelDP, 0);
    if (!p.call_dialog) {
        EnableWindow(p.window, TRUE);
        return call_failed;
    }
    SetDlgItemTextA(p.call_dialog, IDC_CALL_USER, p.remote_user.c_str());
    SetDlgItemTextA(p.call_dialog, IDC_CALL_HOST, p.remote_host.c_str());
    CenterPopupKVT(p.call_dialog, p.window, FALSE);
    ShowWindow(p.call_dialog, SW_SHOW);
    SetFocus(p.call_dialog);

    WireAddress target{};
    WireAddress listening{};
    // An answered invitation runs 1, 2, 6, 10. A placed call runs 1, 3, 4, then 5, 6, 10 if the
    // callee had already invited this user, else 7, 9, 10, with 8 and 9 repeating until someone
    // connects. States 11 to 16 report a failure and 18 ends a cancelled call.
    int state = 1;
    for (;;) {
        switch (state) {
        case 1:
            forget_pending();
            p.call_id = GetTickCount();
            state = answering ? 2 : 3;
            break;
        case 2:
            if (target_given) target = *target_given;
            set_caption("Connecting to Your Party");
            state = 6;
            break;
        case 3:
            set_caption("Locating Callee's Remote Host");
            if (locate_host())
                state = 4;
            else
                state = p.cancelled ? 18 : 11;
            break;
        case 4: {
            set_caption("Checking for Remote Invitation");
            const Transaction t = transact(outgoing(MessageType::LookUp, 0, {}), 2, true);
            if (t.error == interrupted)
                state = 18;
            else if (t.error)
                state = 16;
            else if (t.reply == Reply::None)
                state = 12;
            else if (t.response.answer == Answer::Success) {
                // The callee is already waiting at this address, so connecting there replaces
                // ringing.
                target = t.response.addr;
                state = 5;
            } else {
                state = 7;
            }
            break;
        }
        case 5:
            set_caption("Connecting to Your Party");
            state = 6;
            break;
        case 6: {
            const int connected = connect_to(target);
            state = connected == call_connected ? 10 : connected == interrupted ? 18 : 16;
            break;
        }
        case 7:
        case 8: {
            // Only the first ring opens the listening socket. Ringing again keeps it, so the
            // address announced before stays good.
            if (state == 7) {
                set_caption("Ringing your Party");
                if (!listen_for_callee(listening)) {
                    state = 16;
                    break;
                }
            } else {
                set_caption("Ringing Your Party Again");
            }
            // The first announcement carries an id of all ones; a repeat carries the daemon's last
            // id plus one, so 5 is followed by 6, which makes the daemon ring again.
            const uint32_t id = state == 7 ? 0xFFFFFFFFu : p.remote_id + 1;
            ring_outcome(transact(outgoing(MessageType::Announce, id, listening), 2, false), state);
            break;
        }
        case 9:
            switch (wait_for_callee()) {
            case Waited::Accepted:
                state = 10;
                break;
            case Waited::Again:
                state = 8;
                break;
            case Waited::Cancelled:
                // The invitation is withdrawn while its listening address is still known, so that
                // the callee is not led to a socket about to close.
                send_delete(listening);
                state = 18;
                break;
            case Waited::Failed:
                send_delete(listening);
                state = 16;
                break;
            }
            break;
        case 10:
            if (exchange_edit_characters(shared_state().conversation) != call_connected) {
                state = 16;
                break;
            }
            // The conversation socket stays open here; the other ways out of this loop close it.
            end_call_dialog();
            return call_connected;
        case 11:
            return fail_with("Could not locate the remote host.");
        case 12:
            return fail_with("The remote talk daemon is not responding.");
        case 13:
            return fail_with("Your party is not logged on.");
        case 15:
            return fail_with("Your party is not accepting talk invitations.");
        case 16:
            return fail_with("Could not exchange setup information.");
        default: // 18: cancelled
            close_conversation();
            end_call_dialog();
            return call_cancelled;
        }
    }
}

} // namespace talk

extern "C" BOOL CALLBACK OpenCB() {
    // pump empties the queue itself, so the hook returns FALSE to let Winsock go on waiting for
    // its own call to finish.
    talk::pump();
    return FALSE;
}

extern "C" INT_PTR CALLBACK OpenCancelDP(HWND, UINT msg, WPARAM wparam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            // Both steps are needed: the flag ends the polling loops at their next pump, and the
            // call breaks off a blocking connect or look-up.
            talk::program().cancelled = true;
            WSACancelBlockingCall();
        }
        return TRUE;
    case WM_CLOSE:
        talk::program().cancelled = true;
        WSACancelBlockingCall();
        return TRUE;
    default:
        return FALSE;
    }
}
