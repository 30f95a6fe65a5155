// The serial settings block and its "Serial Controls" dialog, answered headless: defaults,
// what the dialog shows and stores, its checks, and the fields a live session keeps fixed.
#include "service_fixture.h"

#include "comprt_ids.h"
#include "testing/dialog_answer.h"

#include <cstring>

namespace comprt32::testing {
namespace {

using kvt::testing::answer_dialog;
using kvt::testing::answer_with_button;
using kvt::testing::DialogAnswer;

// Drives the service's update call and its settings dialog with scripted answers, and checks what
// ends up in the block. A dialog test first registers a handler with answer_dialog; run_dialog
// then opens the dialog, and the handler reads and sets its controls and presses a button. What
// the handler sees is kept in locals and checked after run_dialog returns. A call without an owner
// window fills in the defaults, which several tests use to prepare their block before the dialog
// opens.
class Comprt32Dialog : public SerialServiceTest {
  protected:
    void SetUp() override {
        SerialServiceTest::SetUp();
        load();
    }
    static bool enabled(const DialogAnswer& a, int id) {
        return IsWindowEnabled(GetDlgItem(a.hwnd(), id)) != FALSE;
    }
    static LRESULT selection(const DialogAnswer& a, int id) {
        return SendDlgItemMessage(a.hwnd(), id, CB_GETCURSEL, 0, 0);
    }
    static void select(const DialogAnswer& a, int id, int item) {
        SendDlgItemMessage(a.hwnd(), id, CB_SETCURSEL, WPARAM(item), 0);
    }
    // OK pressed inside the handler: a refusing check's message box is answered meanwhile.
    static void press_ok_now(const DialogAnswer& a) {
        // SendMessage returns only after the dialog has handled OK, so the handler can test the
        // focus and the window straight afterwards.
        SendMessage(a.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    // Session 0 belongs to no slot, so by default the block is edited as one without a live
    // session.
    int run_dialog(AsyncControls& block, int session = 0) {
        TermControls* pointer = &block.header;
        return svc.update(session, &pointer, window);
    }
    static AsyncControls defaults() {
        // Only the version is set. The zeroes elsewhere are not the service's defaults, so the
        // tests pass the block through an update without an owner before using it.
        AsyncControls block{};
        block.header.version = 41;
        return block;
    }
};

TEST_F(Comprt32Dialog, WithoutAnOwnerTheBlockGetsTheDefaults) {
    AsyncControls block{};
    // The fill differs from every default checked below, so a field the service fails to write
    // shows up; the reserved field must still read 0x5a5a.
    std::memset(&block, 0x5a, sizeof block);
    block.header.version = 41;
    TermControls* pointer = &block.header;
    EXPECT_EQ(svc.update(0, &pointer, nullptr), 0);
    EXPECT_EQ(int(block.header.buffer_size), 1024);
    EXPECT_EQ(block.setup_string[0], 0);
    EXPECT_EQ(int(block.redial), 0);
    EXPECT_EQ(int(block.local_echo), 0);
    EXPECT_EQ(int(block.reserved), 0x5a5a) << "the reserved field is not written";

    block.header.version = 40;
    EXPECT_EQ(svc.update(0, &pointer, window), -101);
    // Given a null pointer, the service allocates the block and hands it over, so the test has to
    // free it.
    pointer = nullptr;
    EXPECT_EQ(svc.update(0, &pointer, nullptr), 0);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(int(reinterpret_cast<AsyncControls*>(pointer)->carrier_seconds), 40);
    GlobalFree(GlobalHandle(pointer));
}

TEST_F(Comprt32Dialog, ShowsTheBlockAndStoresTheChangesOnOk) {
    AsyncControls block = defaults();
    TermControls* pointer = &block.header;
    svc.update(0, &pointer, nullptr);
    // Several values differ from their place in the list, which tests the mapping: port 2 is item
    // 1, word length 7 is item 3 and flow control 301 is item 1.
    block.header.port = 2;
    block.header.buffer_size = 2048;
    std::strcpy(block.setup_string, "ATZ");
    block.carrier_detect = 1;
    block.carrier_seconds = 30;
    block.baud_index = 6;
    block.word_length = 7;
    block.parity_out = 2;
    block.stop_bits = 2;
    block.flow_control = block.flow_control_in = 301;
    block.break_length = 250;
    block.local_echo = 1;
    // The controls can be read only while the dialog is open, so the handler copies their state
    // here for the checks after it.
    struct Shown {
        std::string buffer, breaks, seconds, setup;
        LRESULT port, baud, word, parity, stop, flow;
        UINT carrier, echo, redial;
        bool seconds_enabled, port_enabled;
        std::string stop_text;
        bool word_has_focus;
    } shown{};
    answer_dialog("ASYNCBOX", [&](DialogAnswer& a) {
        char stop_text[16] = {};
        // Item 1 reads 1.5, which is why a stop_bits of 2 is expected at item 2.
        SendDlgItemMessage(a.hwnd(), IDC_STOP_BITS, CB_GETLBTEXT, 1, LPARAM(stop_text));
        shown = {a.text(IDC_BUFFER_SIZE),
                 a.text(IDC_BREAK_LENGTH),
                 a.text(IDC_CARRIER_SECONDS),
                 a.text(IDC_MODEM_SETUP),
                 selection(a, IDC_COMM_PORT),
                 selection(a, IDC_BAUD_RATE),
                 selection(a, IDC_WORD_LENGTH),
                 selection(a, IDC_PARITY_OUT),
                 selection(a, IDC_STOP_BITS),
                 selection(a, IDC_FLOW_CONTROL),
                 a.checked(IDC_CARRIER_DETECT),
                 a.checked(IDC_LOCAL_ECHO),
                 a.checked(IDC_REDIAL),
                 enabled(a, IDC_CARRIER_SECONDS),
                 enabled(a, IDC_COMM_PORT),
                 stop_text,
                 GetFocus() == GetDlgItem(a.hwnd(), IDC_WORD_LENGTH)};
        // This is the largest size accepted, as 999 is the longest break; the next test has 10000
        // and 1000 refused.
        a.set_text(IDC_BUFFER_SIZE, "9999");
        a.set_text(IDC_MODEM_SETUP, "ATE0V1&C1&D2X4S0=0");
        select(a, IDC_BAUD_RATE, 10);
        // Item 3 must come back as 303 in both flow control fields, and port item 3 as port 4.
        select(a, IDC_FLOW_CONTROL, 3);
        select(a, IDC_COMM_PORT, 3);
        a.check(IDC_LOCAL_ECHO, BST_UNCHECKED);
        a.check(IDC_REDIAL, BST_CHECKED);
        a.set_text(IDC_BREAK_LENGTH, "999");
        a.press(IDOK);
    });
    EXPECT_EQ(run_dialog(block), 1);
    EXPECT_EQ(shown.buffer, "2048");
    EXPECT_EQ(shown.breaks, "250");
    EXPECT_EQ(shown.seconds, "30");
    EXPECT_EQ(shown.setup, "ATZ");
    EXPECT_EQ(shown.port, 1);
    EXPECT_EQ(shown.baud, 6);
    EXPECT_EQ(shown.word, 3);
    EXPECT_EQ(shown.parity, 2);
    EXPECT_EQ(shown.stop, 2);
    EXPECT_EQ(shown.flow, 1);
    EXPECT_EQ(shown.carrier, UINT(BST_CHECKED));
    EXPECT_EQ(shown.echo, UINT(BST_CHECKED));
    EXPECT_EQ(shown.redial, UINT(BST_UNCHECKED));
    EXPECT_TRUE(shown.seconds_enabled);
    EXPECT_TRUE(shown.port_enabled);
    EXPECT_EQ(shown.stop_text, "1.5");
    EXPECT_TRUE(shown.word_has_focus);

    EXPECT_EQ(int(block.header.port), 4);
    EXPECT_EQ(int(block.header.buffer_size), 9999);
    EXPECT_STREQ(block.setup_string, "ATE0V1&C1&D2X4S0=0");
    EXPECT_EQ(int(block.baud_index), 10);
    EXPECT_EQ(int(block.flow_control), 303);
    EXPECT_EQ(int(block.flow_control_in), 303);
    EXPECT_EQ(int(block.local_echo), 0);
    EXPECT_EQ(int(block.redial), 1);
    EXPECT_EQ(int(block.break_length), 999);
    // The handler left the word length and stop bits alone, so they must survive the trip to a
    // list item and back.
    EXPECT_EQ(int(block.word_length), 7);
    EXPECT_EQ(int(block.stop_bits), 2);
}

// Each refused value shows its message with no caption, moves the focus to its field and keeps
// the dialog open; the value is not stored, while the fields checked before it are.
TEST_F(Comprt32Dialog, RefusedNumbersKeepTheDialogOpen) {
    struct Case {
        int field;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {IDC_BUFFER_SIZE, "10000", "Buffer Size must be >0 and <9999"},
        {IDC_BUFFER_SIZE, "0", "Buffer Size must be >0 and <9999"},
        {IDC_CARRIER_SECONDS, "0", "Time must be >0 and <9999 (seconds)"},
        {IDC_BREAK_LENGTH, "0", "Break time must be >0 and <1000 (milliseconds)"},
        {IDC_BREAK_LENGTH, "1000", "Break time must be >0 and <1000 (milliseconds)"},
        {IDC_BREAK_LENGTH, "", "Break time must be >0 and <1000 (milliseconds)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
        // An answer left over from the previous case must not serve this one.
        kvt::testing::clear_dialog_answers();
        AsyncControls block = defaults();
        TermControls* pointer = &block.header;
        svc.update(0, &pointer, nullptr);
        // The wait is checked only while carrier detect is on; without this the case of 0 seconds
        // would be accepted.
        block.carrier_detect = 1;
        // The answer is registered before OK is pressed, because the message box opens while
        // press_ok_now is still running.
        answer_with_button(c.message, IDOK);
        bool focus_moved = false, still_open = false;
        answer_dialog("ASYNCBOX", [&](DialogAnswer& a) {
            // 512 is a valid size and is checked before the other fields, so it is stored even
            // though a later field is refused.
            if (c.field != IDC_BUFFER_SIZE) a.set_text(IDC_BUFFER_SIZE, "512");
            a.set_text(c.field, c.value);
            press_ok_now(a);
            focus_moved = GetFocus() == GetDlgItem(a.hwnd(), c.field);
            still_open = IsWindow(a.hwnd()) != FALSE;
            a.press(IDCANCEL);
        });
        EXPECT_EQ(run_dialog(block), 0);
        EXPECT_TRUE(focus_moved);
        EXPECT_TRUE(still_open);
        bool shown = false;
        for (const auto& d : kvt::testing::shown_dialogs())
            if (d.message_box && d.message == c.message && d.caption.empty()) shown = true;
        EXPECT_TRUE(shown);
        // A refused size leaves the default 1024. In the other cases the 512 stored before the
        // refusal remains, and Cancel does not undo it.
        EXPECT_EQ(int(block.header.buffer_size), c.field == IDC_BUFFER_SIZE ? 1024 : 512);
        EXPECT_EQ(int(block.break_length), 500);
    }
}

TEST_F(Comprt32Dialog, CarrierDetectGatesTheWaitAndRedial) {
    AsyncControls block = defaults();
    TermControls* pointer = &block.header;
    svc.update(0, &pointer, nullptr);
    std::vector<bool> seconds_enabled, redial_enabled;
    answer_dialog("ASYNCBOX", [&](DialogAnswer& a) {
        // The state is read before each click, so the passes see off, on, off, and the third click
        // leaves carrier detect on. The click after the loop turns it off again.
        for (int i = 0; i < 3; ++i) {
            seconds_enabled.push_back(enabled(a, IDC_CARRIER_SECONDS));
            redial_enabled.push_back(enabled(a, IDC_REDIAL));
            SendDlgItemMessage(a.hwnd(), IDC_CARRIER_DETECT, BM_CLICK, 0, 0);
        }
        // With carrier detect off again, a wait of 0 is neither refused nor stored.
        SendDlgItemMessage(a.hwnd(), IDC_CARRIER_DETECT, BM_CLICK, 0, 0);
        a.set_text(IDC_CARRIER_SECONDS, "0");
        a.press(IDOK);
    });
    EXPECT_EQ(run_dialog(block), 1);
    EXPECT_EQ(seconds_enabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(redial_enabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(int(block.carrier_detect), 0);
    // The typed 0 is dropped and the default of 40 seconds stays.
    EXPECT_EQ(int(block.carrier_seconds), 40);
}

TEST_F(Comprt32Dialog, ALiveSessionKeepsItsPortSetUpAndBuffer) {
    // The slot keeps a pointer to this block, so it must live as long as the session.
    AsyncControls block;
    const int session = open(block, [](AsyncControls& b) { b.carrier_detect = 1; });
    // An empty number connects at once as a direct line, and 0x100 marks the first counted
    // session.
    ASSERT_EQ(svc.connect(session, "", 0), 0x100);
    std::vector<int> disabled;
    answer_dialog("ASYNCBOX", [&](DialogAnswer& a) {
        // The baud rate is the one control listed here that must stay enabled. The carrier wait
        // and redial must be disabled although carrier_detect is 1.
        for (int id : {IDC_COMM_PORT, IDC_MODEM_SETUP, IDC_BUFFER_SIZE, IDC_SETUP_FRAME,
                       IDC_SETUP_TITLE, IDC_COMM_PORT_LABEL, IDC_MODEM_SETUP_LABEL,
                       IDC_BUFFER_SIZE_LABEL, IDC_CARRIER_SECONDS, IDC_REDIAL, IDC_BAUD_RATE})
            if (!enabled(a, id)) disabled.push_back(id);
        select(a, IDC_BAUD_RATE, 8);
        a.press(IDOK);
    });
    EXPECT_EQ(run_dialog(block, session), TERM_READ_REMOTE_ECHO);
    EXPECT_EQ(disabled,
              (std::vector<int>{IDC_COMM_PORT, IDC_MODEM_SETUP, IDC_BUFFER_SIZE, IDC_SETUP_FRAME,
                                IDC_SETUP_TITLE, IDC_COMM_PORT_LABEL, IDC_MODEM_SETUP_LABEL,
                                IDC_BUFFER_SIZE_LABEL, IDC_CARRIER_SECONDS, IDC_REDIAL}));
    EXPECT_EQ(int(block.baud_index), 8);

    // Settings the port cannot take end the session.
    answer_dialog("ASYNCBOX", [&](DialogAnswer& a) { a.press(IDOK); });
    block.word_length = 4;
    EXPECT_EQ(run_dialog(block, session), -106);
    // The slot is already free, but its number is still in range, so closing gives kSessionClosed
    // (-110) and not kBadSession (-108).
    EXPECT_EQ(svc.close(session), -110);
}

} // namespace
} // namespace comprt32::testing
