// A serial session through the platform's virtual modem: the profile's host is the number the
// serial service dials, the remote end's bytes reach the screen and typed keys reach the
// remote end.
#include "app_state.h"
#include "emu_facade.h"
#include "screen_model.h"
#include "session_profile.h"
#include "term_view.h"
#include "terminal_main.h"
#include "virtual_modem.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

namespace {

using namespace trmvue32;
using namespace std::chrono_literals;

std::string dos_path(const std::string& linux_path) {
    std::string out = "Z:";
    for (char c : linux_path) out += c == '/' ? '\\' : c;
    return out;
}

bool screen_shows(const std::string& text) {
    TermView* view = EmuCurrentView();
    if (view == nullptr) return false;
    for (int row = 0; row < view->screen().rows(); ++row)
        if (view->screen().row_text(row).find(text) != std::string::npos) return true;
    return false;
}

int g_step = 0;
DWORD g_deadline = 0;

// In the child: once the remote end's greeting is on the screen, type "hi" and Enter, give
// the bytes a moment to leave, then close.
void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    if (app().main_window == nullptr) return;
    if (GetTickCount() > g_deadline) {
        DestroyMainWindow();
        return;
    }
    if (g_step == 0 && screen_shows("hello over the line")) {
        for (unsigned scan : {0x23u, 0x17u, 0x1Cu}) { // h i Enter
            const unsigned vk = scan == 0x23 ? 'H' : scan == 0x17 ? 'I' : VK_RETURN;
            SendMessageA(app().main_window, WM_KEYDOWN, vk, LPARAM(1 | scan << 16));
            SendMessageA(app().main_window, WM_KEYUP, vk, LPARAM(1 | scan << 16 | 0xC0000000u));
        }
        g_step = 1;
        g_deadline = GetTickCount() + 1000;
    }
}

// The terminal runs in a process of its own: the transport switch reads its services when it
// is loaded, so the settings must exist before the process starts.
KVT_CHILD_MAIN(serial_terminal) {
    kvt::testing::set_unanswered_limit(std::chrono::seconds(5));
    g_deadline = GetTickCount() + 15000;
    SetTimer(nullptr, 0, 20, tick);
    TerminalMain(GetModuleHandleA(nullptr), nullptr, "C:\\PROFILES\\modem.pqv", SW_SHOW);
    int boxes = 0;
    for (const auto& shown : kvt::testing::shown_dialogs()) boxes += shown.message_box ? 1 : 0;
    return g_step == 1 && boxes == 0 ? 0 : 1;
}

TEST(SerialSession, DialledThroughTheVirtualModem) {
    kvt::serial::ModemOptions options;
    options.numbers["5551234"] = {kvt::serial::DialOutcome::Connect, 0ms};
    options.guard_time = 50ms;
    auto modem = kvt::serial::VirtualModem::start(kvt::testing::root_dir() + "/com1", options);
    ASSERT_TRUE(modem) << "cannot start the virtual modem";
    kvt::testing::write_root_file(
        "platform.ini",
        "[Drives]\r\nC=c\r\nZ=/\r\n\r\n[Devices]\r\nCOM1=" + modem->device_path() + "\r\n");
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                  "[Paths]\nKVT_CFG=" + dos_path(TRMVUE32_CONFIG_DIR) +
                                      "\nPROFILE=C:\\PROFILES\n[Trmlnk]\nService1=tnprot\n"
                                      "Service2=comprt\n");
    SessionProfile p{};
    ProfileSetDefaults(p);
    set_field_text(p.host_name, "5551234");
    set_field_text(p.session_name, "modem");
    set_field_text(p.transport_name, "comprt");
    const auto image = profile_file_image(p);
    kvt::testing::write_root_file("c/PROFILES/modem.pqv", std::string(image.begin(), image.end()));
    const pid_t child = kvt::testing::spawn_child("serial_terminal");
    // The remote end greets once the number is connected, and hears what is typed.
    ASSERT_TRUE(kvt::serial::VirtualModem::wait_until(
        [&] { return modem->state().mode() == kvt::serial::HayesModem::Mode::Data; }, 15s))
        << "the number was never dialled";
    modem->send_remote("hello over the line\r\n");
    EXPECT_TRUE(kvt::serial::VirtualModem::wait_until(
        [&] { return modem->state().remote_received().find("hi\r") != std::string::npos; }, 15s))
        << modem->state().remote_received();
    EXPECT_EQ(kvt::testing::wait_child(child), 0);
}

} // namespace
