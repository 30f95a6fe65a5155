// The hidden notify window: the transport's TRM_* notifications turned into the session's
// state, received buffers handed to the receive feed, and the transport commands.
#include "app_state.h"
#include "emu_facade.h"
#include "later_hooks.h"
#include "output_ring.h"
#include "resource_ids.h"
#include "session_control.h"
#include "session_link.h"

#include <array>
#include <memory>

namespace trmvue32 {
namespace {

// Transport notifications arrive at a hidden child window, whose procedure passes them to handlers
// that open, feed or end the session. The state they share is in app(): the session handle, the
// open flag and a pointer to the link that owns the read state. A connect opens the link and arms
// the first read; each finished read goes to the emulator, after which queued output may be sent.
// The link has to be allocated before notifications arrive.
constexpr const char* kNotifyClass = "qv_term";

// This slot owns the link; app().link and the emulator only borrow the pointer.
std::unique_ptr<SwitchSessionLink>& link_slot() {
    static std::unique_ptr<SwitchSessionLink> slot;
    return slot;
}

// A notification belongs to the session only while that session exists; anything else was
// posted for a session that has since been closed.
bool for_current_session(WPARAM wparam) {
    const TermHandle h = app().term_handle;
    // Only the low 16 bits are compared: handle 0x12345 matches 0x2345. The test for -1 comes
    // first because its low word, 0xFFFF, could match as well.
    return h != -1 && (WPARAM(h) & 0xFFFF) == (wparam & 0xFFFF);
}

void on_connect_failed(WPARAM wparam, LPARAM lparam) {
    AppState& a = app();
    if (!for_current_session(wparam)) return;
    a.connect_failed = -1;
    // The handle is kept because the message text is still looked up with it after the close.
    const TermHandle handle = a.term_handle;
    TermClose(handle);
    std::array<char, 256> text{};
    const bool found =
        TermGetMessage(handle, int(lparam), int(text.size()), text.data()) >= 0 && text[0] != '\0';
    // Cleared before the message is shown, so a notification dispatched meanwhile no longer
    // matches a session.
    a.term_handle = -1;
    if (a.link != nullptr) a.link->close();
    std::string box = ResString(IDS_CONNECT_FAILED);
    if (found) box += std::string("\n\n") + text.data();
    AppMessage(box, MB_ICONEXCLAMATION);
}

void on_read_done(WPARAM wparam, LPARAM lparam) {
    AppState& a = app();
    if (!a.session_open) return;
    // Both parameters zero mean a turn without a new buffer. This is tested before the handle
    // check, which would reject a zero for most handles.
    if (wparam == 0 && lparam == 0) {
        EmuReceive(0, 0, nullptr, 1);
        // A request to destroy the window made during the receive is carried out only here, after
        // the emulator has returned.
        if (a.destroy_pending) {
            DestroyMainWindow();
            return;
        }
        DrainOutputRing();
        return;
    }
    if (!for_current_session(wparam)) {
        AppMessage(ResString(IDS_INVALID_SESSION), MB_ICONEXCLAMATION);
        return;
    }
    // The high word holds the flags and the low word the byte count: 0x00020050 gives flags 2 and
    // 80 bytes.
    const unsigned flags = unsigned(DWORD(lparam) >> 16);
    const int count = int(DWORD(lparam) & 0xFFFF);
    // The read is marked complete before the emulator runs, since the feed may arm the next one
    // itself.
    a.link->read_completed();
    EmuReceive(flags, count, a.link->current_buffer(), 0);
    if (a.destroy_pending) {
        DestroyMainWindow();
        return;
    }
    // The link is tested again because handling the data can end the session. While printing holds
    // the output, it stays in the ring.
    if (a.link != nullptr && !a.link->print_hold()) DrainOutputRing();
}

void on_read_failed(WPARAM wparam, LPARAM lparam) {
    AppState& a = app();
    // Without a session the notice is a closed session's late one: there is nothing to end.
    if (!a.session_open && a.term_handle == -1) return;
    // An open session without a transport handle passes this check and gets the fixed reason text
    // below.
    if (a.term_handle != -1 && !for_current_session(wparam)) return;
    std::string text = ResString(IDS_SESSION_TERMINATED);
    if (a.term_handle != -1) {
        std::array<char, 256> reason{};
        if (TermGetMessage(a.term_handle, int(lparam), int(reason.size()), reason.data()) >= 0)
            text += reason.data();
    } else {
        text += ResString(IDS_REASON_1) + ResString(IDS_REASON_2) + ResString(IDS_REASON_3);
    }
    MessageBoxA(a.main_window, text.c_str(), ResString(IDS_APP_TITLE).c_str(), MB_OK);
    CloseSession(false);
    // The handle is tested again, so it is not closed a second time if CloseSession has already
    // cleared it.
    if (a.term_handle != -1) {
        TermClose(a.term_handle);
        a.term_handle = -1;
    }
}

// The open flag falls first, so a late read notice is ignored by on_read_done while the menus,
// caret and link are taken down. The last step either ends the program or offers a new session.
void on_closed(WPARAM wparam) {
    AppState& a = app();
    if (!for_current_session(wparam)) return;
    a.session_open = false;
    call_hook(later_hooks().dde_post_item, "SessionStatus", "CLOSED");
    EmuHideCaret();
    EnableMenuItem(a.main_menu, IDM_OPEN_SESSION, MF_ENABLED);
    EnableMenuItem(a.main_menu, IDM_CLOSE_SESSION, MF_GRAYED);
    BuildTransmitMenu(false);
    EnableSessionMenus(false);
    TermClose(a.term_handle);
    a.term_handle = -1;
    if (a.link != nullptr) a.link->close();
    EmuFlushScroll();
    std::array<char, 64> title{};
    GetWindowTextA(a.main_window, title.data(), int(title.size()));
    SetWindowTextA(a.main_window, (std::string(title.data()) + ResString(IDS_INACTIVE)).c_str());
    if (a.exit_on_close)
        DestroyMainWindow();
    else
        ShowOpenSessionDialog();
}

} // namespace

// The handle can be a session's or, as FillHostField uses it, a service number. An empty text
// counts as none, and callers pass the negated error result as the id.
std::string ServiceMessage(long handle, int id, UINT fallback) {
    std::array<char, 256> text{};
    if (TermGetMessage(TermHandle(handle), id, int(text.size()), text.data()) >= 0 &&
        text[0] != '\0')
        return text.data();
    return ResString(fallback);
}

int AllocReceiveBuffers() {
    // Assigning a new link destroys any earlier one, so both borrowed pointers must be replaced
    // right after.
    link_slot() = std::make_unique<SwitchSessionLink>(
        [](const std::string& text) { AppMessage(text, MB_ICONEXCLAMATION); });
    app().link = link_slot().get();
    EmuSetSessionLink(app().link);
    return 1;
}

void FreeReceiveBuffers() {
    // The borrowed pointers are cleared before the owner deletes the link, so neither is left
    // pointing at freed memory.
    EmuSetSessionLink(nullptr);
    app().link = nullptr;
    link_slot().reset();
}

int CreateNotifyWindow(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TrmlnkWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kNotifyClass;
    RegisterClassA(&wc);
    // A child window needs its parent, so the main window must exist before this call.
    HWND window = CreateWindowA(kNotifyClass, "", WS_CHILD | WS_DISABLED, 0, 0, 0, 0,
                                app().main_window, nullptr, instance, nullptr);
    app().notify_window = window;
    return window != nullptr ? 1 : 0;
}

LRESULT CALLBACK TrmlnkWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    AppState& a = app();
    switch (message) {
    case TRM_CONNECTED:
        if (!for_current_session(wparam)) return 0;
        // The link must know the handle, the service and this window before a read can be armed on
        // it.
        a.link->open(a.term_handle, a.current.transport_service, window);
        a.session_open = true;
        a.link->arm_term_read();
        return 0;
    case TRM_CONNECTING:
        return 0;
    case TRM_CONNECTFAILED:
        on_connect_failed(wparam, lparam);
        return 0;
    case TRM_READDONE:
        on_read_done(wparam, lparam);
        return 0;
    case TRM_READFAILED:
        on_read_failed(wparam, lparam);
        return 0;
    case TRM_CLOSED:
        on_closed(wparam);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

void RefreshView(bool rearm) {
    EmuFlushScroll();
    // Only where no read is under way: the feed may have armed one already, and a second
    // would be refused by the transport.
    SwitchSessionLink* link = app().link;
    if (rearm && link != nullptr && link->connected() && !link->read_outstanding())
        link->arm_term_read();
    InvalidateRect(app().main_window, nullptr, FALSE);
}

int SendTransportCommand(int command) {
    const int result = TermSendCommand(app().term_handle, command);
    // These two commands also redraw the window and arm a read if none is under way.
    if (command == 3 || command == 4) RefreshView(true);
    return result;
}

void ToggleHoldScreen() {
    // The feed that waits for the hold to end looks again on its next turn; nothing to wake.
    if (SwitchSessionLink* link = app().link) link->set_hold_screen(!link->hold_screen());
}

void SendTransportEnter() {
    constexpr int kEnterCommand = 13;
    AppState& a = app();
    if (a.term_handle == -1) return;
    const int result = SendTransportCommand(kEnterCommand);
    // A result below zero is an error, and its negated value selects the service's message.
    if (result < 0)
        AppMessage(ServiceMessage(a.term_handle, -result, IDS_COMMAND_REFUSED), MB_ICONEXCLAMATION);
}

} // namespace trmvue32
