// The byte strings the terminal functions send in the VT families and in PC ANSI, chosen by the
// modes in force, and the host form of typed characters.
#include "key_screen.h"

#include <array>

namespace trmvue32 {

namespace {

// Mode bits the keyboard reads.
constexpr std::uint16_t kCursorKeysApplication = 0x0001; // word 1
constexpr std::uint16_t kVt52Family = 0x0002;            // word 1
constexpr std::uint16_t kKeypadApplication = 0x0400;     // word 1
constexpr std::uint16_t kVt220Operation = 0x0001;        // word 2
constexpr std::uint16_t kKeyboardLocked = 0x0004;        // word 2
constexpr std::uint16_t kAnswerbackEnabled = 0x0004;     // word 3
constexpr std::uint16_t kSevenBitControls = 0x0010;      // word 3

// F6..F20: the DEC key codes of CSI n ~.
constexpr std::array<int, 15> kFunctionKeyCodes = {17, 18, 19, 20, 21, 23, 24, 25,
                                                   26, 28, 29, 31, 32, 33, 34};

// Keypad 0-9, then `.`, `,`, `-` and Enter: the numeric character and the application final.
struct KeypadKey {
    // Sent as is, without any prefix, while the keypad application bit is clear.
    char numeric;
    // The last byte of the application form, sent after SS3, or after ESC ? in VT52 mode.
    char application;
};
// The position fixes the function number: KeyString reads entry number - 45, so 45 sends 0, 54
// sends 9 and 58 is Enter. Reordering the rows would remap the keys.
constexpr std::array<KeypadKey, 14> kKeypad = {{
    {'0', 'p'},
    {'1', 'q'},
    {'2', 'r'},
    {'3', 's'},
    {'4', 't'},
    {'5', 'u'},
    {'6', 'v'},
    {'7', 'w'},
    {'8', 'x'},
    {'9', 'y'},
    {'.', 'n'},
    {',', 'l'},
    {'-', 'm'},
    {'\r', 'M'},
}};

// Terminal functions 59..65 send one fixed control or character.
constexpr std::array<char, 7> kSingleBytes = {0x1B, 0x08, 0x0A, 0x7F, 0x09, 0x0D, ' '};

// Hold Screen and Enter are reported by SpecialKeyAction alone; KeyString has no branch for 66 or
// 67 and returns nothing for them.
constexpr int kHoldScreen = 66;
constexpr int kEnter = 67;
constexpr int kAnswerback = 68;
constexpr int kHome = 86;

// PC ANSI functions 1..48 send ESC [ and one final; 49..60 are the keypad's strings.
constexpr std::string_view kAnsiFinals = "MNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz@[\\]^_`{";
// Entry number - 49 belongs to the function: 49 sends ESC [ H, 52 a plain minus and 60 ESC [ L.
constexpr std::array<std::string_view, 12> kAnsiKeypad = {
    "\x1b[H", "\x1b[A", "\x1b[I", "-",      "\x1b[D", "\x1b[E",
    "\x1b[C", "+",      "\x1b[F", "\x1b[B", "\x1b[G", "\x1b[L",
};

} // namespace

bool KeyScreen::keyboard_locked() const {
    return mode_bit(ModeWord::second, kKeyboardLocked);
}

// The callers build their bytes in temporaries, so the copy in returned_ is what keeps the view
// valid after KeyString returns. The next call that hands out a string overwrites it.
std::optional<std::string_view> KeyScreen::hand_out(std::string_view bytes) {
    returned_.assign(bytes);
    return std::string_view(returned_);
}

// ---- the VT families -----------------------------------------------------------------------

KeyAction VtScreen::SpecialKeyAction(int number) const {
    if (number == kHoldScreen) return KeyAction::toggle_hold;
    if (number == kEnter) return KeyAction::transport_enter;
    return KeyAction::none;
}

// The lock is tested before the number, so a locked keyboard sends nothing whatever the key. After
// that each range of numbers has its own branch, and a number outside them all gives nothing.
std::optional<std::string_view> VtScreen::KeyString(int number) {
    if (keyboard_locked()) return std::nullopt;
    const bool vt220 = mode_bit(ModeWord::second, kVt220Operation);
    // Eight-bit introducers need VT220 operation as well as a clear seven-bit flag; a VT100 or
    // VT52 setting gets the ESC forms whatever word 3 holds.
    const bool eight_bit = vt220 && !mode_bit(ModeWord::third, kSevenBitControls);
    const bool vt52 = mode_bit(ModeWord::first, kVt52Family);
    const std::string csi = eight_bit ? "\x9b" : "\x1b[";
    const std::string ss3 = eight_bit ? "\x8f" : "\x1bO";

    if (number >= 1 && number <= 15) {
        // Functions 1 to 15 are F6 to F20. Number 6 is F11: index 5 holds 23, which gives CSI 23
        // ~.
        if (vt220)
            return hand_out(csi + std::to_string(kFunctionKeyCodes[std::size_t(number - 1)]) + "~");
        // Outside VT220 operation F11, F12 and F13 send ESC, BS and LF, and the other keys of this
        // range send nothing.
        if (number == 6) return hand_out("\x1b");
        if (number == 7) return hand_out("\x08");
        if (number == 8) return hand_out("\x0a");
        return std::nullopt;
    }
    if (number >= 16 && number <= 30) {
        if (!vt220) return std::nullopt;
        // Number 16 reads slot 0 (F6) and number 30 slot 14 (F20). A key defined as an empty text
        // yields an empty string, which differs from the nothing of an undefined key.
        const std::optional<std::string_view> defined = keys_.get(number - 16);
        if (!defined) return std::nullopt;
        return hand_out(*defined);
    }
    if (number >= 31 && number <= 36) {
        if (!vt220) return std::nullopt;
        // Number 31 gives CSI 1 ~ and number 36 gives CSI 6 ~.
        return hand_out(csi + std::to_string(number - 30) + "~");
    }
    if (number >= 37 && number <= 40) {
        const char final_byte = char('A' + (number - 37));
        // VT52 is tested first, so there the cursor key application bit has no effect.
        if (vt52) return hand_out(std::string("\x1b") + final_byte);
        if (mode_bit(ModeWord::first, kCursorKeysApplication)) return hand_out(ss3 + final_byte);
        return hand_out(csi + final_byte);
    }
    if (number >= 41 && number <= 44) {
        const char final_byte = char('P' + (number - 41));
        if (vt52) return hand_out(std::string("\x1b") + final_byte);
        return hand_out(ss3 + final_byte);
    }
    if (number >= 45 && number <= 58) {
        const KeypadKey key = kKeypad[std::size_t(number - 45)];
        // Numeric mode is decided before the family, so a VT52 keypad sends plain characters too
        // until the application bit is set.
        if (!mode_bit(ModeWord::first, kKeypadApplication))
            return hand_out(std::string(1, key.numeric));
        if (vt52) return hand_out(std::string("\x1b?") + key.application);
        return hand_out(ss3 + key.application);
    }
    if (number >= 59 && number <= 65)
        return hand_out(std::string(1, kSingleBytes[std::size_t(number - 59)]));
    if (number == kAnswerback) {
        if (!mode_bit(ModeWord::third, kAnswerbackEnabled)) return std::nullopt;
        return hand_out(answerback());
    }
    // Home keeps the seven-bit introducer even when eight-bit controls are in force.
    if (number == kHome) return hand_out("\x1b[H");
    return std::nullopt;
}

std::uint8_t VtScreen::KeyCharacter(std::uint8_t c) {
    if (keyboard_locked()) return 0;
    // The table is held by reference, so a reload for another national set takes effect with the
    // next character.
    return pc_to_host_[c];
}

// ---- PC ANSI -------------------------------------------------------------------------------

std::optional<std::string_view> AnsiScreen::KeyString(int number) {
    if (keyboard_locked()) return std::nullopt;
    // The host's string for functions 13 to 24 comes before the built-in one. An undefined slot
    // falls through to the finals below: 13 then sends ESC [ Y, from index 12.
    if (number >= kFirstDefinedKey && number <= 24) {
        if (const std::optional<std::string_view> defined = keys_.get(number - kFirstDefinedKey))
            return hand_out(*defined);
    }
    if (number >= 1 && number <= 48)
        return hand_out(std::string("\x1b[") + kAnsiFinals[std::size_t(number - 1)]);
    if (number >= 49 && number <= 60) return hand_out(kAnsiKeypad[std::size_t(number - 49)]);
    return std::nullopt;
}

} // namespace trmvue32
