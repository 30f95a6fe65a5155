// Test support for the function-list and character-set windows: the library loaded as the
// terminal loads it with its creation functions by ordinal, a window standing in for the terminal
// that records what the mapper sends it, and a session record with host-to-PC tables.
#pragma once

#include "kbdlay32.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace list_window_test {

// What the terminal's windows were sent or posted: the KM_ messages and the menu keys.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
inline std::vector<Received> received;

inline LRESULT CALLBACK terminal_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message >= KM_KEYBOARDMODE && message <= KM_SHOW) || message == WM_SYSCOMMAND)
        received.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// The entries the terminal was asked to perform.
inline std::vector<WPARAM> performed() {
    std::vector<WPARAM> keys;
    for (const Received& r : received)
        if (r.message == KM_DOKEY) keys.push_back(r.wParam);
    return keys;
}

inline std::string text_of(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

using CreateFunction = HWND(WINAPI*)(LPKEYMAPRECORD, int, HWND, HWND, int);
using SetupFunction = int(WINAPI*)(HWND, LPKEYMAPRECORD, LPSTR);

inline constexpr int create_keyboard_ordinal = 12;
inline constexpr int setup_map_ordinal = 3;

class ListWindowTest : public ::testing::Test {
  protected:
    // The ordinal of the window's creation function (WsCSCreate, WsFnListCreate).
    explicit ListWindowTest(int create_ordinal) : create_ordinal_(create_ordinal) {}

    void SetUp() override {
        kvt::testing::clear_dialog_answers();
        kvt::testing::clear_stand_in_records();
        received.clear();
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", ""); // window rectangles go here
        library = LoadLibraryA("KBDLAY32.DLL");
        ASSERT_NE(library, nullptr);
        create_window = reinterpret_cast<CreateFunction>(
            GetProcAddress(library, MAKEINTRESOURCEA(create_ordinal_)));
        create_keyboard = reinterpret_cast<CreateFunction>(
            GetProcAddress(library, MAKEINTRESOURCEA(create_keyboard_ordinal)));
        setup_map = reinterpret_cast<SetupFunction>(
            GetProcAddress(library, MAKEINTRESOURCEA(setup_map_ordinal)));
        ASSERT_TRUE(create_window && create_keyboard && setup_map);
        WNDCLASSA cls{};
        cls.lpfnWndProc = terminal_proc;
        cls.lpszClassName = "ListTestTerminal";
        RegisterClassA(&cls);
        terminal = CreateWindowExA(0, cls.lpszClassName, "terminal", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                   100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(terminal, nullptr);
        record.names = &names;
        record.host_to_pc_left = left;
        record.host_to_pc_right = right;
        record.ctrl_chars_as_keys = 1;
    }
    void TearDown() override {
        if (terminal) DestroyWindow(terminal);
        kvt::testing::pump_messages();
        if (library) FreeLibrary(library);
    }

    HMODULE library = nullptr;
    CreateFunction create_window = nullptr;
    CreateFunction create_keyboard = nullptr;
    SetupFunction setup_map = nullptr;
    HWND terminal = nullptr;
    KEYNAMETABLE names{};
    BYTE left[128] = {};
    BYTE right[128] = {};
    KEYMAPRECORD record{};

  private:
    int create_ordinal_;
};

} // namespace list_window_test
