// The key state tables and GetKeyState, Get/SetKeyboardState. The toggle
// bit of each key is the layer's own: it flips on every press and starts off; for Caps Lock,
// Num Lock and Scroll Lock the display's indicators decide once it has reported them, as the
// keyboard's lights and the server's own handling of keys follow them.
#include "keyboard_state.h"

#include <atomic>
#include <mutex>

namespace kvt::user {
namespace {

struct AsyncState {
    std::mutex mutex;
    KeyTable keys{};
};

AsyncState& async_state() {
    static auto* s = new AsyncState;
    return *s;
}

thread_local KeyTable sync_keys{};

// The display's lock indicators as bits (lock_bit); -1 until it reports them.
std::atomic<int> display_locks{-1};

int lock_bit(size_t vk) {
    switch (vk) {
    case VK_CAPITAL:
        return 1;
    case VK_NUMLOCK:
        return 2;
    case VK_SCROLL:
        return 4;
    default:
        return 0;
    }
}

// A key's state byte with the toggle bit the display shows for a lock key.
BYTE as_displayed(size_t vk, BYTE state) {
    const int locks = display_locks.load();
    const int bit = lock_bit(vk);
    if (locks < 0 || !bit) return state;
    return BYTE((state & ~0x01) | ((locks & bit) ? 0x01 : 0));
}

void set_down(KeyTable& table, UINT vk, bool down) {
    vk &= 0xFF;
    if (down) {
        if (!(table[vk] & 0x80)) table[vk] ^= 0x01;
        table[vk] |= 0x80;
    } else {
        table[vk] &= ~0x80;
    }
}

// A generic modifier follows its left and right keys.
void update_generic(KeyTable& table, UINT left, UINT right, UINT generic) {
    bool down = (table[left] & 0x80) || (table[right] & 0x80);
    table[generic] = BYTE((table[generic] & 0x01) | (down ? 0x80 : 0));
}

UINT sided_vk(UINT vk, UINT scan, bool extended) {
    switch (vk) {
    case VK_SHIFT:
        return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return 0;
    }
}

void note_key(KeyTable& table, UINT vk, UINT scan, bool extended, bool down) {
    UINT sided = sided_vk(vk, scan, extended);
    if (!sided) {
        set_down(table, vk, down);
        return;
    }
    bool was_down = table[vk] & 0x80;
    set_down(table, sided, down);
    UINT generic = vk;
    if (vk == VK_SHIFT)
        update_generic(table, VK_LSHIFT, VK_RSHIFT, generic);
    else if (vk == VK_CONTROL)
        update_generic(table, VK_LCONTROL, VK_RCONTROL, generic);
    else
        update_generic(table, VK_LMENU, VK_RMENU, generic);
    if (!was_down && (table[generic] & 0x80)) table[generic] ^= 0x01;
}

} // namespace

void note_async_key(UINT vk, bool down) {
    std::lock_guard lock(async_state().mutex);
    set_down(async_state().keys, vk, down);
}

void note_retrieved_message(const MSG& msg) {
    bool extended = HIWORD(msg.lParam) & KF_EXTENDED;
    UINT scan = (HIWORD(msg.lParam)) & 0xFF;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        note_key(sync_keys, UINT(msg.wParam), scan, extended, true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        note_key(sync_keys, UINT(msg.wParam), scan, extended, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        set_down(sync_keys, VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        set_down(sync_keys, VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        set_down(sync_keys, VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        set_down(sync_keys, VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        set_down(sync_keys, VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        set_down(sync_keys, VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

WPARAM mouse_key_flags() {
    std::lock_guard lock(async_state().mutex);
    const KeyTable& k = async_state().keys;
    WPARAM flags = 0;
    if (k[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

KeyTable sync_key_table() {
    KeyTable table = sync_keys;
    for (size_t vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) table[vk] = as_displayed(vk, table[vk]);
    return table;
}

bool async_key_down(UINT vk) {
    std::lock_guard lock(async_state().mutex);
    return async_state().keys[vk & 0xFF] & 0x80;
}

bool async_key_toggled(UINT vk) {
    std::lock_guard lock(async_state().mutex);
    return as_displayed(vk & 0xFF, async_state().keys[vk & 0xFF]) & 0x01;
}

void note_lock_indicators(bool caps_lock, bool num_lock, bool scroll_lock) {
    const int locks = (caps_lock ? 1 : 0) | (num_lock ? 2 : 0) | (scroll_lock ? 4 : 0);
    const int before = display_locks.exchange(locks);
    // A change the server tells after the key's own message (or for a key another program
    // had) comes with no message of its own: the program's window is woken, so that what it
    // shows of the locks when its queue runs dry (a status bar's panes) follows the change.
    if (before < 0 || before == locks) return;
    HWND shown = GetForegroundWindow();
    if (!shown) shown = GetActiveWindow();
    if (shown) PostMessageA(shown, WM_NULL, 0, 0);
}

void note_async_key_sided(UINT vk, UINT scan, bool extended, bool down) {
    std::lock_guard lock(async_state().mutex);
    note_key(async_state().keys, vk, scan, extended, down);
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API SHORT WINAPI GetKeyState(int nVirtKey) {
    const size_t vk = size_t(nVirtKey) & 0xFF;
    BYTE b = as_displayed(vk, sync_keys[vk]);
    return SHORT(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

KVT_API BOOL WINAPI GetKeyboardState(PBYTE lpKeyState) {
    if (!lpKeyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    KeyTable table = sync_key_table();
    for (size_t i = 0; i < 256; ++i) lpKeyState[i] = table[i];
    return TRUE;
}

KVT_API BOOL WINAPI SetKeyboardState(LPBYTE lpKeyState) {
    if (!lpKeyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (size_t i = 0; i < 256; ++i) sync_keys[i] = lpKeyState[i] & 0x81;
    return TRUE;
}

} // extern "C"
