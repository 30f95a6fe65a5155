// The log settings and rename dialogs, driven headless through the dialog-answering helper.
#include "cmkvt32_library.h"
#include "dialog_ids.h"

#include "testing/dialog_answer.h"

#include <cstring>

namespace {

using kvt::testing::answer_dialog;
using kvt::testing::DialogAnswer;

// Checks the two dialogs from both sides: what their controls show while open, and what the
// caller's record or buffer holds afterwards. Each test first hands answer_dialog a callback, then
// makes the exported call that opens the dialog; the callback reads and changes controls and ends
// by pressing a button, which lets the call return. Observations are kept in locals captured by
// reference and are compared only after that, so those locals must outlive the call.
bool enabled(const DialogAnswer& a, int id) {
    return IsWindowEnabled(GetDlgItem(a.hwnd(), id)) != FALSE;
}

// The record starts zeroed for each test, so a test sets only the fields it cares about.
class LogSettings : public Cmkvt32Test {
  protected:
    LOGSETTINGS settings{};
};

TEST_F(LogSettings, ShowsTheRecordAndStoresItOnOk) {
    // An arbitrary value in a field the dialog does not show; finding it unchanged afterwards
    // proves that OK leaves it alone.
    settings.wCallerField = 0x1234;
    settings.wAppend = 1;
    // A format of 1 selects the binary button and 0 the text button. The callback later picks
    // text, so 0 is expected back.
    settings.wFormat = 1;
    settings.wEnabled = 1;
    settings.wTimeStamps = 0;
    // Set to 1 on purpose: the box must still open unchecked, and since the callback never checks
    // it, OK stores 0.
    settings.wFlushLines = 1;
    std::strcpy(settings.szFileName, "C:\\logs\\session.log");
    struct Shown {
        std::string name;
        UINT append, text, binary, enabled, stamps, flush;
        bool ok, browse;
    } shown{};
    answer_dialog("LOGSETUP", [&](DialogAnswer& a) {
        shown = {
            a.text(IDC_LOG_FILE_NAME), a.checked(IDC_LOG_APPEND),  a.checked(IDC_LOG_TEXT),
            a.checked(IDC_LOG_BINARY), a.checked(IDC_LOG_ENABLED), a.checked(IDC_LOG_TIME_STAMPS),
            a.checked(IDC_LOG_FLUSH),  enabled(a, IDOK),           enabled(a, IDC_LOG_BROWSE)};
        a.set_text(IDC_LOG_FILE_NAME, "C:\\logs\\other.log");
        a.check(IDC_LOG_APPEND, BST_UNCHECKED);
        a.check(IDC_LOG_TIME_STAMPS, BST_CHECKED);
        // Clears every button from the first ID to the second before checking the third, so text
        // and binary are never both checked.
        CheckRadioButton(a.hwnd(), IDC_LOG_TEXT, IDC_LOG_BINARY, IDC_LOG_TEXT);
        a.press(IDOK);
    });
    EXPECT_EQ(cm.GetLoggingDlg(nullptr, &settings), 1);
    EXPECT_EQ(shown.name, "C:\\logs\\session.log");
    EXPECT_EQ(shown.append, UINT(BST_CHECKED));
    EXPECT_EQ(shown.text, UINT(BST_UNCHECKED));
    EXPECT_EQ(shown.binary, UINT(BST_CHECKED));
    EXPECT_EQ(shown.enabled, UINT(BST_CHECKED));
    EXPECT_EQ(shown.stamps, UINT(BST_UNCHECKED));
    EXPECT_EQ(shown.flush, UINT(BST_UNCHECKED)) << "always starts unchecked";
    EXPECT_TRUE(shown.ok);
    EXPECT_TRUE(shown.browse);

    EXPECT_EQ(settings.wCallerField, 0x1234);
    EXPECT_EQ(settings.wAppend, 0);
    EXPECT_EQ(settings.wFormat, 0);
    // The callback left this box alone, so the 1 shown at the start must come back unchanged.
    EXPECT_EQ(settings.wEnabled, 1);
    EXPECT_EQ(settings.wTimeStamps, 1);
    EXPECT_EQ(settings.wFlushLines, 0);
    EXPECT_STREQ(settings.szFileName, "C:\\logs\\other.log");
}

// Follows three states. With logging off, OK is enabled without a name while the format and browse
// controls are disabled. Switching logging on enables those but disables OK, and entering a name
// enables OK again.
TEST_F(LogSettings, LoggingNeedsAFileNameAndGatesItsChoices) {
    struct Step {
        bool ok, text, browse;
    };
    std::vector<Step> steps;
    answer_dialog("LOGSETUP", [&](DialogAnswer& a) {
        auto record = [&] {
            steps.push_back(
                {enabled(a, IDOK), enabled(a, IDC_LOG_TEXT), enabled(a, IDC_LOG_BROWSE)});
        };
        record(); // logging off
        // BM_CLICK toggles the box and also notifies the dialog, whose handler then updates the
        // other controls. Setting only the check state would send no notification.
        SendDlgItemMessageA(a.hwnd(), IDC_LOG_ENABLED, BM_CLICK, 0, 0);
        record(); // on, without a name
        SetDlgItemTextA(a.hwnd(), IDC_LOG_FILE_NAME, "trace.log");
        record(); // on, with a name
        a.press(IDCANCEL);
    });
    std::strcpy(settings.szFileName, "");
    LOGSETTINGS before = settings;
    EXPECT_EQ(cm.GetLoggingDlg(nullptr, &settings), 0);
    // Fatal, because the lines below index steps and would read past its end if the callback had
    // not run in full.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].ok);
    EXPECT_FALSE(steps[0].text);
    EXPECT_FALSE(steps[0].browse);
    EXPECT_FALSE(steps[1].ok);
    EXPECT_TRUE(steps[1].text);
    EXPECT_TRUE(steps[1].browse);
    EXPECT_TRUE(steps[2].ok);
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof(settings)), 0) << "Cancel keeps the record";
}

// No answer is prepared because the dialog must close by itself; the result is 0, the same as for
// Cancel.
TEST_F(LogSettings, WithoutARecordTheDialogEndsAtOnce) {
    EXPECT_EQ(cm.GetLoggingDlg(nullptr, nullptr), 0);
}

class Rename : public Cmkvt32Test {};

// Walks the edit field through a reserved device name, an empty name and a valid one, reading OK
// after each. Setting the text sends EN_CHANGE before the call returns, so the button is already
// up to date when it is read.
TEST_F(Rename, ProposesADosNameAndAcceptsOnlyValidOnes) {
    char name[64] = "long file name.html";
    struct Seen {
        std::string current, proposal;
        bool ok_at_start, ok_for_reserved, ok_for_empty, ok_for_valid, all_for_valid;
    } seen{};
    answer_dialog("RENAMEBOX", [&](DialogAnswer& a) {
        seen.current = a.text(IDC_RENAME_CURRENT);
        seen.proposal = a.text(IDC_RENAME_NEW_NAME);
        seen.ok_at_start = enabled(a, IDOK);
        SetDlgItemTextA(a.hwnd(), IDC_RENAME_NEW_NAME, "con");
        seen.ok_for_reserved = enabled(a, IDOK);
        SetDlgItemTextA(a.hwnd(), IDC_RENAME_NEW_NAME, "");
        seen.ok_for_empty = enabled(a, IDOK);
        SetDlgItemTextA(a.hwnd(), IDC_RENAME_NEW_NAME, "good.txt");
        seen.ok_for_valid = enabled(a, IDOK);
        seen.all_for_valid = enabled(a, IDC_RENAME_ALL);
        a.press(IDOK);
    });
    EXPECT_EQ(cm.RenameFileNameDlgKVT(nullptr, name, sizeof(name)), 1);
    EXPECT_EQ(seen.current, "long file name.html");
    // The space becomes $, the base is cut to eight characters and "html" to three: "long$fil" and
    // "htm".
    EXPECT_EQ(seen.proposal, "long$fil.htm");
    // The proposal is a valid name, yet OK starts disabled until the field changes.
    EXPECT_FALSE(seen.ok_at_start);
    EXPECT_FALSE(seen.ok_for_reserved);
    EXPECT_FALSE(seen.ok_for_empty);
    EXPECT_TRUE(seen.ok_for_valid);
    EXPECT_TRUE(seen.all_for_valid);
    EXPECT_STREQ(name, "good.txt");
}

TEST_F(Rename, EachButtonEndsWithItsResult) {
    const struct {
        int button;
        INT_PTR result;
        const char* name_after;
    } cases[] = {
        {IDC_RENAME_ALL, 2, "a$b.txt"},
        {IDC_RENAME_SKIP, 0, "a b.txt"},
        {IDCANCEL, -1, "a b.txt"},
    };
    for (const auto& c : cases) {
        // A new buffer for each case, so a name accepted in one pass cannot hide a missing or
        // unwanted write in the next.
        char name[32] = "a b.txt";
        answer_dialog("RENAMEBOX", [&](DialogAnswer& a) {
            // Every case edits the name first. This enables the button for all, and it shows that
            // skip and cancel drop an edit instead of storing it.
            SetDlgItemTextA(a.hwnd(), IDC_RENAME_NEW_NAME, "a$b.txt");
            a.press(c.button);
        });
        EXPECT_EQ(cm.RenameFileNameDlgKVT(nullptr, name, sizeof(name)), c.result) << c.button;
        EXPECT_STREQ(name, c.name_after) << c.button;
    }
}

// Six bytes hold five characters and the terminator, so "abcdefgh.txt" arrives as "abcde". The
// result is still 1: the caller is not told of the cut.
TEST_F(Rename, AcceptedNameIsCutToTheCallersBuffer) {
    char name[6] = "x y z";
    answer_dialog("RENAMEBOX", [&](DialogAnswer& a) {
        SetDlgItemTextA(a.hwnd(), IDC_RENAME_NEW_NAME, "abcdefgh.txt");
        a.press(IDOK);
    });
    EXPECT_EQ(cm.RenameFileNameDlgKVT(nullptr, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "abcde");
}

} // namespace
