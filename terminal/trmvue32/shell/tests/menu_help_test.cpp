// F1 on a highlighted menu item of the main window: the item's command opens its topic of the
// help file instead of running; a command without a topic opens no help. The
// program runs headless inside the test process against the real telnet server; F1 goes down
// through the layer's input path while the menu is open.
#include "../../session/tests/program_steps.h"
#include "../../session/tests/telnet_host.h"

#include "app_state.h"
#include "command_help.h"
#include "resource_ids.h"
#include "session_profile.h"
#include "terminal_main.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#ifndef SCRIPTED_LOGIN_PATH
#error "SCRIPTED_LOGIN_PATH names the login program"
#endif

namespace {

using namespace trmvue32;
using trmvue32_test::dos_path;
using trmvue32_test::TelnetHost;

constexpr unsigned x_key_f1 = 67;

// The contexts WinHelp was asked for since the records were cleared.
std::vector<ULONG_PTR> help_contexts() {
    std::vector<ULONG_PTR> out;
    for (const auto& call : kvt::testing::help_requests())
        if (call.command == HELP_CONTEXT) out.push_back(call.data);
    return out;
}

// F1 goes down once the menu loop has taken every key that moves to the item, so that its idle
// notice finds F1 held on that item and on no other.
void CALLBACK press_f1_when_keys_are_taken(HWND, UINT, UINT_PTR timer, DWORD) {
    MSG pending{};
    if (PeekMessageA(&pending, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) return;
    KillTimer(nullptr, timer);
    kvt::testing::inject_key(x_key_f1, true);
}

// The menu bar of the window opened as its key opens it, the keys posted to move to an item (a
// popup's last: opened, then one up), and F1 pressed there.
void f1_on_menu_item(HWND window, std::initializer_list<WPARAM> keys) {
    kvt::testing::clear_stand_in_records();
    for (WPARAM key : keys) PostMessageA(window, WM_KEYDOWN, key, 0);
    SetTimer(nullptr, 0, 10, press_f1_when_keys_are_taken);
    SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    kvt::testing::inject_key(x_key_f1, false);
    kvt::testing::pump_messages();
}

class MenuHelp : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Paths]\nKVT_CFG=" + dos_path(TRMVUE32_CONFIG_DIR) +
                                          "\nPROFILE=C:\\PROFILES\n");
        SessionProfile p{};
        ProfileSetDefaults(p);
        set_field_text(p.host_name, "127.0.0.1");
        set_field_text(p.session_name, "help");
        set_field_text(p.transport_name, "tnprot");
        const auto image = profile_file_image(p);
        kvt::testing::write_root_file("c/PROFILES/HELP.PQV",
                                      std::string(image.begin(), image.end()));
        kvt::testing::set_unanswered_limit(std::chrono::seconds(20));
    }
};

TEST_F(MenuHelp, F1OnAMenuItemOpensTheTopicOfItsCommandAndRunsNothing) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    trmvue32_test::ProgramSteps steps(20000);
    steps.add([] { return app().session_open; });
    steps.add([&] {
        // File > Exit, the popup's last item: its topic opens, and the program goes on.
        const std::size_t dialogs = kvt::testing::shown_dialogs().size();
        f1_on_menu_item(app().main_window, {VK_DOWN, VK_UP});
        EXPECT_EQ(help_contexts(), std::vector<ULONG_PTR>{618});
        EXPECT_EQ(kvt::testing::shown_dialogs().size(), dialogs) << "the command ran";
        EXPECT_TRUE(IsWindow(app().main_window)) << "Exit ran";
        // The table's topics by command; those it lacks (About, the Help menu's own) open none.
        kvt::testing::clear_stand_in_records();
        for (int command : {IDM_PRINT, IDM_ABOUT, IDM_HELP_CONTENTS, 0, 70000})
            HelpForCommand(command);
        EXPECT_EQ(help_contexts(), std::vector<ULONG_PTR>{614});
        return true;
    });
    steps.add([] {
        // The login ends the session on "bye", and with it the program.
        for (unsigned vk : {unsigned('B'), unsigned('Y'), unsigned('E'), unsigned(VK_RETURN)}) {
            const unsigned scan = MapVirtualKeyA(vk, 0);
            SendMessageA(app().main_window, WM_KEYDOWN, vk, LPARAM(1 | scan << 16));
            SendMessageA(app().main_window, WM_KEYUP, vk, LPARAM(1 | scan << 16 | 0xC0000000u));
        }
        return true;
    });
    steps.start();
    TerminalMain(GetModuleHandleA(nullptr), nullptr,
                 ("C:\\PROFILES\\HELP.PQV /port " + std::to_string(host.port())).c_str(), SW_SHOW);
    EXPECT_TRUE(steps.finished());
}

} // namespace
