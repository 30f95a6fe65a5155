// The conversation's data path: each typed character sent at once, the peer's bytes shown in
// the response pane with its edit characters applied, and paste as typing.
#include "talk_program.h"

#include "win/kernel.h"

#include <array>
#include <string>

// Last: its Winsock names are macros.
#include "win/winsock.h"

// Carries conversation text between the socket and the two edit panes by replacing the panes'
// window procedures. A character reaching InputWP is converted, sent, and then passed to the
// original procedure for display. In the other direction receive_round converts received blocks
// and posts them a byte at a time to the response pane, where ResponseWP applies the peer's edit
// characters. Bytes not yet posted wait in the program's pending buffer, and subclass_panes must
// run before any of this takes effect.
extern "C" LRESULT CALLBACK InputWP(HWND pane, UINT msg, WPARAM wparam, LPARAM lparam);
extern "C" LRESULT CALLBACK ResponseWP(HWND pane, UINT msg, WPARAM wparam, LPARAM lparam);

namespace talk {

namespace {

constexpr size_t receive_block = 255;

WNDPROC& input_base() {
    static WNDPROC base = nullptr;
    return base;
}
WNDPROC& response_base() {
    static WNDPROC base = nullptr;
    return base;
}

// The range covers presses, releases and double clicks of the left, right and middle buttons, but
// not mouse movement or the wheel.
bool is_mouse_button(UINT msg) {
    return msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK;
}

std::string pane_text(HWND pane) {
    std::string text(size_t(GetWindowTextLengthA(pane)), '\0');
    // The count includes the terminating NUL, which lands on the string's own terminator.
    GetWindowTextA(pane, text.data(), int(text.size() + 1));
    return text;
}

// Removes the pane's text from `from` to its end, as the peer's kill and word erase do.
void erase_tail(HWND pane, size_t from, size_t length) {
    SendMessageA(pane, EM_SETSEL, WPARAM(from), LPARAM(length));
    SendMessageA(pane, EM_REPLACESEL, FALSE, LPARAM(""));
}

// The peer's kill: the line being typed goes.
void kill_line(HWND pane) {
    const std::string text = pane_text(pane);
    const size_t line_end = text.rfind('\n');
    // For "ab\r\ncd" the last newline is at 3, so 4 to 6 is erased and the line break stays. With
    // no newline the whole text goes.
    erase_tail(pane, line_end == std::string::npos ? 0 : line_end + 1, text.size());
}

// The peer's word erase: the spaces before the caret and the word before them go.
void erase_word(HWND pane) {
    const std::string text = pane_text(pane);
    size_t at = text.size();
    while (at > 0 && text[at - 1] == ' ') --at;
    while (at > 0 && text[at - 1] != ' ' && text[at - 1] != '\n') --at;
    // For "hi there" followed by two spaces, the first loop stops at 8 and the second at 3,
    // leaving "hi ". The second loop also stops at a newline, so the erase does not join lines.
    erase_tail(pane, at, text.size());
}

} // namespace

void forget_pending() {
    Program& p = program();
    p.pending.clear();
    p.pending_at = 0;
}

// Call once, after both panes exist. A second call would record the new procedures as their own
// base, and they would then call themselves without end.
void subclass_panes() {
    Program& p = program();
    input_base() = WNDPROC(SetWindowLongPtrA(p.input, GWLP_WNDPROC, LONG_PTR(&InputWP)));
    response_base() = WNDPROC(SetWindowLongPtrA(p.response, GWLP_WNDPROC, LONG_PTR(&ResponseWP)));
}

// Posts what is pending, then reads and converts blocks until the socket has no more. Gives 0 for
// an ordinary end, including the peer's close, or a negative number for a socket error.
int receive_round() {
    Program& p = program();
    SOCKET s = shared_state().conversation;
    for (;;) {
        while (p.pending_at < p.pending.size()) {
            const char byte = char(p.pending[p.pending_at]);
            // When the post fails the index has not moved, so a later round resumes with this same
            // byte and nothing is lost or doubled.
            if (!PostMessageA(p.response, WM_CHAR, WPARAM(uint8_t(byte)), 1)) return 0;
            ++p.pending_at;
        }
        forget_pending();
        if (s == INVALID_SOCKET) return 0;
        std::array<char, receive_block> block{};
        const int got = recv(s, block.data(), int(block.size()), 0);
        if (got == 0) {
            PostMessageA(p.window, TKM_PEERCLOSED, 0, 0);
            return 0;
        }
        if (got == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            // Winsock codes are returned less 10000 and negated: WSAECONNRESET, 10054, becomes
            // -54.
            return error == WSAEWOULDBLOCK ? 0 : -(error - 10000);
        }
        // A block the code-set library fails on is dropped and ends the round.
        const auto shown = p.code_sets.block_from_host(std::string_view(block.data(), size_t(got)));
        if (!shown) return 0;
        p.pending.assign(shown->begin(), shown->end());
    }
}

void paste_clipboard() {
    Program& p = program();
    if (!OpenClipboard(p.window)) return;
    std::string copy;
    bool copied = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* text = static_cast<const char*>(GlobalLock(data))) {
            copy = clipboard_text_for_panes(text);
            copied = true;
            GlobalUnlock(data);
        }
    }
    // The clipboard is released before the typing loop, which dispatches messages and may take
    // long; other programs could not open it meanwhile.
    CloseClipboard();
    if (!copied) {
        show_error("Could not paste the clipboard contents.");
        return;
    }
    // The loop below handles queued messages, so the window is disabled to keep the user's own
    // keys and clicks out of the paste.
    EnableWindow(p.window, FALSE);
    for (size_t i = 0; i < copy.size(); ++i) {
        char c = copy[i];
        // A CR LF pair is typed as one CR, so "a\r\nb" makes three characters. InputWP sends that
        // CR as a newline.
        if (c == '\r' && i + 1 < copy.size() && copy[i + 1] == '\n') ++i;
        SendMessageA(p.input, WM_CHAR, WPARAM(uint8_t(c)), 1);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    EnableWindow(p.window, TRUE);
}

} // namespace talk

extern "C" LRESULT CALLBACK InputWP(HWND pane, UINT msg, WPARAM wparam, LPARAM lparam) {
    using namespace talk;
    Program& p = program();
    if (msg == WM_CHAR) {
        // Only the byte sent is changed to a newline; the pane's original procedure still gets the
        // CR and breaks the line.
        const char byte = wparam == '\r' ? '\n' : char(wparam & 0xFF);
        const std::string bytes = p.code_sets.byte_to_host(uint8_t(byte));
        SOCKET s = shared_state().conversation;
        if (s == INVALID_SOCKET || send(s, bytes.data(), int(bytes.size()), 0) != int(bytes.size()))
            PostMessageA(p.window, TKM_HANGUP, 0, 0);
    } else if (msg == WM_LBUTTONDOWN) {
        // A click gives the pane the focus but never reaches the edit control, so it cannot move
        // the caret or select text.
        SetFocus(pane);
        return 0;
    } else if (is_mouse_button(msg)) {
        return 0;
    }
    return CallWindowProcA(input_base(), pane, msg, wparam, lparam);
}

extern "C" LRESULT CALLBACK ResponseWP(HWND pane, UINT msg, WPARAM wparam, LPARAM lparam) {
    using namespace talk;
    Program& p = program();
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || is_mouse_button(msg)) return 0;
    if (msg == WM_CHAR) {
        const char c = char(wparam & 0xFF);
        // A zero entry in peer_edit matches nothing. The first edit character becomes a backspace
        // for the edit control to carry out; the other two are handled here and not displayed.
        if (c && c == p.peer_edit[0]) {
            wparam = 8;
        } else if (c && c == p.peer_edit[1]) {
            kill_line(pane);
            return 0;
        } else if (c && c == p.peer_edit[2]) {
            erase_word(pane);
            return 0;
        }
    }
    return CallWindowProcA(response_base(), pane, msg, wparam, lparam);
}
