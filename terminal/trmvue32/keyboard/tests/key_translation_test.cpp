// Key map indexes from scan codes and the terminal's shift state, and the shift state kept by
// the modifier entries; the cases are those of the key translation rules (the 101- and
// 106-key keyboards' extended keys, Ctrl+Break, the keypad under Num Lock, Alt Gr reported as
// Ctrl then Alt).
#include "key_translation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace trmvue32;

constexpr unsigned kExtended = 0x100;

TEST(KeyIndex, ExtendedKeysShiftsAndNumLock) {
    const struct {
        int size;
        unsigned high;
        unsigned vk;
        std::uint32_t state;
        int index;
    } cases[] = {
        {101, 0x1D | kExtended, VK_CONTROL, 0, 0x7D},        // right Ctrl
        {101, 0x48 | kExtended, VK_UP, 0, 0x68},             // grey arrow Up
        {101, 0x35 | kExtended, VK_DIVIDE, 0, 0x59},         // keypad /
        {101, 0x46 | kExtended, VK_CANCEL, kKeyCtrl, 0x445}, // Ctrl+Break
        {106, 0x48 | kExtended, VK_UP, 0, 0x64},
        {106, 0x1D | kExtended, VK_CONTROL, 0, 0x76},
        {101, 0x47, VK_NUMPAD7, 0, 0x147}, // keypad 7 with the system's Num Lock
        {101, 0x47, VK_HOME, 0, 0x47},
        {101, 0x1E, 'A', kKeyShift, 0x11E},
        {101, 0x1E, 'A', kKeyAlt, 0x21E},
        {101, 0x1E, 'A', kKeyCtrl | kKeyAlt, 0x61E},
        {101, 0x1E, 'A', kKeyAltGr, 0x81E},
        {101, 0x1E, 'A', kKeyAltGr | kKeyShift, 0x31E}, // Alt Gr with Shift: the Alt plane
        {84, 0x48 | kExtended, VK_UP, 0, 0x48},         // the 84-key keyboard has none
    };
    for (const auto& c : cases) {
        TermSession s;
        s.key_map_record.keyboard_size = WORD(c.size);
        s.key_state = c.state;
        EXPECT_EQ(TerminalKeyIndex(s, c.high, c.vk), c.index)
            << std::hex << c.size << " " << c.high << " " << c.state;
    }
}

TEST(KeyIndex, CapsLockFlipsShiftOnlyForKeysMarkedForIt) {
    std::vector<KEYMAPENTRY> map(KM_KEY_COUNT, KM_UNASSIGNED_KEY);
    map[0x1E] = KEYMAPENTRY(KME_MAKE(KMK_CHARACTER, 'a') | KME_CAPS);
    map[0x11E] = KEYMAPENTRY(KME_MAKE(KMK_CHARACTER, 'A') | KME_CAPS);
    map[0x02] = KME_MAKE(KMK_CHARACTER, '1');
    TermSession s;
    s.key_map_record.keyboard_size = 101;
    s.key_map_record.key_map = map.data();
    s.key_state = kKeyCapsLock;
    EXPECT_EQ(TerminalKeyIndex(s, 0x1E, 'A'), 0x11E);
    EXPECT_EQ(TerminalKeyIndex(s, 0x02, '1'), 0x02);
    s.key_state = kKeyCapsLock | kKeyShift;
    EXPECT_EQ(TerminalKeyIndex(s, 0x1E, 'A'), 0x1E);
}

TEST(KeyState, AltGrReportedAsCtrlThenAltEndsAsAltGr) {
    std::vector<KEYMAPENTRY> map(KM_KEY_COUNT, KM_UNASSIGNED_KEY);
    for (int plane : {0, 0x100, 0x200, 0x400, 0x600, 0x800}) {
        map[std::size_t(plane + 0x1D)] = KME_MAKE(KMK_MODIFIER, 2); // Ctrl
        map[std::size_t(plane + 0x38)] = KME_MAKE(KMK_MODIFIER, 1); // Alt
    }
    TermSession s;
    s.key_map_record.keyboard_size = 102;
    s.key_map_record.key_map = map.data();
    auto key = [&](unsigned scan, bool up) {
        const LPARAM l = LPARAM(1u | scan << 16 | (up ? 0xC0000000u : 0u));
        return TranslateKeyEvent(s, l, 0, 0);
    };
    EXPECT_EQ(key(0x1D, false), 0);
    EXPECT_EQ(key(0x38, false), 0);
    EXPECT_EQ(s.key_state & (kKeyCtrl | kKeyAltGr | kKeyAlt), kKeyAltGr);
    EXPECT_EQ(TerminalKeyIndex(s, 0x10, 'Q'), 0x810);
    key(0x38, true);
    EXPECT_EQ(s.key_state & kKeyAltGr, 0u);
    // Released non-modifier keys are consumed; nothing else changes.
    EXPECT_EQ(key(0x10, true), 1);
}

} // namespace
