// TranslateMessage: a key press becomes WM_CHAR (WM_SYSCHAR with Alt, WM_DEADCHAR and
// WM_SYSDEADCHAR for dead keys), posted so that it arrives before the next key message.
#include "dead_keys.h"
#include "keyboard_state.h"
#include "keycode_table.h"
#include "message_queue.h"

using namespace kvt::user;

extern "C" {

KVT_API BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg) return FALSE;
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) {
        // Win32 says TRUE for the other key messages too, though it makes nothing of them.
        return lpMsg->message == WM_KEYUP || lpMsg->message == WM_SYSKEYUP ||
               lpMsg->message == WM_CHAR || lpMsg->message == WM_SYSCHAR;
    }
    KeyTable state = sync_key_table();
    int ch = character_for_key(UINT(lpMsg->wParam), state.data());
    if (translate_dead_key(*lpMsg, ch, state[VK_SHIFT] & 0x80)) return TRUE;
    if (ch == 0) return FALSE;
    bool sys = lpMsg->message == WM_SYSKEYDOWN;
    UINT message = ch < 0 ? (sys ? WM_SYSDEADCHAR : WM_DEADCHAR) : (sys ? WM_SYSCHAR : WM_CHAR);
    MSG out = *lpMsg;
    out.message = message;
    out.wParam = WPARAM(ch < 0 ? -ch : ch);
    post_to_queue(current_queue(), out);
    return TRUE;
}

} // extern "C"
