// The LPR connection layer (see lpr_link.h). No lock anywhere: each library assumes one
// operation at a time, and its waits dispatch the calling thread's window messages.
#include "lpr_link.h"

#include "lpr_ids.h"

#include "kvtut32.h"

#include <algorithm>
#include <cstring>
#include <list>

namespace kvt::lpr {
namespace {

// Carries LPD connections for two libraries whose behaviour differs by the form given to
// init_link_layer, which has to run first. ConnecttoHost readies the socket library, resolves the
// host through a small cache, binds a reserved local port and connects; the read and write calls
// then work on the non-blocking socket it returns. Waits keep dispatching window messages, which
// is how the dialog's Cancel button reaches the shared flag that ends them. State lives in this
// one structure, so a nested operation would share the dialog, cancel flag and reply text.
struct LayerState {
    HINSTANCE instance = nullptr;
    LinkForm form = LinkForm::print_provider;
    char section[64] = "KVTNetwork";
    HWND dialog = nullptr;
    // Ends the connect, read and write loops when set. It stays set until
    // SetupPrintCancelDialogBox, clear_cancel or KVTReMapError clears it.
    bool cancel = false;
    bool show_cancel_dialog = true;
    bool ctl3d = false;
    std::string local_host;
    bool host_known = false;
    bool started = false;
    // Set by InitEnviroment and consumed by EndSocketUse, so WSACleanup runs once however often
    // EndSocketUse is called afterwards.
    bool cleanup_owed = false;
    int users = 0;
    char text[256] = {};
    int text_length = 0;
    int last_error = 0;
    std::list<LinkNode> cache; // front: most recently used
};

LayerState& layer() {
    // Allocated once and never freed, so no destructor runs at unload and late callers still find
    // the state intact.
    static auto& s = *new LayerState;
    return s;
}

constexpr size_t cache_size = 4;
constexpr int last_reserved_port = 1023;
constexpr int provider_last_port = 731;
constexpr int restart_limit = 5;
// Counts passes, not milliseconds: at up to 5 ms a pass, a silent host is given up after roughly
// 50 seconds, sooner if window messages keep cutting the waits short.
constexpr int network_read_patience = 10000;

bool network_form() {
    return layer().form == LinkForm::network_provider;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Evicting the oldest entry invalidates a pointer to it that GetIPAddress returned earlier.
// Duplicates are not looked for here; the caller adds a name only after missing it in the cache.
void remember_node(LinkNode node) {
    auto& cache = layer().cache;
    if (cache.size() >= cache_size) cache.pop_back();
    cache.push_front(std::move(node));
}

// Binds to the port; the print provider's form sets address reuse first as well, so that
// a port whose last connection is still in TIME_WAIT can serve again.
int bind_reserved(SOCKET s, int port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(u_short(port));
    local.sin_addr.s_addr = INADDR_ANY;
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) return 0;
    int error = WSAGetLastError();
    if (error == WSAEACCES) DisplayString(nullptr, IDS_RESERVED_PORT_DENIED);
    return error;
}

bool set_reuse(SOCKET s) {
    int on = 1;
    return setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                      sizeof(on)) == 0;
}

// One pass of a waiting loop: a pending window message is dispatched; with none, the socket
// is given a few milliseconds to become ready, so that a wait keeps the windows alive without
// spinning a processor (a message that arrives meanwhile waits at most that long).
constexpr long idle_wait_us = 5000;

void wait_pass(SOCKET s, bool for_write) {
    if (CheckMessages2()) return;
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(s, &ready);
    timeval limit{0, idle_wait_us};
    // The result is ignored on purpose: the caller simply retries its recv or send, which reports
    // readiness or failure itself.
    select(0, for_write ? nullptr : &ready, for_write ? &ready : nullptr, nullptr, &limit);
}

} // namespace

void init_link_layer(HINSTANCE instance, LinkForm form) {
    auto& s = layer();
    s.instance = instance;
    s.form = form;
    char section[64] = {};
    // Loaded into a local buffer first, so a library without this string keeps the default section
    // name.
    if (LoadStringA(instance, IDS_SECTION, section, sizeof(section)) > 0)
        lstrcpynA(s.section, section, sizeof(s.section));
}

HINSTANCE link_instance() {
    return layer().instance;
}
const char* lpr_caption() {
    return "LPR Driver";
}
const char* lpr_section() {
    return layer().section;
}
void set_show_cancel_dialog(bool show) {
    layer().show_cancel_dialog = show;
}
bool ctl3d_loaded() {
    return layer().ctl3d;
}
void set_ctl3d_loaded(bool loaded) {
    layer().ctl3d = loaded;
}

// The buffer must hold 256 characters. A missing string yields null and leaves the buffer empty;
// DisplayError ignores null, so such a message is not shown at all.
const char* GetString(char* buffer, UINT id) {
    buffer[0] = 0;
    if (LoadStringA(layer().instance, id, buffer, 256) <= 0) return nullptr;
    return buffer;
}

void DisplayError(HWND window, const char* text) {
    if (!text) return;
    MessageBoxA(window ? window : GetFocus(), text, lpr_caption(), MB_SETFOREGROUND);
}

void DisplayString(HWND window, UINT id) {
    char text[256];
    DisplayError(window, GetString(text, id));
}

bool IsSockLibAvailable() {
    auto& s = layer();
    s.started = WinSockStartup() != 0;
    if (s.started) ++s.users;
    return s.started;
}

void EndSocketUse() {
    auto& s = layer();
    if (!s.started) return;
    if (s.cleanup_owed) {
        WSACleanup();
        s.cleanup_owed = false;
    }
    s.started = false;
    --s.users;
}

bool InitEnviroment() {
    auto& s = layer();
    // The print provider's form starts the socket library here for each connection. The network
    // provider's form expects its caller to have done so through IsSockLibAvailable, and to end
    // the use as well.
    if (!network_form() && !IsSockLibAvailable()) {
        s.host_known = false;
        return false;
    }
    s.cleanup_owed = true;
    if (s.host_known) return true;
    char name[256] = {};
    if (gethostname(name, sizeof(name)) == 0 && name[0]) {
        s.local_host = name;
        s.host_known = true;
        return true;
    }
    char text[256];
    if (GetString(text, lpr_no_local_host))
        MessageBoxA(GetFocus(), text, lpr_caption(), network_form() ? MB_SETFOREGROUND : MB_OK);
    return false;
}

const std::string& local_host_name() {
    return layer().local_host;
}

// Returns a pointer into the cache, good only until the entry is evicted or DeleteAllNodes runs.
// Names are compared exactly as spelled, and entries do not expire. The code is written only on
// failure.
const LinkNode* GetIPAddress(const char* host, int* code) {
    SetCurrentOperation(IDS_RESOLVING);
    auto& cache = layer().cache;
    auto hit = std::find_if(cache.begin(), cache.end(),
                            [&](const LinkNode& node) { return node.name == host; });
    if (hit != cache.end()) {
        // Splicing moves the entry to the front without copying it, so existing pointers to it
        // remain valid.
        cache.splice(cache.begin(), cache, hit);
        return &cache.front();
    }
    hostent* found = nullptr;
    // A leading digit only suggests an address. A name such as "4lab" fails inet_addr and goes on
    // to the ordinary name lookup.
    if (is_digit(host[0])) {
        u_long address = inet_addr(host);
        if (address != INADDR_NONE)
            found = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    }
    if (!found) found = gethostbyname(host);
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4) {
        // A dotted address the resolver knows no name for is still that address.
        u_long address = is_digit(host[0]) ? inet_addr(host) : INADDR_NONE;
        if (address == INADDR_NONE) {
            *code = lpr_unresolved;
            return nullptr;
        }
        remember_node(LinkNode{host, {uint32_t(address)}});
        return &cache.front();
    }
    LinkNode node{host, {}};
    // The addresses are copied out because the resolver owns this storage and may overwrite it at
    // the next lookup. They stay in network byte order, ready for sin_addr.
    for (char** entry = found->h_addr_list; entry && *entry; ++entry) {
        uint32_t address;
        memcpy(&address, *entry, 4);
        node.addresses.push_back(address);
    }
    if (node.addresses.empty()) {
        *code = lpr_unresolved;
        return nullptr;
    }
    remember_node(std::move(node));
    return &cache.front();
}

void DeleteAllNodes() {
    layer().cache.clear();
}

// Returns a socket bound to a reserved port and moves local_port past the port taken, so the next
// call goes on from there. With 721 in use and 722 free, the socket gets 722 and local_port
// becomes 723.
SOCKET GetSocket(int& local_port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    if (network_form()) {
        if (!set_reuse(s)) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        // Ports 721 to 731 in turn, from the one after the last that was taken in this
        // connection attempt.
        for (int port = std::max(local_port, first_reserved_port); port <= provider_last_port;
             ++port) {
            int error = bind_reserved(s, port);
            if (error == 0) {
                local_port = port + 1;
                return s;
            }
            if (error != WSAEADDRINUSE || port == provider_last_port) break;
        }
        closesocket(s);
        return INVALID_SOCKET;
    }
    if (!set_reuse(s)) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    while (local_port <= last_reserved_port) {
        int port = local_port++;
        int error = bind_reserved(s, port);
        if (error == 0) break;
        // Only a port in use is worth passing over; another error would meet the next port too.
        // Running out at 1023 is also a failure.
        if (error != WSAEADDRINUSE || port == last_reserved_port) {
            closesocket(s);
            return INVALID_SOCKET;
        }
    }
    return s;
}

// Closes the socket itself on failure, so the caller must not close it again.
bool SetNonBlockingSocket(SOCKET s) {
    u_long on = 1;
    if (ioctlsocket(s, FIONBIO, &on) == 0) return true;
    closesocket(s);
    return false;
}

void CloseSocket(SOCKET s) {
    if (s != INVALID_SOCKET) closesocket(s);
}

// Blocks only from the caller's point of view: the socket is switched to non-blocking and polled
// so that windows stay alive. False covers both failure and cancel; ConnecttoHost tells them apart
// by the cancel flag. The socket is left open either way.
bool BlockingConnect(SOCKET s, const sockaddr* address, int length) {
    u_long on = 1;
    if (ioctlsocket(s, FIONBIO, &on) != 0) return false;
    if (connect(s, address, length) == 0) return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    long wait = 0; // the first look does not wait
    while (!layer().cancel) {
        // Sets and timeout are rebuilt on each pass because select may overwrite them.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval limit{0, wait};
        int ready = select(0, nullptr, &writable, &failed, &limit);
        if (ready == SOCKET_ERROR) return false;
        if (ready > 0) {
            // Tested before writability, so a socket reported in both sets counts as refused.
            if (FD_ISSET(s, &failed)) {
                DisplayString(nullptr, IDS_NOT_ACCEPTING);
                return false;
            }
            if (FD_ISSET(s, &writable)) return true;
        }
        wait = CheckMessages2() ? 0 : idle_wait_us;
    }
    return false;
}

// On success the caller owns a connected, non-blocking socket and later calls CloseSocket and
// EndSocketUse. On failure it gets INVALID_SOCKET and a reason in code.
SOCKET ConnecttoHost(const char* host, int remote_port, int* code) {
    int local_port = first_reserved_port;
    int restarts = 0;
    auto fail = [&](int value) {
        // Balances the start made by InitEnviroment in the print provider's form; in the other
        // form the caller started the library and ends it.
        if (!network_form()) EndSocketUse();
        *code = value;
        return INVALID_SOCKET;
    };
    if (!InitEnviroment()) {
        *code = lpr_no_tcpip;
        return INVALID_SOCKET;
    }
    const LinkNode* node = GetIPAddress(host, code);
    if (!node) {
        if (!network_form()) EndSocketUse();
        return INVALID_SOCKET;
    }
    SetCurrentOperation(IDS_BINDING);
    std::vector<uint32_t> addresses = node->addresses; // the cache may change while we wait
    // The index advances only when an address is given up, so a busy port retries the same
    // address.
    for (size_t i = 0; i < addresses.size();) {
        SOCKET s = GetSocket(local_port);
        if (s == INVALID_SOCKET) {
            if (network_form()) {
                ++i;
                continue;
            }
            return fail(lpr_no_socket);
        }
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(u_short(remote_port));
        remote.sin_addr.s_addr = addresses[i];
        // Lets a waiting Cancel click through before the connection is attempted.
        CheckMessages();
        if (layer().cancel) {
            closesocket(s);
            return fail(lpr_cancelled);
        }
        SetCurrentOperation(IDS_CONNECTING);
        if (BlockingConnect(s, reinterpret_cast<sockaddr*>(&remote), sizeof(remote))) {
            // No close is needed on this path, as SetNonBlockingSocket has already closed the
            // socket.
            if (!SetNonBlockingSocket(s)) return fail(lpr_cannot_connect);
            // The dialogue is small writes each answered by one byte: without this the last
            // piece of a file waits for the peer's delayed acknowledgement of the one before.
            int on = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
            return s;
        }
        // The error is fetched before closesocket, which could replace it.
        int error = WSAGetLastError();
        closesocket(s);
        if (layer().cancel) return fail(lpr_cancelled);
        // The same local and remote address pair still waiting out its last connection is
        // address-in-use on Winsock and address-not-available here: the next port serves.
        bool pair_busy = error == WSAEADDRINUSE || error == WSAEADDRNOTAVAIL;
        if (pair_busy && !network_form()) {
            // The wrap must happen before the next GetSocket call: with local_port at 1024 its
            // loop would not run and the socket would come back unbound. Five restarts after the
            // first pass over 721 to 1023 make six passes at most, counted across all of the
            // host's addresses.
            if (local_port > last_reserved_port) {
                if (++restarts > restart_limit) return fail(lpr_cannot_connect);
                local_port = first_reserved_port;
            }
            continue; // the same address from the next port
        }
        // The port counter is already one past the port just used, so after 731 it reads 732 and
        // the search moves on to the next address, starting again from 721.
        if (pair_busy && local_port <= provider_last_port) continue;
        local_port = first_reserved_port;
        ++i;
    }
    return fail(lpr_cannot_connect);
}

// Returns the bytes of a single recv, 0 when the peer has closed, and -1 for an error, a cancel or
// exhausted patience. Only the network provider's form has a limit; the print provider's waits
// until data, an error or a cancel.
int NonBlockingRead(SOCKET s, char* buffer, int size) {
    int waits = 0;
    while (!layer().cancel) {
        int got = recv(s, buffer, size, 0);
        if (got >= 0) return got;
        if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
        if (network_form() && ++waits >= network_read_patience) return -1;
        wait_pass(s, false);
    }
    return -1;
}

bool NonBlockingWrite(SOCKET s, const char* data, int length) {
    int sent = 0;
    while (sent < length && !layer().cancel) {
        int n = send(s, data + sent, length - sent, 0);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return false;
        wait_pass(s, true);
    }
    // A cancel in mid-transfer leaves sent short of length and so reports failure, though part of
    // the data may already have reached the host.
    return sent == length;
}

bool SendAckToClient(SOCKET s, char value) {
    return NonBlockingWrite(s, &value, 1);
}

// Returns the first reply byte as 0 to 255, -2 if the host closed without answering, or -3 if the
// read failed. Only one read is made, so the kept text is whatever arrived first, at most 255
// bytes with a terminating zero.
int ProcessHostReply(SOCKET s) {
    auto& state = layer();
    memset(state.text, 0, sizeof(state.text));
    state.text_length = 0;
    int got = NonBlockingRead(s, state.text, sizeof(state.text) - 1);
    if (got == 0) return -2;
    if (got < 0) return -3;
    state.text_length = got;
    // Without the unsigned cast, a reply byte of 0xFE could come out as -2 and pass for a closed
    // connection.
    return static_cast<unsigned char>(state.text[0]);
}

// The view starts with the status byte and points into the shared buffer, so copy it before the
// next ProcessHostReply overwrites it.
std::string_view last_reply() {
    return std::string_view(layer().text, size_t(layer().text_length));
}

// Clears the cancel flag even when an open dialog is merely retitled. A newly created dialog is
// only returned; until the caller passes it to set_current_dialog, progress texts and message
// checks do not know of it.
HWND SetupPrintCancelDialogBox(HWND owner, const char* title) {
    auto& s = layer();
    s.cancel = false;
    if (s.dialog) {
        SetDlgItemTextA(s.dialog, IDC_PROGRESS_TITLE, title);
        return s.dialog;
    }
    if (!s.show_cancel_dialog) return nullptr;
    HWND dialog = CreateDialogParamA(s.instance, MAKEINTRESOURCEA(IDD_LPR_PROGRESS), owner,
                                     CancelDialogBox, 0);
    if (dialog) SetDlgItemTextA(dialog, IDC_PROGRESS_TITLE, title);
    return dialog;
}

void SetCurrentOperation(const char* text, HWND dialog) {
    if (dialog) SetDlgItemTextA(dialog, IDC_PROGRESS_OPERATION, text);
    CheckMessages();
}

void SetCurrentOperation(UINT id) {
    char text[256];
    if (GetString(text, id)) SetCurrentOperation(text, layer().dialog);
}

HWND current_dialog() {
    return layer().dialog;
}
void set_current_dialog(HWND dialog) {
    layer().dialog = dialog;
}
void destroy_current_dialog() {
    auto& s = layer();
    if (s.dialog) DestroyWindow(s.dialog);
    s.dialog = nullptr;
}

// Dispatches at most one message, and only for the progress dialog; without one it does nothing.
void CheckMessages() {
    HWND dialog = layer().dialog;
    if (!dialog) return;
    MSG msg;
    if (PeekMessageA(&msg, dialog, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool CheckMessages2() {
    MSG msg;
    // With no dialog the null handle matches any window of the calling thread, so waits keep the
    // application's own windows responsive too.
    if (!PeekMessageA(&msg, layer().dialog, 0, 0, PM_REMOVE | PM_NOYIELD)) return false;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

INT_PTR CALLBACK CancelDialogBox(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CenterPopupKVT(dialog, GetWindow(dialog, GW_OWNER), TRUE);
        if (network_form() && layer().ctl3d) {
            Ctl3d_Register(layer().instance);
            Ctl3d_SubclassDlgEx(dialog, 0xFFFF);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            // The button only raises the flag. The window stays until the operation notices,
            // unwinds and calls destroy_current_dialog.
            layer().cancel = true;
            CancelOperations();
        }
        return TRUE;
    case WM_DESTROY:
        if (network_form() && layer().ctl3d) Ctl3d_Unregister(layer().instance);
        return FALSE;
    }
    return FALSE;
}

void CancelOperations() {
    if (network_form() && !WSAIsBlocking()) return;
    WSACancelBlockingCall();
}

bool cancel_requested() {
    return layer().cancel;
}
void clear_cancel() {
    layer().cancel = false;
}
void set_cancel() {
    layer().cancel = true;
}

// Turns an internal code into one the system knows, keeps the detailed code for last_lpr_error,
// and clears the cancel flag as a side effect. Code 262, for instance, returns ERROR_UNEXP_NET_ERR
// while last_lpr_error gives 262.
DWORD KVTReMapError(int code) {
    auto& s = layer();
    s.last_error = code;
    bool cancelled = s.cancel;
    s.cancel = false;
    switch (code) {
    case 0:
        return 0;
    case 59:
        // A general network error during a cancelled operation is remembered as the cancel, read
        // from the copy taken before the flag was cleared.
        if (cancelled) s.last_error = lpr_cancelled;
        return 59;
    case lpr_no_memory:
    case lpr_cannot_lock:
        return ERROR_NOT_ENOUGH_MEMORY;
    case lpr_unresolved:
    case lpr_not_connected:
    case lpr_bad_queue:
    case lpr_bad_queue_name:
        return ERROR_BAD_NET_NAME;
    case lpr_no_socket:
    case lpr_cancelled:
    case lpr_cannot_connect:
    case lpr_no_tcpip:
    case lpr_spool_write:
    case lpr_spool_create:
        return ERROR_UNEXP_NET_ERR;
    case lpr_bad_job:
        return 68; // the spooler's "no job" for a handle without a document
    default:
        // Codes without a mapping, such as 1223 for a cancelled dialog, go through unchanged.
        return DWORD(code);
    }
}

int last_lpr_error() {
    return layer().last_error;
}

} // namespace kvt::lpr
