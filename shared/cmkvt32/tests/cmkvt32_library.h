// Test support: CMKVT32 loaded as programs load it, every export of these tests bound by its
// ordinal, and a top-level window for the controls the list and combo-box routines fill.
#pragma once

#include "cmkvt32.h"

#include "testing/testing.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

// Gives each test a freshly loaded CMKVT32 with typed function pointers, and helpers to create
// controls and read back what they hold. This list of names and ordinals is expanded twice, once
// to declare a pointer for each export and once to bind it, so a new export needs just one more
// row here and a declaration in cmkvt32.h. The fixture loads the library before a test's body and
// frees it afterwards. Tests with controls must call make_parent() before make_child().
#define CMKVT32_EXPORTS(X)                                                                         \
    X(DriveExistsKVT, 2)                                                                           \
    X(FindFirstKVT, 3)                                                                             \
    X(FindNextKVT, 4)                                                                              \
    X(GetCurrentDriveKVT, 6)                                                                       \
    X(ChangeCurrentDriveKVT, 7)                                                                    \
    X(GetWorkingDirectoryKVT, 8)                                                                   \
    X(GetDiskSizeKVT, 9)                                                                           \
    X(GetCurrentDirKVT, 10)                                                                        \
    X(ChangeDirKVT, 11)                                                                            \
    X(MakeDirKVT, 12)                                                                              \
    X(RemoveDirKVT, 13)                                                                            \
    X(DeleteFileKVT, 14)                                                                           \
    X(RenameFileKVT, 15)                                                                           \
    X(SetAttributeKVT, 16)                                                                         \
    X(GetAttributeKVT, 17)                                                                         \
    X(GetDirectoryKVT, 18)                                                                         \
    X(GetDTAKVT, 19)                                                                               \
    X(SetDTAKVT, 20)                                                                               \
    X(GetLoggingDlg, 21)                                                                           \
    X(LogDialog, 22)                                                                               \
    X(FileReadCharKVT, 23)                                                                         \
    X(FileReadLNKVT, 24)                                                                           \
    X(ChangePathKVT, 31)                                                                           \
    X(DirectoryExistsKVT, 32)                                                                      \
    X(GetFileNameFromSpecKVT, 33)                                                                  \
    X(IsValidDOSNameKVT, 34)                                                                       \
    X(RenameFileNameDlgKVT, 35)                                                                    \
    X(RenameDialog, 36)                                                                            \
    X(PutHostNamesInCBKVT, 37)                                                                     \
    X(AddHostNameToCBKVT, 38)                                                                      \
    X(DisplayListToComboBoxKVT, 39)                                                                \
    X(GenerateNewFileNameKVT, 40)                                                                  \
    X(GetNewDosNameKVT, 41)                                                                        \
    X(TackOnCharToDirKVT, 43)                                                                      \
    X(FindSubdirectoriesKVT, 70)                                                                   \
    X(DisplayDriveList, 72)                                                                        \
    X(GetVolumeNameKVT, 73)                                                                        \
    X(ErrorHandler, 74)

// Holds the module handle and one pointer per row of the list. The pointers are null until load()
// binds them, and unload() leaves them as they were, so none may be called after it.
struct Cmkvt32 {
    HMODULE module = nullptr;
// The type comes from the header's declaration, calling convention included. The :: is needed
// because the member has the same name as the function.
#define CMKVT32_MEMBER(name, ordinal) decltype(&::name) name = nullptr;
    CMKVT32_EXPORTS(CMKVT32_MEMBER)
#undef CMKVT32_MEMBER

    bool load() {
        module = LoadLibrary("CMKVT32.DLL");
        if (!module) {
            ADD_FAILURE() << "LoadLibrary(CMKVT32.DLL) failed: " << GetLastError();
            return false;
        }
        // A missing export does not stop the binding: every row is tried, so one run reports all
        // the missing ordinals, and only then does load() return false.
        bool complete = true;
// The lookup goes by ordinal alone; the name supplies only the pointer's type and the failure
// text. A row with another export's ordinal would therefore bind without complaint and call the
// wrong function through this type.
#define CMKVT32_BIND(name, ordinal)                                                                \
    name = reinterpret_cast<decltype(name)>(                                                       \
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCE(ordinal))));                \
    if (!name) {                                                                                   \
        ADD_FAILURE() << "no export at ordinal " << ordinal << " (" #name ")";                     \
        complete = false;                                                                          \
    }
        CMKVT32_EXPORTS(CMKVT32_BIND)
#undef CMKVT32_BIND
        return complete;
    }

    // Does nothing without a module, so it may follow a failed load or an earlier unload. Dropping
    // the last reference detaches the DLL, and the next load starts with new module state,
    // including the counter of numbered names.
    void unload() {
        if (module) FreeLibrary(module);
        module = nullptr;
    }
};

// Loads the library; a test that needs windows calls make_parent().
class Cmkvt32Test : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test's body but still run TearDown, which
    // frees a module that loaded with exports missing.
    void SetUp() override { ASSERT_TRUE(cm.load()); }
    void TearDown() override {
        // Destroying the parent destroys its child windows too, so make_child() has nothing to
        // record for cleanup.
        if (parent) DestroyWindow(parent);
        cm.unload();
    }

    HWND make_parent() {
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "Cmkvt32TestParent";
        // The result is ignored because the class stays registered for the process: a later test's
        // registration fails, yet its window is still created from the first one.
        RegisterClassA(&cls);
        // Without WS_VISIBLE the window is never shown. TearDown destroys only the window held in
        // parent, so a test should call this once.
        parent = CreateWindowExA(0, "Cmkvt32TestParent", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(parent, nullptr);
        return parent;
    }
    HWND make_child(const char* cls, DWORD style, int id) {
        HWND child =
            CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 120, parent,
                            reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
        EXPECT_NE(child, nullptr) << cls;
        return child;
    }
    // The caller passes the message pair that suits the control, such as LB_GETCOUNT with
    // LB_GETTEXT or CB_GETCOUNT with CB_GETLBTEXT. An error count is negative, so the loop does
    // not run and the list comes back empty.
    static std::vector<std::string> items(HWND control, UINT count_message, UINT text_message) {
        std::vector<std::string> out;
        LRESULT count = SendMessageA(control, count_message, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // The text messages carry no buffer size, so an item must fit in 299 characters and a
            // terminator.
            char text[300] = {};
            SendMessageA(control, text_message, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    static std::string window_text(HWND window) {
        char text[300] = {};
        GetWindowTextA(window, text, sizeof(text));
        return text;
    }

    Cmkvt32 cm;
    HWND parent = nullptr;
};
