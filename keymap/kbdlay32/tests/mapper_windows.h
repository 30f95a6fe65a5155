// Test support for the mapper's windows: the library loaded as the terminal loads it, a session's
// map read from a copy of a shipped map in the test's root, and a window standing in for the
// terminal that records the messages the mapper sends it (its KM_ messages and menu keys).
#pragma once

#include "key_map_model.h"
#include "map_file_format.h"
#include "windows/keyboard_layout.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/kernel.h"
#include "win/dlgs.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <filesystem>
#include <string>
#include <vector>

namespace mapper_test {

struct Message {
    UINT message;
    WPARAM wp;
    LPARAM lp;
};

inline std::vector<Message>& received() {
    static std::vector<Message> messages;
    return messages;
}

inline LRESULT CALLBACK terminal_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // A menu key is recorded, not run: the stand-in has no menu to open.
    if ((m >= KM_KEYBOARDMODE && m <= KM_SHOW) || m == WM_SYSCOMMAND) {
        received().push_back({m, wp, lp});
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

inline std::vector<Message> received_of(UINT message) {
    std::vector<Message> out;
    for (const auto& m : received())
        if (m.message == message) out.push_back(m);
    return out;
}

struct Library {
    HMODULE module = nullptr;
    decltype(&WsKeyCreate) key_create = nullptr;
    decltype(&WsKeyPadCreate) pad_create = nullptr;

    bool load() {
        module = LoadLibraryA("KBDLAY32.DLL");
        if (!module) return false;
        key_create = reinterpret_cast<decltype(key_create)>(
            reinterpret_cast<void*>(GetProcAddress(module, "WsKeyCreate")));
        pad_create = reinterpret_cast<decltype(pad_create)>(
            reinterpret_cast<void*>(GetProcAddress(module, "WsKeyPadCreate")));
        return key_create && pad_create;
    }
};

// A session record with the map of a shipped file copied to C:\MAPS.
class MapperWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library.load()) << GetLastError();
        WNDCLASSA cls{};
        cls.lpfnWndProc = terminal_proc;
        cls.lpszClassName = "MapperTestTerminal";
        RegisterClassA(&cls);
        terminal = CreateWindowExA(0, "MapperTestTerminal", "terminal", WS_OVERLAPPEDWINDOW, 0, 0,
                                   200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(terminal, nullptr);
        received().clear();
        record.names = &names;
    }
    void TearDown() override {
        for (HWND w : {keyboard, keypad})
            if (w && IsWindow(w)) DestroyWindow(w);
        kvt::testing::pump_messages();
        kbdlay32::FreeNames(names);
        kbdlay32::FreeLocked(record.key_map);
        if (terminal) DestroyWindow(terminal);
        kvt::testing::clear_dialog_answers();
    }

    // Copies a shipped map into C:\MAPS and reads it into the record.
    void load_map(const std::string& file, int family = KM_FAMILY_VT) {
        copy_shipped(file);
        std::snprintf(record.key_file_name, KM_NAME_SIZE, "%s", file.c_str());
        std::strcpy(record.key_file_directory, "C:\\MAPS");
        std::snprintf(record.key_file_path, KM_NAME_SIZE, "C:\\MAPS\\%s", file.c_str());
        record.family = WORD(family);
        ASSERT_EQ(kbdlay32::ReadKeyMapFile(record, family), KMF_OK);
    }
    static void copy_shipped(const std::string& file) {
        kvt::testing::write_root_file(
            "c/MAPS/" + file, kvt::testing::read_file(std::string(KBDLAY32_MAP_DIR) + "/" + file));
    }
    static std::string maps_dir() { return kvt::testing::root_dir() + "/c/MAPS"; }

    // A keypad file in C:\MAPS of n buttons per row and m rows, cell i bound to the character
    // 'A' + i.
    static void write_keypad(const std::string& file, int n, int m) {
        kbdlay32::KeypadFileContents contents;
        contents.buttons_per_row = int16_t(n);
        contents.rows = int16_t(m);
        for (int i = 0; i < n * m; ++i)
            contents.cells[size_t(i)] = KME_MAKE(KMK_CHARACTER, 'A' + i);
        const auto bytes = kbdlay32::EncodeKeypadFile(contents);
        kvt::testing::write_root_file("c/MAPS/" + file, std::string(bytes.begin(), bytes.end()));
    }

    HWND open_keyboard(int mode, int session = 0) {
        keyboard = library.key_create(&record, session, terminal, terminal, mode);
        kvt::testing::pump_messages();
        return keyboard;
    }

    HWND open_keypad(int mode) {
        keypad = library.pad_create(&record, 0, terminal, terminal, mode);
        kvt::testing::pump_messages();
        return keypad;
    }
    // The button of a cell of the open keypad.
    HWND cell(int i) const { return GetDlgItem(child_of_class(keypad, "QVKeyPadClient"), i); }

    static HWND child_of_class(HWND parent, const char* cls) {
        for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[64] = {};
            GetClassNameA(w, name, sizeof name);
            if (same_name(name, cls)) return w;
        }
        return nullptr;
    }
    static bool same_name(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
    // The button of the key with a key code on the record's keyboard.
    HWND key(int key_code) const {
        HWND client = child_of_class(keyboard, "QVKeyClient");
        return GetDlgItem(client, kbdlay32::SlotOfKeyCode(record.keyboard_size, key_code));
    }
    static std::string text_of(HWND w) {
        char text[256] = {};
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
    static void command(HWND w, int id) { SendMessageA(w, WM_COMMAND, WPARAM(id), 0); }
    static POINT middle_on_screen(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A press and release of the left button, moving from one window to another between them.
    static void drag(HWND from, HWND to) {
        using kvt::testing::Button;
        const POINT a = middle_on_screen(from), b = middle_on_screen(to);
        kvt::testing::inject_mouse_move(a);
        kvt::testing::inject_mouse_button(Button::left, true, a);
        kvt::testing::pump_messages();
        kvt::testing::inject_mouse_move(b);
        kvt::testing::pump_messages();
        kvt::testing::inject_mouse_button(Button::left, false, b);
        kvt::testing::pump_messages();
    }

    Library library;
    HWND terminal = nullptr;
    HWND keyboard = nullptr;
    HWND keypad = nullptr;
    KEYNAMETABLE names{};
    KEYMAPRECORD record{};
};

} // namespace mapper_test
