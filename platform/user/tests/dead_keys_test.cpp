// Dead keys marked by the X layout: TranslateMessage posts WM_DEADCHAR for the accent and
// composes it with the next character, or passes both on when they do not compose.
#include "recorder.h"
#include "testing/user_input.h"
#include "user/dead_keys.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvt::user::tests;

namespace {

// These are hardware keycodes, so which letter a tap gives still depends on the X layout. The
// tests expect q and e at these positions and the apostrophe on the key that is marked dead.
constexpr unsigned x_key_apostrophe = 48;
constexpr unsigned x_key_e = 26;
constexpr unsigned x_key_q = 24;
constexpr unsigned x_key_space = 65;
constexpr unsigned long keysym_dead_acute = 0xFE51;
constexpr unsigned long keysym_apostrophe = 0x27;

class DeadKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recording_class();
        hwnd = CreateWindowExA(0, "Recording", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // Key messages go to the focused window, so without this the recorder would see none of
        // the taps.
        SetFocus(hwnd);
        kvt::testing::pump_messages();
        kvt::user::note_x_keysym(x_key_apostrophe, false, keysym_dead_acute);
    }
    // The bytes of the messages of one kind, in order.
    std::string typed(UINT message) {
        // The taps only queue input, so it is pumped before the record is read. The record isn't
        // cleared, which lets a test ask for one kind and then another.
        kvt::testing::pump_messages();
        std::string out;
        for (const Seen& s : recorder().seen)
            if (s.message == message) out += char(s.wparam);
        return out;
    }
    HWND hwnd = nullptr;
};

TEST_F(DeadKeys, AccentComposesWithTheNextLetter) {
    kvt::testing::tap_key(x_key_apostrophe);
    kvt::testing::tap_key(x_key_e);
    EXPECT_EQ(typed(WM_DEADCHAR), kvt::user::ansi_bytes(U'\xB4'));
    EXPECT_EQ(typed(WM_CHAR), kvt::user::ansi_bytes(U'\xE9'));
}

TEST_F(DeadKeys, WhatDoesNotComposeKeepsBothAndSpaceGivesTheAccent) {
    kvt::testing::tap_key(x_key_apostrophe);
    kvt::testing::tap_key(x_key_q);
    kvt::testing::tap_key(x_key_apostrophe);
    kvt::testing::tap_key(x_key_space);
    std::string accent = kvt::user::ansi_bytes(U'\xB4');
    // The first accent and the q come from the pair that didn't compose. The second accent stands
    // for accent plus space, with no space after it.
    EXPECT_EQ(typed(WM_CHAR), accent + "q" + accent);
}

TEST_F(DeadKeys, AnOrdinaryKeysymMakesTheKeyLiveAgain) {
    // Replaces the dead keysym that SetUp noted for the same key.
    kvt::user::note_x_keysym(x_key_apostrophe, false, keysym_apostrophe);
    kvt::testing::tap_key(x_key_apostrophe);
    kvt::testing::tap_key(x_key_e);
    EXPECT_EQ(typed(WM_DEADCHAR), "");
    EXPECT_EQ(typed(WM_CHAR), "'e");
}

} // namespace
