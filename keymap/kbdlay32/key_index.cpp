// Where a key's entry lies in the KeyMap: extended keys moved off the plain ones, the shift
// planes, and the Num Lock and Caps Lock rules.
#include "key_map_model.h"

#include <algorithm>

namespace kbdlay32 {

int MoveExtendedKey(int scan_code, bool extended, int keyboard_size) {
    if (!extended) return scan_code;
    const bool japanese = keyboard_size == 106;
    if (scan_code > 68) return (scan_code | 0x20) - (japanese ? 4 : 0);
    if (scan_code >= 49 && scan_code <= 63) return scan_code + 36;
    if (scan_code >= 17 && scan_code <= 31) return japanese ? scan_code + 89 : (scan_code | 0x60);
    return scan_code;
}

bool IsKeypadKey(int key_code, int keyboard_size) {
    if (key_code >= 71 && key_code <= 83) return key_code != 74 && key_code != 78;
    constexpr std::array enhanced{55, 89, 101};
    constexpr std::array japanese{55, 89, 97};
    constexpr std::array host{1, 69, 46};
    auto among = [key_code](const auto& codes) {
        return std::find(codes.begin(), codes.end(), key_code) != codes.end();
    };
    switch (keyboard_size) {
    case 84:
        return false;
    case 101:
    case 102:
        return among(enhanced);
    case 106:
        return among(japanese);
    default:
        return among(host);
    }
}

int KeyIndex(const KEYMAPRECORD& record, const ShiftState& state, int scan_code, bool extended) {
    const int key = MoveExtendedKey(scan_code, extended, record.keyboard_size) & 0xFF;
    const bool num_lock_flip = state.num_lock && IsKeypadKey(key, record.keyboard_size);
    int plane = 0;
    if (state.alt_gr) plane |= KMP_ALTGR;
    if (state.alt) plane = (plane | KMP_ALT) & ~KMP_ALTGR;
    // Alt Gr keeps its own plane only alone: with another shift key it counts as Alt.
    auto alt_gr_to_alt = [&plane] {
        if (plane & KMP_ALTGR) plane = (plane & ~KMP_ALTGR) | KMP_ALT;
    };
    if (state.ctrl) {
        plane |= KMP_CTRL;
        alt_gr_to_alt();
    }
    if (state.shift) {
        plane |= KMP_SHIFT;
        alt_gr_to_alt();
    }
    if (num_lock_flip) plane ^= KMP_SHIFT;
    int index = plane + key;
    if (state.caps_lock && record.key_map && (record.key_map[index] & KME_CAPS)) index ^= KMP_SHIFT;
    return index;
}

} // namespace kbdlay32
