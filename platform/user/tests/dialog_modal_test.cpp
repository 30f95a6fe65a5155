// Modal dialogs: the owner disabled while one runs and enabled before it goes, WM_ENTERIDLE,
// the EndDialog result, nested modal dialogs, keys typed into a modal dialog, the answering
// layer's time limit, and the failures that return -1.
#include "dialog_template_builder.h"
#include "recorder.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;
using kvt::testing::DialogAnswer;

namespace {

// Runs modal dialogs, built in memory, over a visible owner window and checks what the dialog
// procedures saw on the way. The procedures write their readings into one shared Observed record,
// which the fixture clears before each test and the test reads once the blocking call has
// returned. Because that call holds the thread until the dialog ends, a test has to register its
// answers, matched by caption, before it calls run_outer. A nested dialog runs inside the outer
// one's WM_COMMAND, and its result becomes part of the outer result.
constexpr unsigned key_tab = 23, key_return = 36;
constexpr int id_nested = 50;

// The item order is the tab order: OK, Cancel, More. Outer and inner dialogs share these buttons
// and differ in the caption, which is what the answers are matched by.
DialogSpec buttons_spec(const std::string& caption) {
    DialogSpec d;
    d.caption = caption;
    d.items = {
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
         10,
         10,
         50,
         14,
         IDOK,
         button_class,
         {},
         "OK"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 70, 10, 50, 14, IDCANCEL, button_class, {}, "Cancel"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 130, 10, 50, 14, id_nested, button_class, {}, "&More"},
    };
    return d;
}

struct Observed {
    HWND owner = nullptr;
    // Starts true, as does the flag for the outer dialog, so a false in a test can come only from
    // a reading made while a dialog was up.
    bool owner_enabled_inside = true;
    bool outer_enabled_inside_inner = true;
    HWND outer = nullptr;
    INT_PTR inner_result = 0;
    // Gets one entry per WM_DESTROY of the outer dialog, so comparing it with a one-element vector
    // also checks that the window was destroyed once.
    std::vector<bool> owner_enabled_at_destroy;
};

Observed& observed() {
    static Observed o;
    return o;
}

// Built on first use and then kept, so the pointer handed to the nested call stays valid while the
// inner dialog is created.
std::vector<BYTE>& inner_template() {
    static std::vector<BYTE> bytes = build_template(buttons_spec("Inner"));
    return bytes;
}

INT_PTR CALLBACK inner_dialog(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        observed().outer_enabled_inside_inner = IsWindowEnabled(observed().outer);
        observed().owner_enabled_inside =
            observed().owner_enabled_inside && IsWindowEnabled(observed().owner);
        return TRUE;
    case WM_COMMAND:
        // 7 is none of the button ids, so seeing it as the result shows that the value given to
        // EndDialog came back and not the command id.
        if (LOWORD(wparam) == IDOK) EndDialog(hwnd, 7);
        if (LOWORD(wparam) == IDCANCEL) EndDialog(hwnd, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK outer_dialog(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        observed().outer = hwnd;
        return TRUE;
    case WM_SHOWWINDOW:
        // Hiding sends the same message with a zero wparam. By then the owner may be enabled
        // again, and storing that would overwrite the reading taken while the dialog came up.
        if (wparam) observed().owner_enabled_inside = IsWindowEnabled(observed().owner);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case id_nested:
            // Blocks inside this WM_COMMAND until the inner dialog ends. Passing hwnd as the owner
            // is what gets the outer dialog disabled meanwhile. An inner result of 7 then ends the
            // outer dialog with 107.
            observed().inner_result = DialogBoxIndirectParamA(
                nullptr, as_template(inner_template()), hwnd, inner_dialog, 0);
            // Back in the outer dialog: it is enabled again and can end.
            EndDialog(hwnd, 100 + observed().inner_result);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(hwnd, LOWORD(wparam));
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        // The dialog window still exists during WM_DESTROY, so a true here means the owner was
        // enabled before the dialog went away.
        observed().owner_enabled_at_destroy.push_back(IsWindowEnabled(observed().owner));
        return FALSE;
    default:
        return FALSE;
    }
}

class ModalDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        observed() = {};
        // The captions repeat from test to test, so an answer left by an earlier one would match a
        // dialog of this one.
        kvt::testing::clear_dialog_answers();
        register_recording_class();
        owner = CreateWindowExA(0, "Recording", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        observed().owner = owner;
        // Creating the owner has already sent it messages; dropping them leaves those that come
        // while the dialog runs.
        recorder().seen.clear();
        outer = build_template(buttons_spec("Outer"));
    }
    // Returns when the dialog has ended, with the EndDialog value or -1 on failure. The template
    // bytes are a member, so they outlive the call.
    INT_PTR run_outer() {
        return DialogBoxIndirectParamA(nullptr, as_template(outer), owner, outer_dialog, 0);
    }
    HWND owner = nullptr;
    std::vector<BYTE> outer;
};

TEST_F(ModalDialogs, TheOwnerIsDisabledWhileTheDialogRunsAndEnabledBeforeItIsDestroyed) {
    kvt::testing::answer_with_button("Outer", IDCANCEL);
    EXPECT_EQ(run_outer(), IDCANCEL);
    EXPECT_FALSE(observed().owner_enabled_inside);
    EXPECT_EQ(observed().owner_enabled_at_destroy, std::vector<bool>{true});
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(observed().outer));
    auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].modal);
    EXPECT_TRUE(shown[0].answered);
}

TEST_F(ModalDialogs, TheOwnerHearsEnterIdleWhileTheQueueIsEmpty) {
    // Nothing is posted at first: the loop waits, and tells the owner so, before the answer.
    kvt::testing::answer_dialog("Outer", [](DialogAnswer& answer) {
        SetTimer(answer.hwnd(), 1, 20, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
            // A window timer repeats, so without this another click would be posted every 20 ms.
            KillTimer(hwnd, id);
            PostMessageA(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
        });
    });
    EXPECT_EQ(run_outer(), IDOK);
    bool idle = false;
    // The dialog is destroyed by now, but the handle value saved at WM_INITDIALOG still serves for
    // the comparison with lparam.
    for (const Seen& s : recorder().seen)
        if (s.hwnd == owner && s.message == WM_ENTERIDLE && s.wparam == MSGF_DIALOGBOX &&
            s.lparam == reinterpret_cast<LPARAM>(observed().outer))
            idle = true;
    EXPECT_TRUE(idle);
}

TEST_F(ModalDialogs, NestedModalDialogsDisableTheirOwnersAndReturnInOrder) {
    kvt::testing::answer_with_button("Outer", id_nested);
    kvt::testing::answer_with_button("Inner", IDOK);
    EXPECT_EQ(run_outer(), 107);
    EXPECT_EQ(observed().inner_result, 7);
    EXPECT_FALSE(observed().outer_enabled_inside_inner);
    EXPECT_FALSE(observed().owner_enabled_inside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 2u);
    // The records are in the order of opening, although Inner is the first to end.
    EXPECT_EQ(shown[0].caption, "Outer");
    EXPECT_EQ(shown[1].caption, "Inner");
}

TEST_F(ModalDialogs, KeysTypedIntoAModalDialogNavigateAndPress) {
    // Tab from OK to Cancel to More, then Enter presses the focused More button, whose inner
    // dialog takes Enter for its default OK.
    kvt::testing::answer_dialog("Outer", [](DialogAnswer&) {
        kvt::testing::tap_key(key_tab);
        kvt::testing::tap_key(key_tab);
        kvt::testing::tap_key(key_return);
    });
    // This Enter is typed when Inner is answered, not together with the keys above, so Outer can't
    // take it.
    kvt::testing::answer_dialog("Inner", [](DialogAnswer&) { kvt::testing::tap_key(key_return); });
    EXPECT_EQ(run_outer(), 107);
}

TEST_F(ModalDialogs, AnUnansweredDialogIsCancelledAtTheTimeLimitAndRecorded) {
    kvt::testing::set_unanswered_limit(std::chrono::milliseconds(100));
    EXPECT_EQ(run_outer(), IDCANCEL);
    auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    // IDCANCEL is also what the Cancel button gives, so these two flags are what tells the time
    // limit from a real press.
    EXPECT_FALSE(shown[0].answered);
    EXPECT_TRUE(shown[0].timed_out);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ModalDialogs, FailuresReturnMinusOneAndLeaveTheOwnerEnabled) {
    // Cleared first, so that a nonzero code afterwards must come from the failed call.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamA(nullptr, "NOSUCHDIALOG", owner, outer_dialog, 0), -1);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, as_template(outer), reinterpret_cast<HWND>(0x7777),
                                      outer_dialog, 0),
              -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    DialogSpec unknown = buttons_spec("Unknown class");
    // A class ordinal of 0 makes build_template write the class name, here one that nobody
    // registered.
    unknown.items.push_back({WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 9, 0, "NoSuchClass", "x"});
    auto bytes = build_template(unknown);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, as_template(bytes), owner, outer_dialog, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(EndDialog(owner, 1)); // not a dialog
    // None of the failed calls counts as a dialog shown.
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
}

} // namespace
