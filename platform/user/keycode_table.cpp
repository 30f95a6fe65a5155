// The keyboard tables: evdev codes to set-1 scan codes and virtual keys, and the characters of
// the US layout.
#include "keycode_table.h"

#include <array>

namespace kvt::user {
namespace {

// Translates between X keycodes, scan codes, virtual keys and characters by searching constant
// tables from the top, keeping no state between calls. An arriving key event goes through
// key_from_x_keycode, while vk_from_scan and scan_from_vk search the same rows by other columns,
// so row order decides the answer when several rows match. character_for_key uses separate
// character tables and the key state its caller passes in. MapVirtualKeyA offers the scan and
// character lookups to programs. In the lookups that return a number, 0 means nothing was found.
struct Entry {
    // The X keycode less 8.
    unsigned evdev;
    BYTE scan;
    bool extended;
    BYTE vk;
    // The virtual key that key_event substitutes while Num Lock is off, or 0 when Num Lock makes
    // no difference to the key.
    BYTE vk_without_numlock;
};

// Shift, Ctrl and Alt rows hold the generic virtual key; left and right differ by scan code for
// Shift (0x2A and 0x36) and by the extended flag for Ctrl and Alt. Each pair of scan code and
// extended flag must stay unique, or vk_from_scan would never reach the later row.
constexpr std::array keys{
    Entry{1, 0x01, false, VK_ESCAPE, 0},
    Entry{2, 0x02, false, '1', 0},
    Entry{3, 0x03, false, '2', 0},
    Entry{4, 0x04, false, '3', 0},
    Entry{5, 0x05, false, '4', 0},
    Entry{6, 0x06, false, '5', 0},
    Entry{7, 0x07, false, '6', 0},
    Entry{8, 0x08, false, '7', 0},
    Entry{9, 0x09, false, '8', 0},
    Entry{10, 0x0A, false, '9', 0},
    Entry{11, 0x0B, false, '0', 0},
    Entry{12, 0x0C, false, VK_OEM_MINUS, 0},
    Entry{13, 0x0D, false, VK_OEM_PLUS, 0},
    Entry{14, 0x0E, false, VK_BACK, 0},
    Entry{15, 0x0F, false, VK_TAB, 0},
    Entry{16, 0x10, false, 'Q', 0},
    Entry{17, 0x11, false, 'W', 0},
    Entry{18, 0x12, false, 'E', 0},
    Entry{19, 0x13, false, 'R', 0},
    Entry{20, 0x14, false, 'T', 0},
    Entry{21, 0x15, false, 'Y', 0},
    Entry{22, 0x16, false, 'U', 0},
    Entry{23, 0x17, false, 'I', 0},
    Entry{24, 0x18, false, 'O', 0},
    Entry{25, 0x19, false, 'P', 0},
    Entry{26, 0x1A, false, VK_OEM_4, 0},
    Entry{27, 0x1B, false, VK_OEM_6, 0},
    Entry{28, 0x1C, false, VK_RETURN, 0},
    Entry{29, 0x1D, false, VK_CONTROL, 0},
    Entry{30, 0x1E, false, 'A', 0},
    Entry{31, 0x1F, false, 'S', 0},
    Entry{32, 0x20, false, 'D', 0},
    Entry{33, 0x21, false, 'F', 0},
    Entry{34, 0x22, false, 'G', 0},
    Entry{35, 0x23, false, 'H', 0},
    Entry{36, 0x24, false, 'J', 0},
    Entry{37, 0x25, false, 'K', 0},
    Entry{38, 0x26, false, 'L', 0},
    Entry{39, 0x27, false, VK_OEM_1, 0},
    Entry{40, 0x28, false, VK_OEM_7, 0},
    Entry{41, 0x29, false, VK_OEM_3, 0},
    Entry{42, 0x2A, false, VK_SHIFT, 0},
    Entry{43, 0x2B, false, VK_OEM_5, 0},
    Entry{44, 0x2C, false, 'Z', 0},
    Entry{45, 0x2D, false, 'X', 0},
    Entry{46, 0x2E, false, 'C', 0},
    Entry{47, 0x2F, false, 'V', 0},
    Entry{48, 0x30, false, 'B', 0},
    Entry{49, 0x31, false, 'N', 0},
    Entry{50, 0x32, false, 'M', 0},
    Entry{51, 0x33, false, VK_OEM_COMMA, 0},
    Entry{52, 0x34, false, VK_OEM_PERIOD, 0},
    Entry{53, 0x35, false, VK_OEM_2, 0},
    Entry{54, 0x36, false, VK_SHIFT, 0},
    Entry{55, 0x37, false, VK_MULTIPLY, 0},
    Entry{56, 0x38, false, VK_MENU, 0},
    Entry{57, 0x39, false, VK_SPACE, 0},
    Entry{58, 0x3A, false, VK_CAPITAL, 0},
    Entry{59, 0x3B, false, VK_F1, 0},
    Entry{60, 0x3C, false, VK_F2, 0},
    Entry{61, 0x3D, false, VK_F3, 0},
    Entry{62, 0x3E, false, VK_F4, 0},
    Entry{63, 0x3F, false, VK_F5, 0},
    Entry{64, 0x40, false, VK_F6, 0},
    Entry{65, 0x41, false, VK_F7, 0},
    Entry{66, 0x42, false, VK_F8, 0},
    Entry{67, 0x43, false, VK_F9, 0},
    Entry{68, 0x44, false, VK_F10, 0},
    Entry{69, 0x45, true, VK_NUMLOCK, 0},
    Entry{70, 0x46, false, VK_SCROLL, 0},
    Entry{71, 0x47, false, VK_NUMPAD7, VK_HOME},
    Entry{72, 0x48, false, VK_NUMPAD8, VK_UP},
    Entry{73, 0x49, false, VK_NUMPAD9, VK_PRIOR},
    Entry{74, 0x4A, false, VK_SUBTRACT, 0},
    Entry{75, 0x4B, false, VK_NUMPAD4, VK_LEFT},
    Entry{76, 0x4C, false, VK_NUMPAD5, VK_CLEAR},
    Entry{77, 0x4D, false, VK_NUMPAD6, VK_RIGHT},
    Entry{78, 0x4E, false, VK_ADD, 0},
    Entry{79, 0x4F, false, VK_NUMPAD1, VK_END},
    Entry{80, 0x50, false, VK_NUMPAD2, VK_DOWN},
    Entry{81, 0x51, false, VK_NUMPAD3, VK_NEXT},
    Entry{82, 0x52, false, VK_NUMPAD0, VK_INSERT},
    Entry{83, 0x53, false, VK_DECIMAL, VK_DELETE},
    Entry{86, 0x56, false, VK_OEM_102, 0},
    Entry{87, 0x57, false, VK_F11, 0},
    Entry{88, 0x58, false, VK_F12, 0},
    Entry{96, 0x1C, true, VK_RETURN, 0},
    Entry{97, 0x1D, true, VK_CONTROL, 0},
    Entry{98, 0x35, true, VK_DIVIDE, 0},
    Entry{99, 0x37, true, VK_SNAPSHOT, 0},
    Entry{100, 0x38, true, VK_MENU, 0},
    Entry{102, 0x47, true, VK_HOME, 0},
    Entry{103, 0x48, true, VK_UP, 0},
    Entry{104, 0x49, true, VK_PRIOR, 0},
    Entry{105, 0x4B, true, VK_LEFT, 0},
    Entry{106, 0x4D, true, VK_RIGHT, 0},
    Entry{107, 0x4F, true, VK_END, 0},
    Entry{108, 0x50, true, VK_DOWN, 0},
    Entry{109, 0x51, true, VK_NEXT, 0},
    Entry{110, 0x52, true, VK_INSERT, 0},
    Entry{111, 0x53, true, VK_DELETE, 0},
    Entry{119, 0x45, false, VK_PAUSE, 0},
    Entry{125, 0x5B, true, VK_LWIN, 0},
    Entry{126, 0x5C, true, VK_RWIN, 0},
    Entry{127, 0x5D, true, VK_APPS, 0},
    Entry{183, 0x64, false, VK_F13, 0},
    Entry{184, 0x65, false, VK_F14, 0},
    Entry{185, 0x66, false, VK_F15, 0},
    Entry{186, 0x67, false, VK_F16, 0},
    Entry{187, 0x68, false, VK_F17, 0},
    Entry{188, 0x69, false, VK_F18, 0},
    Entry{189, 0x6A, false, VK_F19, 0},
    Entry{190, 0x6B, false, VK_F20, 0},
    Entry{191, 0x6C, false, VK_F21, 0},
    Entry{192, 0x6D, false, VK_F22, 0},
    Entry{193, 0x6E, false, VK_F23, 0},
    Entry{194, 0x76, false, VK_F24, 0},
};

// The characters a key gives without and with Shift. Keys that Shift does not change, such as
// Space or Enter, repeat the same character in both columns.
struct Characters {
    BYTE vk;
    char plain;
    char shifted;
};

// The US layout's printable keys; letters are handled apart (Caps Lock applies to them only).
constexpr std::array characters{
    Characters{'1', '1', '!'},          Characters{'2', '2', '@'},
    Characters{'3', '3', '#'},          Characters{'4', '4', '$'},
    Characters{'5', '5', '%'},          Characters{'6', '6', '^'},
    Characters{'7', '7', '&'},          Characters{'8', '8', '*'},
    Characters{'9', '9', '('},          Characters{'0', '0', ')'},
    Characters{VK_OEM_MINUS, '-', '_'}, Characters{VK_OEM_PLUS, '=', '+'},
    Characters{VK_OEM_4, '[', '{'},     Characters{VK_OEM_6, ']', '}'},
    Characters{VK_OEM_1, ';', ':'},     Characters{VK_OEM_7, '\'', '"'},
    Characters{VK_OEM_3, '`', '~'},     Characters{VK_OEM_5, '\\', '|'},
    Characters{VK_OEM_COMMA, ',', '<'}, Characters{VK_OEM_PERIOD, '.', '>'},
    Characters{VK_OEM_2, '/', '?'},     Characters{VK_OEM_102, '\\', '|'},
    Characters{VK_SPACE, ' ', ' '},     Characters{VK_MULTIPLY, '*', '*'},
    Characters{VK_ADD, '+', '+'},       Characters{VK_SUBTRACT, '-', '-'},
    Characters{VK_DECIMAL, '.', '.'},   Characters{VK_DIVIDE, '/', '/'},
    Characters{VK_RETURN, '\r', '\r'},  Characters{VK_BACK, '\b', '\b'},
    Characters{VK_TAB, '\t', '\t'},     Characters{VK_ESCAPE, 0x1B, 0x1B},
};

// Ctrl with these makes a control character.
constexpr std::array<std::pair<BYTE, char>, 5> control_characters{
    {{VK_OEM_4, 0x1B}, {VK_OEM_5, 0x1C}, {VK_OEM_6, 0x1D}, {VK_BACK, 0x7F}, {VK_RETURN, 0x0A}}};

} // namespace

// X keycodes are evdev codes plus 8: keycode 38 becomes 30, the row of 'A' with scan code 0x1E.
// Both virtual keys are returned because the table knows nothing of Num Lock; key_event picks one.
// An empty result makes key_event drop the event.
std::optional<KeyCode> key_from_x_keycode(unsigned x_keycode) {
    // The subtraction below is unsigned and would wrap round for smaller values.
    if (x_keycode < 8) return std::nullopt;
    for (const Entry& e : keys)
        if (e.evdev == x_keycode - 8)
            return KeyCode{e.scan, e.extended, e.vk, e.vk_without_numlock};
    return std::nullopt;
}

// The flag is part of the match because keys share scan codes: 0x35 is VK_OEM_2 without it and
// VK_DIVIDE with it. The result comes from the vk column, whatever the state of Num Lock.
UINT vk_from_scan(UINT scan, bool extended) {
    for (const Entry& e : keys)
        if (e.scan == scan && e.extended == extended) return e.vk;
    return 0;
}

// The first row whose vk column matches wins, so VK_RETURN gives the main key and VK_SHIFT the
// left one, 0x2A. For VK_HOME the keypad row is passed over and the later row returns 0x47.
UINT scan_from_vk(UINT vk) {
    for (const Entry& e : keys)
        if (e.vk == vk || (e.vk_without_numlock == vk && vk != 0)) {
            // The navigation keys also sit on the keypad; the dedicated key wins.
            if (e.vk_without_numlock == vk) continue;
            // The extended flag is not reported, so VK_LEFT and VK_NUMPAD4 both give 0x4B and a
            // caller cannot tell them apart from the result.
            return e.scan;
        }
    return 0;
}

// The state must point to a table indexed by virtual key, 256 bytes as in KeyTable, where 0x80
// means down and 0x01 toggled on. Only the generic modifier entries are read, so a caller that
// sets just VK_LSHIFT gets unshifted characters. The tests run from control characters through
// letters and keypad digits to the character table.
int character_for_key(UINT vk, const BYTE* state) {
    bool shift = state[VK_SHIFT] & 0x80;
    bool control = state[VK_CONTROL] & 0x80;
    bool alt = state[VK_MENU] & 0x80;
    bool caps = state[VK_CAPITAL] & 0x01;
    // Ctrl together with Alt is AltGr, as in key_event, so that pair skips this block and gives
    // ordinary characters.
    if (control && !alt) {
        // Ctrl+A to Ctrl+Z give 1 to 26, so Ctrl+C is 'C' - 'A' + 1 = 3. Shift and Caps Lock play
        // no part.
        if (vk >= 'A' && vk <= 'Z') return int(vk - 'A' + 1);
        for (auto [key, ch] : control_characters)
            if (key == vk) return ch;
        if (vk == '2' && shift) return 0; // Ctrl+@ is NUL: no character reported
        if (vk == VK_SPACE) return ' ';
        return 0;
    }
    // Letter virtual keys equal the capital letters' ASCII codes. Shift and Caps Lock cancel each
    // other: either one alone gives 'A', both together give 'a'.
    if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? int(vk) : int(vk - 'A' + 'a');
    // The digit comes from the distance to VK_NUMPAD0, so VK_NUMPAD7 gives '7'. With Num Lock off,
    // key_event has already replaced these keys by the navigation ones.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return int('0' + vk - VK_NUMPAD0);
    for (const Characters& c : characters)
        if (c.vk == vk) return BYTE(shift ? c.shifted : c.plain);
    return 0;
}

} // namespace kvt::user

extern "C" {

// Map types without a case give 0, the same answer as a code that is not found.
KVT_API UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType) {
    using namespace kvt::user;
    switch (uMapType) {
    case MAPVK_VK_TO_VSC:
        return scan_from_vk(uCode);
    case MAPVK_VSC_TO_VK:
        // Only the low byte is looked up, and among the rows without the extended flag: 0x35 gives
        // VK_OEM_2, while 0x5B, which has only an extended row, gives 0.
        return vk_from_scan(uCode & 0xFF, false);
    case MAPVK_VK_TO_CHAR: {
        // A state with no key down and no toggle on selects the unshifted column, so VK_OEM_1
        // gives ';' and not ':'.
        BYTE none[256] = {};
        return UINT(character_for_key(uCode, none));
    }
    default:
        return 0;
    }
}

} // extern "C"
