// The settings block of the telnet service: its defaults, the "Telnet Options" dialog driven
// headless, and the parameter text.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <string>

#include "telnet_dialog_ids.h"
#include "testing/dialog_answer.h"
#include "trmlnk.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

using kvt::testing::answer_dialog;
using kvt::testing::DialogAnswer;

// A BOOL may be any nonzero value, so it is compared with FALSE here rather than with TRUE.
bool enabled(const DialogAnswer& a, int id) {
    return IsWindowEnabled(GetDlgItem(a.hwnd(), id)) != FALSE;
}

// The owner window has no behaviour of its own. It exists because passing an owner to the update
// call is what brings the dialog up.
LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}

// gtest builds a new fixture for each test, so each one starts with a zeroed block, its own
// library load and its own owner window. The service's functions are looked up by name in the
// loaded module, so the tests go through the library's exports.
class TelnetControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The load itself ran in the member initializer below. A fatal failure here keeps the test
        // body from running with a null module, though TearDown still runs, which is why it checks
        // both handles.
        ASSERT_NE(module, nullptr);
        WNDCLASSA c{};
        c.lpfnWndProc = plain_proc;
        c.lpszClassName = "telnet_controls_owner";
        // The result is not looked at: from the second test in a process on, the class is already
        // registered and this call fails, yet the window can still be created from the existing
        // class. The check on the owner covers both steps.
        RegisterClass(&c);
        owner = CreateWindowEx(0, "telnet_controls_owner", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        // The service takes the address of this pointer, so it is pointed at the header inside the
        // full telnet block before any call.
        block = &controls.header;
    }
    void TearDown() override {
        // The scripted answers capture locals of the test body by reference, and those are gone by
        // now, so no answer may be left for a later test.
        kvt::testing::clear_dialog_answers();
        if (owner) DestroyWindow(owner);
        if (module) FreeLibrary(module);
    }
    // T is the export's function pointer type. The lookup is repeated at each call, and a name the
    // library does not export gives a null pointer that the caller would then jump through.
    template <typename T> T bind(const char* name) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    // With a null owner the call fills in defaults and returns 0. With an owner it runs the dialog
    // and returns 1 for OK and 0 for Cancel. Session 0 stands for no session, which leaves the
    // port field enabled.
    int update(HWND with_owner, int session = 0) {
        return bind<SERVICEUPDATECONTROLSPROC>("ServiceUpdateControls")(session, &block,
                                                                        with_owner);
    }
    // The export is given a writable buffer, so the literal is copied first. The copy dies when
    // this returns, so nothing the block keeps may point into it.
    int params(const char* text) {
        std::string copy = text;
        return bind<SERVICECONTROLTEXTPROC>("ServiceControlParams")(0, &block, copy.data());
    }

    HMODULE module = LoadLibrary("tnprot32.dll");
    HWND owner = nullptr;
    TelnetControls controls{};
    TermControls* block = nullptr;
};

TEST_F(TelnetControlsTest, DefaultsResetTheBlockButKeepTheSpecialCharacters) {
    // The fill makes untouched fields recognisable: a 16-bit field the service leaves alone still
    // reads 0x5a5a afterwards.
    std::memset(&controls, 0x5a, sizeof controls);
    // The version is an input that the service checks and leaves in place: 41 is accepted here,
    // and 40 is refused further down.
    controls.header.version = 41;
    EXPECT_EQ(update(nullptr), 0);
    EXPECT_EQ(controls.header.version, 41);
    // The name field is eight bytes wide, so the string is built from exactly that many and
    // c_str() then ends it at the first NUL.
    EXPECT_STREQ(std::string(controls.header.service_name, 8).c_str(), "Telnet");
    EXPECT_EQ(controls.header.size, 52);
    EXPECT_EQ(controls.header.buffer_size, 2048);
    EXPECT_EQ(controls.header.port, 23);
    EXPECT_EQ(controls.term_types, 0u);
    EXPECT_EQ(controls.character_type, 0);
    EXPECT_EQ(controls.echo_from, 1);
    EXPECT_EQ(controls.suppress_go_ahead, 0);
    EXPECT_EQ(controls.line_editing, 0);
    EXPECT_EQ(controls.end_of_line, 1);
    EXPECT_EQ(controls.end_of_record, 0);
    EXPECT_EQ(controls.reserved2, 0);
    EXPECT_EQ(controls.break_char, 0x5a5a);
    EXPECT_EQ(controls.send_line_char, 0x5a5a);

    // An unacceptable version is refused before any dialog comes up, even though an owner is
    // given.
    controls.header.version = 40;
    EXPECT_EQ(update(owner), -102);
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());

    block = nullptr; // asks for a block of the service's own
    EXPECT_EQ(update(nullptr), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 52);
    // The block the service allocated is now the caller's to release. GlobalFree wants the handle,
    // which GlobalHandle recovers from the pointer.
    GlobalFree(GlobalHandle(block));
}

TEST_F(TelnetControlsTest, DialogShowsTheBlockAndStoresItOnOk) {
    update(nullptr);
    controls.end_of_line = 0;
    controls.character_type = 1;
    // The field is a signed 16-bit number, so 50000 is stored as 50000 - 65536 = -15536, and the
    // dialog has to turn it back into 50000.
    controls.header.port = SHORT(WORD(50000)); // shown unsigned
    struct Seen {
        UINT cr_only, binary, remote;
        bool eol_enabled, port_enabled;
        std::string port;
    } seen{};
    // The answer must be registered before the update call, because it runs while that call is
    // still inside the dialog. By the time the call returns, the captured state is filled in.
    answer_dialog("#199", [&](DialogAnswer& a) {
        // The state is taken before the clicks below, so it shows what the block put into the
        // dialog.
        seen = {a.checked(IDC_EOL_CR_ONLY),  a.checked(IDC_CHAR_BINARY), a.checked(IDC_ECHO_REMOTE),
                enabled(a, IDC_EOL_CR_ONLY), enabled(a, IDC_HOST_PORT),  a.text(IDC_HOST_PORT)};
        // ASCII is picked before the end-of-line choice because the end-of-line buttons are
        // disabled while binary is selected.
        SendDlgItemMessage(a.hwnd(), IDC_CHAR_ASCII, BM_CLICK, 0, 0);
        SendDlgItemMessage(a.hwnd(), IDC_EOL_CRLF, BM_CLICK, 0, 0);
        SendDlgItemMessage(a.hwnd(), IDC_ECHO_PC, BM_CLICK, 0, 0);
        a.set_text(IDC_HOST_PORT, "2323");
        a.press(IDOK);
    });
    EXPECT_EQ(update(owner), 1);
    ASSERT_EQ(kvt::testing::shown_dialogs().size(), 1u);
    EXPECT_EQ(kvt::testing::shown_dialogs()[0].caption, "Telnet Options");
    EXPECT_EQ(seen.cr_only, UINT(BST_CHECKED));
    EXPECT_EQ(seen.binary, UINT(BST_CHECKED));
    EXPECT_EQ(seen.remote, UINT(BST_CHECKED));
    EXPECT_FALSE(seen.eol_enabled) << "binary sends CR as it is";
    EXPECT_TRUE(seen.port_enabled) << "no session";
    EXPECT_EQ(seen.port, "50000");
    EXPECT_EQ(controls.character_type, 0);
    EXPECT_EQ(controls.end_of_line, 1);
    EXPECT_EQ(controls.echo_from, 0);
    EXPECT_EQ(controls.header.port, 2323);

    // The text "1" would be a valid port, so Cancel is the one thing that keeps it out of the
    // block.
    answer_dialog("#199", [&](DialogAnswer& a) {
        a.set_text(IDC_HOST_PORT, "1");
        a.press(IDCANCEL);
    });
    EXPECT_EQ(update(owner), 0);
    EXPECT_EQ(controls.header.port, 2323) << "Cancel stores nothing";
}

TEST_F(TelnetControlsTest, LineEditingForcesAsciiAndLocalEcho) {
    update(nullptr);
    // Starting from binary, with remote echo from the defaults, makes both forced changes visible.
    controls.character_type = 1;
    struct Step {
        UINT ascii, pc;
        bool binary, remote, eol;
    };
    std::vector<Step> steps;
    answer_dialog("#199", [&](DialogAnswer& a) {
        // Reads the live controls, so it has to be called right after the click whose effect it
        // records.
        auto record = [&] {
            steps.push_back({a.checked(IDC_CHAR_ASCII), a.checked(IDC_ECHO_PC),
                             enabled(a, IDC_CHAR_BINARY), enabled(a, IDC_ECHO_REMOTE),
                             enabled(a, IDC_EOL_CRLF)});
        };
        SendDlgItemMessage(a.hwnd(), IDC_LINE_EDITING, BM_CLICK, 0, 0);
        record();
        SendDlgItemMessage(a.hwnd(), IDC_LINE_EDITING, BM_CLICK, 0, 0);
        record();
        // The third click leaves line editing on, so OK stores the forced ASCII and local echo
        // along with it.
        SendDlgItemMessage(a.hwnd(), IDC_LINE_EDITING, BM_CLICK, 0, 0);
        a.press(IDOK);
    });
    EXPECT_EQ(update(owner), 1);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].ascii, UINT(BST_CHECKED));
    EXPECT_EQ(steps[0].pc, UINT(BST_CHECKED));
    EXPECT_FALSE(steps[0].binary);
    EXPECT_FALSE(steps[0].remote);
    EXPECT_TRUE(steps[0].eol);
    EXPECT_TRUE(steps[1].binary) << "turned off again";
    EXPECT_TRUE(steps[1].remote);
    EXPECT_EQ(controls.line_editing, 1);
    EXPECT_EQ(controls.character_type, 0);
    EXPECT_EQ(controls.echo_from, 0);
}

TEST_F(TelnetControlsTest, BadPortIsRefusedAndTheDialogStaysOpen) {
    update(nullptr);
    // The message box opens inside the OK handling and would block it, so its answer is set up
    // beforehand. This one registration serves both boxes the test provokes.
    kvt::testing::answer_with_button("Host Port Out of Range", IDOK);
    struct Seen {
        bool open_after_letter = false, open_after_overflow = false, focus_on_port = false;
    } seen;
    answer_dialog("#199", [&](DialogAnswer& a) {
        a.set_text(IDC_HOST_PORT, "23a");
        SendMessage(a.hwnd(), WM_COMMAND, IDOK, 0);
        // EndDialog does not destroy a dialog at once, so a valid handle alone would not prove
        // that it stayed open. Visibility is checked as well.
        seen.open_after_letter = IsWindow(a.hwnd()) && IsWindowVisible(a.hwnd());
        seen.focus_on_port = GetFocus() == GetDlgItem(a.hwnd(), IDC_HOST_PORT);
        // 65536 is one more than 16 bits can hold, and 65535 below is the largest port accepted.
        a.set_text(IDC_HOST_PORT, "65536");
        SendMessage(a.hwnd(), WM_COMMAND, IDOK, 0);
        seen.open_after_overflow = IsWindow(a.hwnd()) && IsWindowVisible(a.hwnd());
        a.set_text(IDC_HOST_PORT, "65535");
        a.press(IDOK);
    });
    EXPECT_EQ(update(owner), 1);
    EXPECT_TRUE(seen.open_after_letter);
    EXPECT_TRUE(seen.focus_on_port);
    EXPECT_TRUE(seen.open_after_overflow);
    int boxes = 0;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) {
            ++boxes;
            EXPECT_EQ(shown.message, "Host Port Out of Range");
            // The low four bits of a message box type select its buttons. The mask leaves out the
            // icon and other flags.
            EXPECT_EQ(shown.message_box_type & 0xf, UINT(MB_OK));
        }
    EXPECT_EQ(boxes, 2);
    // The signed field holds -1 here, which reads as 65535 once taken as unsigned.
    EXPECT_EQ(WORD(controls.header.port), 65535);
}

TEST_F(TelnetControlsTest, ParameterTextSetsThePort) {
    update(nullptr);
    struct Case {
        const char* text;
        SHORT port;
    };
    // An expected 23 means the text left the port alone, as with trailing letters, an out-of-range
    // number or a missing value. A negative number is taken as it is, unknown words before the
    // keyword are skipped, and a semicolon ends a parameter. The call returns 0 even when a value
    // is rejected.
    for (const Case& c :
         {Case{"port 2323", 2323}, Case{"PORT 0", 23}, Case{"port -5", -5}, Case{"port 12x", 23},
          Case{"port 99999", 23}, Case{"port", 23}, Case{"junk words port 4000;", 4000},
          Case{"termtype VT220,VT100;port 2424", 2424}}) {
        // The loop puts back the port but not term_types, so the case that sets a terminal-type
        // list comes last. A case after it would start with that handle still in the block.
        controls.header.port = 23;
        EXPECT_EQ(params(c.text), 0);
        EXPECT_EQ(controls.header.port, c.port) << c.text;
        // A "termtype" value is named by a 32-bit handle, never by an address.
        EXPECT_EQ(controls.term_types != 0, std::string_view(c.text).starts_with("termtype"))
            << c.text;
    }
}

} // namespace
