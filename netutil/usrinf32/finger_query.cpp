// A finger query: the asynchronous host look-up, then for each address a connect to port 79,
// the query line sent and the answer read to the end, with one message dispatched between
// socket attempts so that the window and Cancel stay alive.
#include "finger_client.h"
#include "line_ends.h"
#include "message_step.h"
#include "usrinf32_ids.h"

#include <cstring>
#include <vector>

// Last: their Winsock names are macros.
#include "pumped_socket.h"

namespace finger {

namespace {

constexpr const char* cancel_text = "\r\nUser Cancelled finger request\r\n";

void dispatch_one_message() {
    netutil::dispatch_one_message(client().cancelled, translate_client_message);
}

// Waits up to 50 ms for the socket, then lets one message through: the socket loops below
// poll this way instead of spinning.
void wait_step(SOCKET s, bool for_writing) {
    netutil::wait_slice(s, for_writing);
    dispatch_one_message();
}

bool set_blocking(SOCKET s, bool blocking) {
    u_long nonblocking = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &nonblocking) != SOCKET_ERROR;
}

using netutil::Connect;

Connect connect_to(SOCKET s, in_addr address) {
    if (!set_blocking(s, false)) {
        append_answer("\r\nUnable to make socket non-blocking\r\n\r\n");
        return Connect::Failed;
    }
    return netutil::connect_pumped(s, address, finger_port, client().cancelled,
                                   dispatch_one_message);
}

// Sends the query line; false when it could not be sent or Cancel ended it.
bool send_query(SOCKET s) {
    const std::string line = " " + client().user + "\r\n";
    const netutil::Sent sent =
        netutil::send_pumped(s, line, client().cancelled, dispatch_one_message);
    if (sent == netutil::Sent::Cancelled) append_answer(cancel_text);
    return sent == netutil::Sent::All;
}

void receive_answer(SOCKET s) {
    LineEndConverter line_ends;
    char block[256];
    for (;;) {
        if (client().cancelled) {
            append_answer(cancel_text);
            return;
        }
        const int got = recv(s, block, sizeof block, 0);
        if (got == 0) return;
        if (got == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) return;
            wait_step(s, false);
            continue;
        }
        append_answer(line_ends.convert(std::string_view(block, size_t(got))));
        dispatch_one_message();
    }
}

// Runs the query against each address of the host entry in turn, until one connects.
void run_query(const WSock_hostent& entry) {
    ClientState& state = client();
    SendMessageA(state.answer, EM_SETSEL, WPARAM(-1), LPARAM(-1));
    state.cancelled = false;
    for (char** at = entry.h_addr_list; at && *at; ++at) {
        in_addr address{};
        std::memcpy(&address, *at, sizeof address);
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) {
            append_answer("Unable to create socket\r\n");
            return;
        }
        const Connect result = connect_to(s, address);
        if (result == Connect::Cancelled) {
            closesocket(s);
            append_answer(cancel_text);
            return;
        }
        if (result == Connect::Failed) {
            closesocket(s);
            continue;
        }
        if (!set_blocking(s, false)) append_answer("Unable to make socket non-blocking\r\n");
        append_answer("\r\n");
        if (send_query(s)) receive_answer(s);
        set_blocking(s, true);
        closesocket(s);
        return;
    }
    append_answer("Unable to connect to host: " + state.host + "\r\n");
}

bool dotted_address(const std::string& host) {
    return !host.empty() && inet_addr(host.c_str()) != INADDR_NONE;
}

void enable_form(bool idle) {
    ClientState& state = client();
    EnableWindow(GetDlgItem(state.form, IDC_HOST), idle);
    EnableWindow(GetDlgItem(state.form, IDC_USER), idle);
    const bool has_host = GetWindowTextLengthA(GetDlgItem(state.form, IDC_HOST)) > 0;
    EnableWindow(GetDlgItem(state.form, IDOK), idle && has_host);
    EnableWindow(GetDlgItem(state.form, IDCANCEL), !idle);
}

std::string field_text(int id) {
    char text[256] = "";
    GetDlgItemTextA(client().form, id, text, sizeof text);
    return text;
}

} // namespace

void append_answer(const std::string& text) {
    HWND answer = client().answer;
    const int end = GetWindowTextLengthA(answer);
    SendMessageA(answer, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageA(answer, EM_REPLACESEL, 0, LPARAM(text.c_str()));
}

// The caret goes to the start of the answer's last line: following a long last line while it
// was appended scrolled the view sideways, hiding where every line begins.
void show_lines_from_their_start() {
    HWND answer = client().answer;
    const LRESULT line_start = SendMessageA(answer, EM_LINEINDEX, WPARAM(-1), 0);
    if (line_start < 0) return;
    SendMessageA(answer, EM_SETSEL, WPARAM(line_start), LPARAM(line_start));
    SendMessageA(answer, EM_SCROLLCARET, 0, 0);
}

void return_to_idle() {
    ClientState& state = client();
    show_lines_from_their_start();
    state.busy = false;
    state.lookup = nullptr;
    enable_form(true);
    SetFocus(GetDlgItem(state.form, IDC_HOST));
}

void start_finger() {
    ClientState& state = client();
    if (state.busy) return;
    const std::string host = field_text(IDC_HOST);
    if (host.empty()) return;
    state.user = field_text(IDC_USER);
    state.host = host;
    state.busy = true;
    state.cancelled = false;
    enable_form(false);
    SetFocus(GetDlgItem(state.form, IDCANCEL));
    if (dotted_address(host)) {
        const u_long address = inet_addr(host.c_str());
        state.lookup = WSAAsyncGetHostByAddr(state.window, WM_LOOKUP_DONE,
                                             reinterpret_cast<const char*>(&address), 4, AF_INET,
                                             state.host_entry, sizeof state.host_entry);
    } else {
        state.lookup = WSAAsyncGetHostByName(state.window, WM_LOOKUP_DONE, host.c_str(),
                                             state.host_entry, sizeof state.host_entry);
    }
    if (!state.lookup) {
        append_answer(state.cancelled ? std::string(cancel_text)
                                      : "unknown host: " + state.host + "\r\n");
        append_answer("\r\n");
        return_to_idle();
    }
}

void lookup_done(WPARAM request, LPARAM result) {
    ClientState& state = client();
    if (!state.lookup || HANDLE(request) != state.lookup) return;
    state.lookup = nullptr;
    if (WSAGETASYNCERROR(result) == 0) {
        run_query(*reinterpret_cast<const WSock_hostent*>(state.host_entry));
    } else if (dotted_address(state.host)) {
        // An address with no name behind it is still the address the user gave: it is
        // queried, so that a refusal shows as a failed connection, not an unknown host.
        u_long address = inet_addr(state.host.c_str());
        char* addresses[] = {reinterpret_cast<char*>(&address), nullptr};
        WSock_hostent entry{state.host.data(), nullptr, AF_INET, 4, addresses};
        run_query(entry);
    } else {
        append_answer("unknown host: " + state.host + "\r\n");
    }
    return_to_idle();
}

void cancel_finger() {
    ClientState& state = client();
    if (!state.busy) return;
    if (state.lookup) {
        WSACancelAsyncRequest(state.lookup);
        state.lookup = nullptr;
        append_answer(cancel_text);
        return_to_idle();
        return;
    }
    state.cancelled = true;
}

} // namespace finger
