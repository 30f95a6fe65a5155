// The Open and Save As dialogs: what they list through the filters, the checks their flags
// ask for, the default extension, several names at once, the hook that can refuse a name,
// custom templates, the results and offsets they write and the errors they report.
#include "user/dialogs/template_builder.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/commdlg.h"
#include "win/dlgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using kvt::testing::answer_dialog;
using kvt::testing::answer_with_button;
using kvt::testing::DialogAnswer;

namespace {

// Pairs of description and pattern, each string ended by a null. The literal's own terminator
// follows the last written one, and that double null ends the list. nFilterIndex counts the pairs
// from 1, so 2 means Documents.
constexpr char filters[] = "Text files\0*.txt\0Documents\0*.doc;*.rtf\0All files\0*.*\0";

// GetFullPathNameA returns the length without the terminating null when the path fits, so the
// string is built from exactly n characters. Tests compare with this result and not with a
// literal, because the system decides how the path is spelled.
std::string full_path(const std::string& dos) {
    char buffer[MAX_PATH];
    DWORD n = GetFullPathNameA(dos.c_str(), sizeof buffer, buffer, nullptr);
    return std::string(buffer, n);
}

// A control that isn't there gives a count of 0 and a failed count is negative, so in both cases
// the loop is skipped and the result is empty.
std::vector<std::string> list_items(HWND dlg, int id) {
    std::vector<std::string> out;
    LRESULT n = SendDlgItemMessageA(dlg, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[MAX_PATH] = {};
        SendDlgItemMessageA(dlg, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// A button pressed at once, inside the handler, so that the next step sees its effect.
void click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Types a name, presses OK and, if the dialog is still up, Cancel.
void type_and_ok(DialogAnswer& a, const std::string& name) {
    a.set_text(edt1, name);
    click(a.hwnd(), IDOK);
    // A refused name leaves the dialog open, and without this Cancel the modal call in the test
    // would not return.
    if (IsWindow(a.hwnd())) a.press(IDCANCEL);
}

// For "C:\MAPS\MINE.KQV" the last backslash is at 7 and the name starts at 8. Without a backslash
// find_last_of gives npos, which wraps to 0 when 1 is added, so the whole path comes back. The
// view points into the argument, which must outlive it.
std::string_view name_part_of(std::string_view path) {
    return path.substr(path.find_last_of('\\') + 1);
}

// The sizes are compared first; strncasecmp over a.size() characters alone would also accept a
// longer b that merely starts with a.
bool equal_no_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

class FileDialog : public ::testing::Test {
  protected:
    // The tree gives each rule something to act on: two names for the first filter, one for the
    // second, a bare name without extension and a folder holding a file of its own. The record
    // points into the fixture's own buffers, which therefore live through the call.
    void SetUp() override {
        for (const char* f : {"c/docs/a.txt", "c/docs/b.txt", "c/docs/c.doc",
                              "c/docs/sub/inner.txt", "c/docs/readme"})
            kvt::testing::write_root_file(f, "x");
        dir_ = full_path("C:\\DOCS");
        ofn_.lStructSize = sizeof ofn_;
        ofn_.lpstrFilter = filters;
        ofn_.nFilterIndex = 1;
        // The buffer is both input and output. Its zeros mean that the dialog starts without a
        // proposed name.
        ofn_.lpstrFile = file_;
        ofn_.nMaxFile = sizeof file_;
        ofn_.lpstrFileTitle = title_;
        ofn_.nMaxFileTitle = sizeof title_;
        ofn_.lpstrInitialDir = "C:\\DOCS";
    }

    std::string dir_;
    char file_[MAX_PATH] = {};
    char title_[MAX_PATH] = {};
    OPENFILENAMEA ofn_{};
};

TEST_F(FileDialog, ListsThroughTheFilterAndReturnsNameOffsetsAndIndex) {
    std::vector<std::string> first, second, folders, drives;
    std::string shown_dir;
    answer_dialog("Open", [&](DialogAnswer& a) {
        first = list_items(a.hwnd(), lst1);
        folders = list_items(a.hwnd(), lst2);
        shown_dir = a.text(stc1);
        // CB_SETCURSEL changes the selection without notifying the parent, so CBN_SELCHANGE is
        // sent by hand; otherwise the dialog would not learn of the new filter. Index 1 counts
        // from 0, while the record later reports the same choice as 2.
        SendDlgItemMessageA(a.hwnd(), cmb1, CB_SETCURSEL, 1, 0);
        SendMessageA(a.hwnd(), WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(a.hwnd(), cmb1)));
        second = list_items(a.hwnd(), lst1);
        EXPECT_EQ(a.text(edt1), "*.doc;*.rtf");
        type_and_ok(a, "c.doc");
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn_)) << CommDlgExtendedError();
    EXPECT_EQ(first, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(second, std::vector<std::string>{"c.doc"});
    EXPECT_EQ(folders, (std::vector<std::string>{"[..]", "[sub]"}));
    EXPECT_EQ(shown_dir, dir_);
    std::string expected = dir_ + "\\c.doc";
    EXPECT_EQ(std::string(file_), expected);
    EXPECT_STREQ(title_, "c.doc");
    // With dir_ as "C:\DOCS", 7 characters, the name starts at 8. The full result has 13
    // characters, and the extension "doc" starts at 13 - 3 = 10, just after the dot.
    EXPECT_EQ(ofn_.nFileOffset, dir_.size() + 1);
    EXPECT_EQ(ofn_.nFileExtension, expected.size() - 3);
    EXPECT_EQ(ofn_.nFilterIndex, 2u);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialog, FlagsDecideWhichNamesAreTaken) {
    // Names are typed relative to C:\DOCS. The complaints about a missing file, a bad path or an
    // invalid name quote the text as typed, while the replace and create questions quote the full
    // path. The folder case is neither accepted nor complained about: the dialog enters the folder
    // and type_and_ok then cancels.
    struct Case {
        const char* what;
        bool save;
        DWORD flags;
        const char* typed;
        int answer;          // to the question, if one comes
        std::string message; // the question or complaint expected; empty for none
        bool accepted;
    } cases[] = {
        {"open, must exist, missing", false, OFN_FILEMUSTEXIST, "missing.txt", IDOK,
         "missing.txt\nFile not found.\nCheck the file name, and try again.", false},
        {"open, must exist, there", false, OFN_FILEMUSTEXIST, "a.txt", IDOK, "", true},
        {"open, anything goes", false, 0, "new.txt", IDOK, "", true},
        {"open, path must exist", false, OFN_PATHMUSTEXIST, "nodir\\x.txt", IDOK,
         "nodir\\x.txt\nPath does not exist.\nCheck the path, and try again.", false},
        {"save, replace refused", true, OFN_OVERWRITEPROMPT, "a.txt", IDNO,
         dir_ + "\\a.txt already exists.\nDo you want to replace it?", false},
        {"save, replace agreed", true, OFN_OVERWRITEPROMPT, "a.txt", IDYES,
         dir_ + "\\a.txt already exists.\nDo you want to replace it?", true},
        {"save, no prompt asked for", true, 0, "a.txt", IDOK, "", true},
        {"save, create refused", true, OFN_CREATEPROMPT, "fresh.txt", IDNO,
         dir_ + "\\fresh.txt\nThis file does not exist.\nDo you want to create it?", false},
        {"invalid name", true, 0, "a<b.txt", IDOK, "a<b.txt\nThe above file name is invalid.",
         false},
        {"folder typed", false, OFN_FILEMUSTEXIST, "sub", IDOK, "", false},
    };
    for (const Case& c : cases) {
        // An accepted case leaves its path in the buffer, which the next dialog would take as its
        // starting name.
        std::memset(file_, 0, sizeof file_);
        ofn_.Flags = c.flags;
        std::vector<std::string> asked;
        // A message box of the dialog carries the dialog's caption, so one handler takes both.
        answer_dialog(c.save ? "Save As" : "Open", [&](DialogAnswer& a) {
            // The click on OK in type_and_ok is still running when a message box comes up, so this
            // handler is entered a second time, for the box, before the first entry has finished.
            if (a.shown().message_box) {
                asked.push_back(a.shown().message);
                a.press(c.answer);
            } else {
                type_and_ok(a, c.typed);
            }
        });
        BOOL got = c.save ? GetSaveFileNameA(&ofn_) : GetOpenFileNameA(&ofn_);
        EXPECT_EQ(got != FALSE, c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(std::string(file_), dir_ + "\\" + c.typed) << c.what;
        }
        // Comparing the whole list also checks the count: a question asked twice fails, and so
        // does one asked where none is expected.
        EXPECT_EQ(asked, c.message.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.message})
            << c.what;
    }
    // A dialog nobody answered in time could still end in the refusal a case expects, so each
    // dialog shown is checked for that as well.
    for (const auto& d : kvt::testing::shown_dialogs()) EXPECT_FALSE(d.timed_out) << d.caption;
}

// The dialog shows C:\DOCS throughout, so a result under C:\MAPS proves that a rooted name isn't
// joined to the shown directory. Forward slashes count as separators too, as the second case
// shows.
TEST_F(FileDialog, AFullPathTypedIsTakenAsItIsWhenItsDirectoryExists) {
    // Writing the file also brings C:\MAPS into being. NOWHERE is left uncreated for the two
    // refused cases.
    kvt::testing::write_root_file("c/maps/old.kqv", "x");
    const std::string maps = full_path("C:\\MAPS");
    struct Case {
        bool save;
        const char* typed;
        std::string result; // empty: refused with the path message
    } cases[] = {
        {true, "C:\\MAPS\\MINE.KQV", maps + "\\MINE.KQV"},
        {true, "c:/maps/other.kqv", maps + "\\other.kqv"},
        {true, "\\MAPS\\ROOTED.KQV", maps + "\\ROOTED.KQV"}, // on the shown directory's drive
        {false, "C:\\MAPS\\old.kqv", maps + "\\old.kqv"},
        {true, "C:\\NOWHERE\\MINE.KQV", ""},
        {false, "C:\\NOWHERE\\old.kqv", ""},
    };
    for (const Case& c : cases) {
        std::memset(file_, 0, sizeof file_);
        // Only the Open cases demand an existing file. The Save cases name files that don't exist
        // yet, and there just the directory has to.
        ofn_.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (c.save ? 0 : OFN_FILEMUSTEXIST);
        std::vector<std::string> asked;
        answer_dialog(c.save ? "Save As" : "Open", [&](DialogAnswer& a) {
            if (a.shown().message_box) {
                asked.push_back(a.shown().message);
                a.press(IDOK);
            } else {
                type_and_ok(a, c.typed);
            }
        });
        const BOOL got = c.save ? GetSaveFileNameA(&ofn_) : GetOpenFileNameA(&ofn_);
        if (c.result.empty()) {
            EXPECT_FALSE(got) << c.typed;
            EXPECT_EQ(asked, std::vector<std::string>{std::string(c.typed) +
                                                      "\nPath does not exist.\nCheck the path, "
                                                      "and try again."});
        } else {
            ASSERT_TRUE(got) << c.typed;
            // Case is ignored because the typed "c:/maps" and the directory as the system spells
            // it may differ in that alone.
            EXPECT_TRUE(equal_no_case(file_, c.result)) << file_ << " for " << c.typed;
            // The text after << is evaluated only when the check fails, which means that asked has
            // an element and front() is valid.
            EXPECT_TRUE(asked.empty()) << c.typed << ": " << asked.front();
            EXPECT_TRUE(equal_no_case(title_, std::string(name_part_of(c.result)))) << title_;
        }
    }
}

// The extension is added only where the name has none: "report" becomes "report.txt". Open first
// looks for the bare name, so "readme" stays as it is, while "b", which doesn't exist by itself,
// becomes "b.txt". TXT and txt count as the same extension.
TEST_F(FileDialog, DefaultExtensionIsAddedAndADifferentOneIsFlagged) {
    struct Case {
        bool save;
        const char* typed;
        const char* result;
        bool different;
    } cases[] = {
        {true, "report", "report.txt", false},
        {true, "x.doc", "x.doc", true},
        {true, "y.TXT", "y.TXT", false},
        {false, "readme", "readme", false}, // an existing bare name is opened as it is
        {false, "b", "b.txt", false},
    };
    ofn_.lpstrDefExt = "txt";
    for (const auto& c : cases) {
        answer_dialog(c.save ? "Save As" : "Open",
                      [&](DialogAnswer& a) { type_and_ok(a, c.typed); });
        ASSERT_TRUE(c.save ? GetSaveFileNameA(&ofn_) : GetOpenFileNameA(&ofn_)) << c.typed;
        EXPECT_EQ(std::string(file_), dir_ + "\\" + c.result) << c.typed;
        // Flags aren't reset between cases. "y.TXT" comes right after "x.doc", which set the bit,
        // so it also checks that the dialog clears the bit when the extensions agree.
        EXPECT_EQ((ofn_.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.different) << c.typed;
    }
}

// The test's vector travels in lCustData. WM_INITDIALOG stores it in DWLP_USER, where later
// messages find it, so the hook needs no static pointer to the test's data.
UINT_PTR CALLBACK refusing_hook(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    static UINT fileok = RegisterWindowMessageA(FILEOKSTRINGA);
    // Messages such as WM_SETFONT reach the hook before WM_INITDIALOG has stored the record.
    auto* recorded = reinterpret_cast<std::vector<std::string>*>(
        msg == WM_INITDIALOG ? reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData
                             : GetWindowLongPtrA(dlg, DWLP_USER));
    if (!recorded) return 0;
    auto& calls = *recorded;
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
        calls.push_back("init");
        return TRUE;
    }
    if (msg == fileok) {
        // During this message lpstrFile already holds the full path of the name about to be
        // returned, so the hook can judge it before the dialog closes.
        calls.push_back(reinterpret_cast<OPENFILENAMEA*>(lParam)->lpstrFile);
        // "init" is entry 1 and "a.txt" makes 2, which gives nonzero and keeps the dialog open.
        // "b.txt" makes 3, which gives 0 and lets it close. The test depends on "init" having been
        // logged first.
        return calls.size() == 2; // the first name is refused
    }
    return FALSE;
}

TEST_F(FileDialog, HookSeesTheRecordAndCanRefuseAName) {
    std::vector<std::string> calls;
    ofn_.Flags = OFN_ENABLEHOOK;
    ofn_.lpfnHook = refusing_hook;
    ofn_.lCustData = reinterpret_cast<LPARAM>(&calls);
    bool stayed = false;
    answer_dialog("Open", [&](DialogAnswer& a) {
        a.set_text(edt1, "a.txt");
        click(a.hwnd(), IDOK);
        // Read between the two clicks, as only then does it show that the refusal itself left the
        // window in place.
        stayed = IsWindow(a.hwnd()) != FALSE;
        a.set_text(edt1, "b.txt");
        click(a.hwnd(), IDOK);
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(calls, (std::vector<std::string>{"init", dir_ + "\\a.txt", dir_ + "\\b.txt"}));
    EXPECT_EQ(std::string(file_), dir_ + "\\b.txt");
}

// The dialog accepts the name, but the full path doesn't fit in 8 bytes, so the call fails after
// OK and not at the start.
TEST_F(FileDialog, TooSmallABufferFailsAndSaysTheSizeNeeded) {
    char small[8] = {};
    ofn_.lpstrFile = small;
    ofn_.nMaxFile = sizeof small;
    answer_dialog("Open", [&](DialogAnswer& a) { type_and_ok(a, "a.txt"); });
    EXPECT_FALSE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    WORD needed;
    // The size needed comes back as a WORD in the first two bytes of the buffer. It is copied out
    // because a char array needn't be aligned for a WORD. For "C:\DOCS\a.txt" it is 13 characters
    // and the null, 14.
    std::memcpy(&needed, small, 2);
    EXPECT_EQ(needed, (dir_ + "\\a.txt").size() + 1);
}

// The result is one string with spaces between its parts: the directory, then each name.
// nFileOffset points past the first space at the first name, which is the directory's length plus
// 1.
TEST_F(FileDialog, SeveralNamesComeBackAfterTheDirectory) {
    ofn_.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
    std::string typed;
    answer_dialog("Open", [&](DialogAnswer& a) {
        SendDlgItemMessageA(a.hwnd(), lst1, LB_SETSEL, TRUE, 0);
        SendDlgItemMessageA(a.hwnd(), lst1, LB_SETSEL, TRUE, 1);
        // LB_SETSEL sends no notification either, so LBN_SELCHANGE is sent once after both
        // selections, and the dialog then puts both names in the edit box.
        SendMessageA(a.hwnd(), WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(a.hwnd(), lst1)));
        typed = a.text(edt1);
        click(a.hwnd(), IDOK);
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(typed, "a.txt b.txt");
    EXPECT_EQ(std::string(file_), dir_ + " a.txt b.txt");
    EXPECT_EQ(ofn_.nFileOffset, dir_.size() + 1);
}

TEST_F(FileDialog, CurrentDirectoryFollowsTheDialogUnlessNoChangeDir) {
    char before[MAX_PATH], after[MAX_PATH];
    for (DWORD flags : {DWORD(OFN_NOCHANGEDIR), DWORD(0)}) {
        // Each pass starts from the root, so a directory left by the pass before can't be taken
        // for this one's effect.
        SetCurrentDirectoryA("C:\\");
        GetCurrentDirectoryA(sizeof before, before);
        ofn_.Flags = flags;
        answer_dialog("Open", [&](DialogAnswer& a) {
            a.set_text(edt1, "sub");
            click(a.hwnd(), IDOK); // into the folder
            // Entering a folder keeps the dialog open and changes both the directory shown and the
            // list. The "inner.txt" typed next is therefore looked up in the folder and not in
            // C:\DOCS.
            EXPECT_EQ(a.text(stc1), dir_ + "\\sub");
            EXPECT_EQ(list_items(a.hwnd(), lst1), std::vector<std::string>{"inner.txt"});
            type_and_ok(a, "inner.txt");
        });
        ASSERT_TRUE(GetOpenFileNameA(&ofn_));
        EXPECT_EQ(std::string(file_), dir_ + "\\sub\\inner.txt");
        GetCurrentDirectoryA(sizeof after, after);
        // With OFN_NOCHANGEDIR the process is back in its old directory, although the user went
        // into the folder. Without it the process ends up where the dialog did.
        if (flags) {
            EXPECT_STREQ(after, before);
        } else {
            EXPECT_TRUE(equal_no_case(after, dir_ + "\\sub")) << after;
        }
    }
}

TEST_F(FileDialog, ReadOnlyBoxIsHiddenOrReported) {
    for (DWORD flags : {DWORD(OFN_HIDEREADONLY), DWORD(0)}) {
        ofn_.Flags = flags;
        bool visible = true;
        answer_dialog("Open", [&](DialogAnswer& a) {
            visible = IsWindowVisible(GetDlgItem(a.hwnd(), chx1)) != FALSE;
            // Ticked only when visible, so the pass with the hidden box also checks that
            // OFN_READONLY stays off when the user had no way to choose it.
            if (visible) a.check(chx1, BST_CHECKED);
            type_and_ok(a, "a.txt");
        });
        ASSERT_TRUE(GetOpenFileNameA(&ofn_));
        EXPECT_EQ(visible, flags == 0);
        EXPECT_EQ((ofn_.Flags & OFN_READONLY) != 0, flags == 0);
    }
}

TEST_F(FileDialog, PathInTheFileBufferAndTitleAndTypedPattern) {
    // The trailing backslash makes this a directory without a name. It wins over lpstrInitialDir,
    // which is set to the root to make the two differ.
    std::strcpy(file_, "C:\\DOCS\\SUB\\");
    ofn_.lpstrInitialDir = "C:\\";
    ofn_.lpstrTitle = "Pick a log";
    // The description "Mine" and its null take 5 bytes, so the pattern the user types is stored
    // from offset 5. The rest of the array is zero, which leaves the pattern empty at the start.
    char custom[64] = "Mine\0";
    ofn_.lpstrCustomFilter = custom;
    ofn_.nMaxCustFilter = sizeof custom;
    std::vector<std::string> listed;
    answer_dialog("Pick a log", [&](DialogAnswer& a) {
        EXPECT_EQ(a.text(stc1), full_path("C:\\DOCS\\SUB"));
        // A typed pattern refilters the list and closes nothing, and its path part moves the
        // dialog up to C:\DOCS. Only "*.doc" is kept for the caller, without the "..\".
        a.set_text(edt1, "..\\*.doc");
        click(a.hwnd(), IDOK);
        listed = list_items(a.hwnd(), lst1);
        type_and_ok(a, "c.doc");
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(listed, std::vector<std::string>{"c.doc"});
    EXPECT_STREQ(custom + 5, "*.doc");
}

TEST_F(FileDialog, CustomTemplateInMemoryIsUsed) {
    // The template leaves out the filter box, the folder list and the directory text, so the
    // dialog has to work without them. It finds its controls by id; 5000 is an id of the test's
    // own.
    kvt::user::TemplateBuilder t("Custom open", 200, 100);
    t.item(kvt::user::ItemClass::edit, edt1, "", 5, 5, 100, 12, WS_BORDER)
        .item(kvt::user::ItemClass::list_box, lst1, "", 5, 20, 100, 40, WS_BORDER | LBS_NOTIFY)
        .item(kvt::user::ItemClass::static_text, 5000, "Extra", 110, 5, 40, 10, 0)
        .item(kvt::user::ItemClass::button, IDOK, "OK", 110, 20, 40, 14, BS_DEFPUSHBUTTON)
        .item(kvt::user::ItemClass::button, IDCANCEL, "Cancel", 110, 40, 40, 14, 0);
    const DLGTEMPLATE* bytes = t.get();
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, t.size());
    // GMEM_MOVEABLE memory is known by a handle, and only GlobalLock gives an address to copy to.
    // The lock is released before the handle is passed on.
    std::memcpy(GlobalLock(handle), bytes, t.size());
    GlobalUnlock(handle);
    ofn_.Flags = OFN_ENABLETEMPLATEHANDLE;
    // With OFN_ENABLETEMPLATEHANDLE this field carries the memory handle of the template and no
    // module.
    ofn_.hInstance = reinterpret_cast<HINSTANCE>(handle);
    std::string extra;
    std::vector<std::string> listed;
    answer_dialog("Custom open", [&](DialogAnswer& a) {
        extra = a.text(5000);
        listed = list_items(a.hwnd(), lst1);
        type_and_ok(a, "b.txt");
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn_)) << CommDlgExtendedError();
    EXPECT_EQ(extra, "Extra");
    EXPECT_EQ(listed, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(std::string(file_), dir_ + "\\b.txt");
    // The block stays the caller's, and it must not be freed before the dialog call that reads it
    // has returned.
    GlobalFree(handle);
}

TEST_F(FileDialog, BadRequestsFailWithTheirCodes) {
    struct Case {
        const char* what;
        std::function<void(OPENFILENAMEA&)> spoil;
        DWORD error;
    } cases[] = {
        {"size", [](OPENFILENAMEA& o) { o.lStructSize = 12; }, CDERR_STRUCTSIZE},
        {"hook", [](OPENFILENAMEA& o) { o.Flags = OFN_ENABLEHOOK; }, CDERR_NOHOOK},
        {"template instance",
         [](OPENFILENAMEA& o) {
             // hInstance is still null from the zeroed record, so the call fails before any
             // resource is looked up.
             o.Flags = OFN_ENABLETEMPLATE;
             o.lpTemplateName = "FILEOPEN";
         },
         CDERR_NOHINSTANCE},
        {"template name",
         [](OPENFILENAMEA& o) {
             o.Flags = OFN_ENABLETEMPLATE;
             // A real module gets past the instance check, and the failure then comes from the
             // name, which the module lacks.
             o.hInstance = GetModuleHandleA(nullptr);
             o.lpTemplateName = "NO_SUCH_TEMPLATE";
         },
         CDERR_FINDRESFAILURE},
        {"no buffer", [](OPENFILENAMEA& o) { o.lpstrFile = nullptr; }, FNERR_INVALIDFILENAME},
    };
    for (const Case& c : cases) {
        OPENFILENAMEA o = ofn_;
        c.spoil(o);
        EXPECT_FALSE(GetOpenFileNameA(&o)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    }
    EXPECT_FALSE(GetOpenFileNameA(nullptr));
    answer_with_button("Open", IDCANCEL);
    // Cancel returns FALSE as the errors do, and only the code 0 tells them apart. The failed
    // calls just before it also make this a check that a new call clears the old code.
    EXPECT_FALSE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// The result is 0 on success, the room needed if the buffer is too small, and negative for a path
// without a name. "A.TXT" needs 5 characters and the null, hence 6 when 3 are offered.
TEST(FileTitle, NameOfAPathAndTheRoomItNeeds) {
    char buffer[16];
    EXPECT_EQ(GetFileTitleA("C:\\DOCS\\A.TXT", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "A.TXT");
    EXPECT_EQ(GetFileTitleA("C:\\DOCS\\A.TXT", buffer, 3), 6);
    EXPECT_EQ(GetFileTitleA("C:\\DOCS\\", buffer, sizeof buffer), -1);
}

} // namespace
