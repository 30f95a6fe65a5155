// The stand-ins: WinHelp records its calls and shows the help contents (a small window naming
// the file and the topic, saying that no help file is installed) until HELP_QUIT; the 3-D controls
// library loads and every entry point answers.
#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

namespace {

// The window's text child: the window itself must not be empty.
std::string help_body(HWND window) {
    // Without a child the zeroed buffer is returned as an empty string, so a comparison fails with
    // a readable message.
    HWND child = GetWindow(window, GW_CHILD);
    char text[512] = {};
    if (child) GetWindowTextA(child, text, sizeof text);
    return text;
}

// Follows one help window through its life: a context opens it, a keyword changes its text in
// place, and quit destroys it. A further quit has nothing to close and still succeeds.
TEST(WinHelpStandIn, RecordsCallsAndShowsTheFileAndTopicUntilQuit) {
    // Drops what earlier tests recorded, because the number of calls is compared exactly at the
    // end.
    kvt::testing::clear_stand_in_records();
    EXPECT_TRUE(WinHelpA(nullptr, "C:\\SUITE\\TERMINAL.HLP", HELP_CONTEXT, 42));
    HWND window = kvt::testing::help_window();
    ASSERT_NE(window, nullptr);
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    // The title keeps only the file name, without its directory.
    EXPECT_EQ(std::string(title), "TERMINAL.HLP - Help Contents");
    EXPECT_EQ(help_body(window), "No help file is installed with the suite, so TERMINAL.HLP "
                                 "cannot be shown.\r\n\r\nAsked for: context 42.");

    // For HELP_KEY the data parameter is a pointer to the keyword, not a number.
    EXPECT_TRUE(WinHelpA(nullptr, "C:\\SUITE\\TERMINAL.HLP", HELP_KEY,
                         reinterpret_cast<ULONG_PTR>("fonts")));
    EXPECT_EQ(kvt::testing::help_window(), window); // the same window, showing the new topic
    EXPECT_NE(help_body(window).find("Asked for: keyword \"fonts\"."), std::string::npos)
        << help_body(window);

    EXPECT_TRUE(WinHelpA(nullptr, "C:\\SUITE\\TERMINAL.HLP", HELP_QUIT, 0));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(kvt::testing::help_window(), nullptr);
    EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_QUIT, 0)); // nothing open: still fine

    auto calls = kvt::testing::help_requests();
    // Calls are kept in the order they were made, quits included: context, keyword, quit, and the
    // quit with no window open.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 42u);
    // The record holds the keyword's text, so it can be compared without following the pointer
    // passed in the call.
    EXPECT_EQ(calls[1].key, "fonts");
    EXPECT_EQ(calls[2].command, UINT(HELP_QUIT));
}

// Help on help names no file of the program's, as Win32 allows: the stand-in shows the help
// program's own file.
TEST(WinHelpStandIn, HelpOnHelpWithoutAFileShowsTheHelpProgramsFile) {
    kvt::testing::clear_stand_in_records();
    EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_HELPONHELP, 0));
    HWND window = kvt::testing::help_window();
    ASSERT_NE(window, nullptr);
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_EQ(std::string(title), "WINHLP32.HLP - Help Contents");
    EXPECT_NE(help_body(window).find("Asked for: help on help."), std::string::npos)
        << help_body(window);
    // Closes the window this test opened; RefusesCallsWithoutAFileOrKeyAndRecordsNothing expects
    // to find none.
    EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_QUIT, 0));
    EXPECT_FALSE(IsWindow(window));
}

// Three calls each lack one thing: a file, a keyword, and a real owner window. A refused call must
// leave no trace, neither a record nor a window.
TEST(WinHelpStandIn, RefusesCallsWithoutAFileOrKeyAndRecordsNothing) {
    kvt::testing::clear_stand_in_records();
    EXPECT_FALSE(WinHelpA(nullptr, nullptr, HELP_CONTEXT, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(WinHelpA(nullptr, "A.HLP", HELP_KEY, 0));
    // The file is given here, so the refusal comes from the handle, which names no window, and the
    // error code differs from that of a missing file.
    EXPECT_FALSE(WinHelpA(reinterpret_cast<HWND>(0x7777), "A.HLP", HELP_CONTENTS, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(kvt::testing::help_requests().empty());
    EXPECT_EQ(kvt::testing::help_window(), nullptr);
}

// Looks up each function by name and by number, then calls some of them through typed pointers, in
// the order a program would: register, use, unregister, free the library.
TEST(Ctl3dStandIn, LoadsAndEveryEntryPointIsPresentAndHarmless) {
    HMODULE library = LoadLibraryA("CTL3D32.DLL");
    ASSERT_NE(library, nullptr) << GetLastError();
    // The order matters: a name's position plus one is its export ordinal, from 1 for Ctl3dGetVer
    // to 17 for Ctl3dSetStyle. A name inserted in the middle would shift all those after it.
    const char* names[] = {"Ctl3dGetVer",         "Ctl3dSubclassDlg",   "Ctl3dSubclassCtl",
                           "Ctl3dCtlColor",       "Ctl3dEnabled",       "Ctl3dColorChange",
                           "Ctl3dRegister",       "Ctl3dUnregister",    "Ctl3dAutoSubclass",
                           "Ctl3dCtlColorEx",     "Ctl3dSubclassDlgEx", "Ctl3dDlgFramePaint",
                           "Ctl3dSubclassCtlEx",  "Ctl3dWinIniChange",  "Ctl3dIsAutoSubclass",
                           "Ctl3dUnAutoSubclass", "Ctl3dSetStyle"};
    for (size_t i = 0; i < std::size(names); ++i) {
        FARPROC by_name = GetProcAddress(library, names[i]);
        EXPECT_NE(by_name, nullptr) << names[i];
        // Programs may import by number, so the ordinal, passed in place of a name, must lead to
        // the same function.
        EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(i + 1)), by_name) << names[i];
    }
    using Register = BOOL(WINAPI*)(HINSTANCE);
    using NoArgs = BOOL(WINAPI*)(void);
    using Version = WORD(WINAPI*)(void);
    using SubclassDlgEx = BOOL(WINAPI*)(HWND, DWORD);
    // GetProcAddress returns an untyped function pointer, so each one is cast to its real
    // signature, with the WINAPI calling convention, before the call.
    auto version = reinterpret_cast<Version>(GetProcAddress(library, "Ctl3dGetVer"));
    EXPECT_GE(version(), 0x0200);
    EXPECT_TRUE(reinterpret_cast<Register>(GetProcAddress(library, "Ctl3dRegister"))(nullptr));
    EXPECT_TRUE(reinterpret_cast<Register>(GetProcAddress(library, "Ctl3dAutoSubclass"))(nullptr));
    // Registering succeeds, yet the library reports its effects as off, so a caller can carry on
    // with ordinary controls.
    EXPECT_FALSE(reinterpret_cast<NoArgs>(GetProcAddress(library, "Ctl3dEnabled"))());
    auto subclass = reinterpret_cast<SubclassDlgEx>(GetProcAddress(library, "Ctl3dSubclassDlgEx"));
    // A handle that names no window is refused with FALSE.
    EXPECT_FALSE(subclass(reinterpret_cast<HWND>(0x7777), 0xFFFF));
    EXPECT_TRUE(reinterpret_cast<Register>(GetProcAddress(library, "Ctl3dUnregister"))(nullptr));
    // Comes last because the function pointers obtained above may not be used once the library is
    // freed.
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
