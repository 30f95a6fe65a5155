// Key map indexes, the shift and lock state, and what each kind of map entry does.
#include "key_translation.h"

#include "app_state.h"
#include "emu_facade.h"
#include "output_ring.h"
#include "session_control.h"
#include "session_scripts.h"

#include <array>

namespace trmvue32 {
namespace {

// Turns Windows key messages into bytes for the host through the session's key map.
// TranslateKeyEvent gets an index from TerminalKeyIndex, and the map entry there either changes
// key_state or goes to PerformKeyEntry, which queues bytes in the output ring or starts a script.
// Queued bytes wait for a drain, which happens here just in scan code mode. Lock state is
// exchanged with Windows in turns: SyncKeyStateOnFocus loads it, SyncLockLights writes it back
// while kKeySynchronised is set, and WriteLocksOnBlur writes it once more and clears that bit.
constexpr int kFunctionBackspace = 60;
constexpr int kFunctionDelete = 62;
constexpr int kFunctionAnswerback = 68;

// 74 and 78, the keypad's minus and plus, are left out because Num Lock does not change them.
bool is_keypad_digit(int k) {
    return (k >= 71 && k <= 73) || (k >= 75 && k <= 77) || (k >= 79 && k <= 83);
}

// k is the number after extended keys have been moved, so the keypad slash, extended scan code
// 0x35, is tested as 0x59.
bool is_num_lock_key(int size, int k) {
    switch (size) {
    case 101:
    case 102:
        return k == 0x65 || k == 0x59 || k == 0x37;
    case 106:
        return k == 0x61 || k == 0x59 || k == 0x37;
    case 122:
        return k == 1 || k == 0x45 || k == 0x46;
    default:
        return false;
    }
}

// The map entry's name table: the keypad's own or the keyboard's.
KEYNAMETABLE* names_of(int names) {
    TermSession* s = term_session();
    if (s == nullptr) return nullptr;
    if (names == 1)
        return s->key_map_record.keypad != nullptr ? s->key_map_record.keypad->names : nullptr;
    return s->key_map_record.names;
}

} // namespace

// The low seven bits of the result are the key; the bits above choose the plane: 0x100 Shift,
// 0x200 Alt, 0x400 Ctrl, 0x800 Alt Gr.
int TerminalKeyIndex(const TermSession& session, unsigned high_word, unsigned virtual_key) {
    const int s = int(high_word & 0x7F);
    const bool extended = (high_word & 0x100) != 0;
    const int size = session.key_map_record.keyboard_size;
    int k = s;
    // Extended keys share scan codes with other keys, so they move to numbers of their own: grey
    // Up 0x48 becomes 0x68 (0x64 on 106 keys), right Ctrl 0x1D becomes 0x7D (0x76).
    if (size != 84 && extended) {
        if (s > 68)
            k = (s | 0x20) - (size == 106 ? 4 : 0);
        else if (s > 48 && s < 64)
            k = s + 36;
        else if (s > 16 && s < 32)
            k = size == 106 ? s + 89 : (s | 0x60);
    }
    const std::uint32_t state = session.key_state;
    int i = k;
    if ((state & kKeyAltGr) != 0) i |= 0x800;
    if ((state & kKeyAlt) != 0) i = (i | 0x200) & ~0x800;
    if ((state & kKeyCtrl) != 0) {
        i |= 0x400;
        if (extended && s == 0x46) {
            // Ctrl+Break uses the Pause key's entry.
            i = (i & ~0x20) - 1;
        }
        // Alt Gr has a plane of its own only without Ctrl, Shift or Alt: for key 0x10, 0x810
        // becomes 0x610 with Ctrl and 0x310 with Shift.
        if ((i & 0x800) != 0) i = (i & ~0x800) | 0x200;
    }
    if ((state & kKeyShift) != 0) {
        i |= 0x100;
        if ((i & 0x800) != 0) i = (i & ~0x800) | 0x200;
    }
    if (is_keypad_digit(k)) {
        // Windows has already applied Num Lock to the virtual key: 0x47 with VK_NUMPAD7 gives
        // 0x147, with VK_HOME 0x47.
        if ((virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9) || virtual_key == VK_DECIMAL)
            i |= 0x100;
        return i;
    }
    if (is_num_lock_key(size, k)) {
        // Shift and Num Lock cancel out: 0x37 becomes 0x137 under Num Lock, and back to 0x37 with
        // Shift as well.
        if ((state & kKeyNumLock) != 0) i ^= 0x100;
        return i;
    }
    // The mark is read from the entry already chosen with Shift, so both the plain and the shifted
    // entry need KME_CAPS for Shift to undo Caps Lock.
    const KEYMAPENTRY* map = session.key_map_record.key_map;
    if (map != nullptr && i >= 0 && i < KM_KEY_COUNT && (map[i] & KME_CAPS) != 0 &&
        (state & kKeyCapsLock) != 0)
        i ^= 0x100;
    return i;
}

int TranslateKeyEvent(TermSession& session, LPARAM lparam, unsigned virtual_key,
                      int scan_code_mode) {
    const bool released = (DWORD(lparam) & 0x80000000u) != 0;
    const unsigned high = (DWORD(lparam) >> 16) & 0xFFFF;
    // The index uses the state before this event, so a modifier's release is looked up in its own
    // plane (Ctrl at 0x41D, not 0x1D) and needs its entry there too.
    const int i = TerminalKeyIndex(session, high, virtual_key);
    const KEYMAPENTRY* map = session.key_map_record.key_map;
    const KEYMAPENTRY entry =
        map != nullptr && i >= 0 && i < KM_KEY_COUNT ? map[i] : KEYMAPENTRY(KM_UNASSIGNED_KEY);
    const int kind = KME_KIND(entry);
    const int value = KME_VALUE(entry);
    // The host gets the raw code at once, 0x1E for a press and 0x9E for its release; the map is
    // still consulted below to keep the modifier and lock state right.
    if (scan_code_mode != 0) {
        RingPutByte(std::uint8_t((high & 0x7F) | (released ? 0x80 : 0)));
        DrainOutputRing();
    }
    if (released && kind != KMK_MODIFIER) return 1;
    const bool big = session.key_map_record.keyboard_size != 84;
    std::uint32_t& st = session.key_state;
    if (kind == KMK_MODIFIER) {
        switch (value) {
        case 0:
            st = released ? st & ~kKeyShift : st | kKeyShift;
            break;
        case 1:
            if (!released) {
                // Windows reports Alt Gr as Ctrl followed by Alt, so Alt arriving while Ctrl is
                // down replaces Ctrl. Alt first and then Ctrl stays a true Ctrl+Alt.
                if (big && (st & kKeyCtrl) != 0)
                    st = (st & ~kKeyCtrl) | kKeyAltGr;
                else
                    st |= kKeyAlt;
            } else {
                if (big && (st & kKeyAltGr) != 0)
                    st &= ~kKeyAltGr;
                else
                    st &= ~kKeyAlt;
            }
            break;
        case 2:
            if (!released)
                st |= kKeyCtrl;
            else if ((st & kKeyAltGr) != 0)
                st &= ~kKeyAltGr;
            else
                st &= ~kKeyCtrl;
            break;
        case 3:
            if (!released) {
                if (big && (st & kKeyCtrl) != 0) st &= ~kKeyCtrl;
                st |= kKeyAltGr;
            } else {
                st &= ~kKeyAltGr;
            }
            break;
        default:
            break;
        }
        return 0;
    }
    // Releases have returned above, so a lock toggles on the press alone. lock_lights leaves the
    // change for SyncLockLights to pass on.
    if (kind == KMK_LOCK && (value == 0 || value == 1 || value == 9)) {
        st ^= value == 0 ? kKeyCapsLock : kKeyNumLock;
        session.lock_lights = true;
        return 0;
    }
    if (kind == KMK_UNASSIGNED) return 0;
    if (scan_code_mode != 0) return 0;
    PerformKeyEntry(entry, 0);
    return 1;
}

void SendTerminalFunction(int function) {
    // Hold screen and transport enter are actions of the terminal and queue nothing; other
    // functions queue their string, if they have one.
    switch (EmuKeyAction(function)) {
    case kEmuKeyHoldScreen:
        ToggleHoldScreen();
        return;
    case kEmuKeyTransportEnter:
        SendTransportEnter();
        return;
    default:
        break;
    }
    if (const char* s = EmuKeyString(function)) RingPutString(s);
}

// names picks the table for script and macro names: 1 for the keypad's, anything else for the
// keyboard's.
void PerformKeyEntry(KEYMAPENTRY entry, int names) {
    const int value = KME_VALUE(entry);
    switch (KME_KIND(entry)) {
    case KMK_CHARACTER:
        RingPutKeyChar(value);
        break;
    case KMK_FUNCTION: {
        int function = value;
        const SessionProfile& p = app().current;
        if (function == kFunctionBackspace && p.backspace_code == 0) function = kFunctionDelete;
        if (function == kFunctionAnswerback && (p.mode_word3 & 0x0002) == 0) break;
        SendTerminalFunction(function);
        break;
    }
    case KMK_SCRIPT:
    case KMK_MACRO: {
        KEYNAMETABLE* table = names_of(names);
        std::array<char, 128> buffer{};
        const int n = table != nullptr ? GetName(table, value, buffer.data(), int(buffer.size()),
                                                 nullptr, nullptr)
                                       : 0;
        if (n <= 0) break;
        if (KME_KIND(entry) == KMK_MACRO) {
            // A macro is sent by its length, so a zero byte inside it goes out too; a script name
            // ends at its first zero.
            for (int i = 0; i < n && i < int(buffer.size()); ++i)
                RingPutByte(static_cast<std::uint8_t>(buffer[std::size_t(i)]));
        } else {
            buffer.back() = '\0';
            StartScript(buffer.data());
        }
        break;
    }
    default:
        break;
    }
}

void ReleaseModifiers(TermSession& session, int scan_code_mode) {
    std::uint32_t& st = session.key_state;
    if (scan_code_mode != 0) {
        // Each held modifier is released for the host by its scan code with 0x80 added, such as
        // 0x2A giving 0xAA for Shift. The lock bits are not touched.
        if ((st & kKeyShift) != 0) RingPutByte(0xAA);
        if ((st & kKeyCtrl) != 0) RingPutByte(0x9D);
        if ((st & kKeyAlt) != 0) RingPutByte(0xB8);
        if ((st & kKeyAltGr) != 0) RingPutByte(0x80);
    }
    st &= ~(kKeyShift | kKeyCtrl | kKeyAlt | kKeyAltGr);
}

void SyncLockLights(unsigned virtual_key) {
    TermSession* s = term_session();
    if (s == nullptr || (s->key_state & kKeySynchronised) == 0) return;
    if (!s->lock_lights && virtual_key != VK_CAPITAL && virtual_key != VK_NUMLOCK) return;
    s->lock_lights = false;
    std::array<BYTE, 256> keys{};
    GetKeyboardState(keys.data());
    // Bit 0 is the toggle and 0x80 means pressed, so only bit 0 is replaced: 0x81 with the lock
    // off becomes 0x80.
    keys[VK_CAPITAL] = BYTE((keys[VK_CAPITAL] & ~1) | ((s->key_state & kKeyCapsLock) ? 1 : 0));
    keys[VK_NUMLOCK] = BYTE((keys[VK_NUMLOCK] & ~1) | ((s->key_state & kKeyNumLock) ? 1 : 0));
    SetKeyboardState(keys.data());
    if (s->keyboard_window != nullptr && IsWindow(s->keyboard_window))
        SendMessageA(s->keyboard_window, WM_KEYDOWN, VK_NUMLOCK, 0);
}

void SyncKeyStateOnFocus() {
    TermSession* s = term_session();
    if (s == nullptr) return;
    std::array<BYTE, 256> keys{};
    GetKeyboardState(keys.data());
    std::uint32_t& st = s->key_state;
    auto set = [&st](std::uint32_t bit, bool on) { st = on ? st | bit : st & ~bit; };
    set(kKeyAlt, (keys[VK_MENU] & 0x80) != 0);
    set(kKeyCtrl, (keys[VK_CONTROL] & 0x80) != 0);
    set(kKeyShift, (keys[VK_SHIFT] & 0x80) != 0);
    // Caps Lock is taken from Windows just on the first call after a blur; a repeated call keeps
    // the session's own value.
    if ((st & kKeySynchronised) == 0) set(kKeyCapsLock, (keys[VK_CAPITAL] & 1) != 0);
    set(kKeyNumLock, (keys[VK_NUMLOCK] & 1) != 0);
    SetKeyboardState(keys.data());
    s->lock_lights = false;
    st |= kKeySynchronised;
}

void WriteLocksOnBlur() {
    TermSession* s = term_session();
    if (s == nullptr) return;
    // With the bit clear, SyncLockLights does nothing until the next focus, which then reads Caps
    // Lock afresh.
    s->key_state &= ~kKeySynchronised;
    std::array<BYTE, 256> keys{};
    GetKeyboardState(keys.data());
    keys[VK_CAPITAL] = BYTE((keys[VK_CAPITAL] & ~1) | ((s->key_state & kKeyCapsLock) ? 1 : 0));
    keys[VK_NUMLOCK] = BYTE((keys[VK_NUMLOCK] & ~1) | ((s->key_state & kKeyNumLock) ? 1 : 0));
    SetKeyboardState(keys.data());
}

} // namespace trmvue32
