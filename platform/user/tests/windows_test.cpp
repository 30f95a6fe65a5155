// Windows: creation and destruction sequences, failure in WM_NCCREATE and WM_CREATE, a window
// destroyed inside a nested pump, subclassing and superclassing, extra bytes, properties.
#include "recorder.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;

namespace {

// Makes a window of the "Recording" class with the given text as its title, at 10,20 and 120 by
// 80; ShowWindowSequencesAndStates relies on that position and width. The id travels in the menu
// parameter, which Win32 takes as the control id for a WS_CHILD window, so top-level callers leave
// it 0. A failed creation is passed back as null without failing the test, because one test wants
// exactly that.
HWND make(const char* name, DWORD style, HWND parent = nullptr, int id = 0) {
    return CreateWindowExA(0, "Recording", name, style, 10, 20, 120, 80, parent,
                           reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
}

class Windows : public ::testing::Test {
  protected:
    // Asks for 16 extra bytes per window: the superclassing test reads them back as cbWndExtra,
    // and the extra bytes test works right up to their end. Changing the number breaks the offsets
    // and sums in both.
    void SetUp() override { register_recording_class(0, 16); }
};

// Each case compares the complete message list in order, so one message too many fails as well as
// one missing. A hidden overlapped window gets no WM_SIZE or WM_MOVE yet; they wait for its first
// showing, as ShowWindowSequencesAndStates confirms. The popup gets them during creation although
// it is hidden too.
TEST_F(Windows, CreationSequences) {
    struct Case {
        const char* what;
        DWORD style;
        bool child;
        std::vector<UINT> expected;
    } cases[] = {
        {"hidden overlapped",
         WS_OVERLAPPEDWINDOW,
         false,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}},
        {"visible overlapped",
         WS_OVERLAPPEDWINDOW | WS_VISIBLE,
         false,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW,
          WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
          WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}},
        {"popup", WS_POPUP, false, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
        {"visible child",
         WS_CHILD | WS_VISIBLE,
         true,
         {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
          WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
    };
    // Made before the loop so that its own creation messages are cleared away before a case is
    // measured; only the child case uses it.
    HWND parent = make("parent", WS_POPUP);
    for (const Case& c : cases) {
        recorder().seen.clear();
        HWND w = make(c.what, c.style, c.child ? parent : nullptr);
        ASSERT_NE(w, nullptr) << c.what << " error " << GetLastError();
        EXPECT_EQ(recorder().messages(w), c.expected) << c.what;
        if (c.child) {
            // Creating the child must reach the parent as this single notification and nothing
            // else.
            EXPECT_EQ(recorder().messages(parent), std::vector<UINT>{WM_PARENTNOTIFY});
            recorder().seen.clear();
        }
    }
}

// Builds a chain of three windows and destroys only the top one. WM_DESTROY travels down, so a
// parent can still reach its living children while handling it; WM_NCDESTROY travels up, so it is
// the last a window hears, after its children are gone.
TEST_F(Windows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
    HWND top = make("top", WS_OVERLAPPEDWINDOW);
    HWND child = make("child", WS_CHILD, top, 1);
    HWND grandchild = make("grandchild", WS_CHILD, child, 2);
    recorder().seen.clear();
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(recorder().windows_for(WM_DESTROY), (std::vector<HWND>{top, child, grandchild}));
    EXPECT_EQ(recorder().windows_for(WM_NCDESTROY), (std::vector<HWND>{grandchild, child, top}));
    for (HWND h : {top, child, grandchild}) EXPECT_FALSE(IsWindow(h));
    // The handle is stale by now: a second destruction must fail with an error and not act on
    // anything else.
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

// Refusing WM_NCCREATE ends with WM_NCDESTROY alone, while refusing WM_CREATE, with -1, also
// brings WM_DESTROY. In both cases the caller gets null and the half-made window is gone.
TEST_F(Windows, CreationFailsWhenNcCreateOrCreateRefuses) {
    struct Case {
        UINT message;
        LRESULT answer;
        std::vector<UINT> tail; // what the window saw after refusing
    } cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        recorder().seen.clear();
        // A value returned by the hook becomes the answer to the message, and nullopt leaves it to
        // the normal handling. An answered message is still recorded, which is why each tail
        // starts with the refused one.
        recorder().hook = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.message) return c.answer;
            return std::nullopt;
        };
        EXPECT_EQ(make("refused", WS_POPUP), nullptr);
        ASSERT_FALSE(recorder().seen.empty());
        auto seen = recorder().messages();
        // The subtraction below would step before the start of the list if fewer messages than the
        // tail had arrived.
        ASSERT_GE(seen.size(), c.tail.size());
        EXPECT_EQ(std::vector<UINT>(seen.end() - c.tail.size(), seen.end()), c.tail);
        // Creation returned null, so the handle can only be learned from the first message the
        // window received.
        HWND h = recorder().seen.front().hwnd;
        EXPECT_FALSE(IsWindow(h));
    }
    // The hook refers to the loop's case, which no longer exists here, so it must go before
    // another message arrives.
    recorder().hook = nullptr;
    // A class that still has windows cannot be unregistered, so success shows that neither refused
    // creation left one behind.
    EXPECT_TRUE(UnregisterClassA("Recording", nullptr)) << GetLastError(); // no window is left
}

// The WM_USER handler is still running when its own window goes: it posts WM_CLOSE and pumps, and
// the default answer to that destroys the window. Control then returns to the handler, which goes
// on using the dead handle, and its result must still reach SendMessageA.
TEST_F(Windows, WindowDestroyedInsideNestedPumpDoesNotCrash) {
    HWND w = make("victim", WS_POPUP | WS_VISIBLE);
    // Starts true, so the later false can only have been written by the hook after the nested
    // pump.
    bool after_pump_alive = true;
    recorder().hook = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            PostMessageA(h, WM_CLOSE, 0, 0);
            kvt::testing::pump_messages(); // the close, and the destruction, happen in here
            after_pump_alive = IsWindow(h);
            SetWindowTextA(h, "too late"); // all of these on a dead handle just fail
            InvalidateRect(h, nullptr, TRUE);
            return 1;
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 1);
    EXPECT_FALSE(after_pump_alive);
    EXPECT_FALSE(IsWindow(w));
    // The hook writes to a local of this test, so it is removed before the last pump, which drains
    // whatever is still queued.
    recorder().hook = nullptr;
    kvt::testing::pump_messages();
}

// A window procedure has no parameter for extra context, so the procedure to chain to lives in a
// global. The test fills it from the call that installs subclass_proc, before it sends the window
// anything.
WNDPROC original_proc;
// Holds only what was passed on: WM_USER returns before it is noted. Nothing clears the list, and
// the test expects exactly one entry.
std::vector<UINT> subclass_seen;
LRESULT CALLBACK subclass_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return 42; // eaten by the subclass
    subclass_seen.push_back(m);
    return CallWindowProcA(original_proc, h, m, w, l);
}

// Follows two messages through the chain. WM_USER stops at subclass_proc with 42 and reaches
// neither list; WM_USER + 1 goes through to recording_proc, appears in both lists and returns 0.
TEST_F(Windows, SubclassingThroughWndProcChainsToTheOriginal) {
    HWND w = make("sub", WS_POPUP);
    original_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    EXPECT_EQ(original_proc, &recording_proc);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(subclass_proc));
    recorder().seen.clear();
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 42);
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(subclass_seen, std::vector<UINT>{WM_USER + 1});
    EXPECT_EQ(recorder().messages(w), std::vector<UINT>{WM_USER + 1});
    // 32 bits cannot hold the procedure: the narrow setter refuses instead of corrupting it.
    EXPECT_EQ(SetWindowLongA(w, GWL_WNDPROC, 1234), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    // The refused call must have left the installed procedure untouched.
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(subclass_proc));
}

// Taken from the class information before the new class is registered, because super_proc needs it
// from the first creation message on.
WNDPROC base_proc;
LRESULT CALLBACK super_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return 7;
    return CallWindowProcA(base_proc, h, m, w, l);
}

// Derives a class from a copy of "Recording": its procedure is kept in base_proc, then replaced,
// and the copy is registered under another name. Unlike subclassing, this covers a window of the
// new class from its first message.
TEST_F(Windows, SuperclassingThroughGetClassInfo) {
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "recording", &wc)); // names ignore case
    EXPECT_EQ(wc.cbWndExtra, 16);
    base_proc = wc.lpfnWndProc;
    wc.lpfnWndProc = super_proc;
    wc.lpszClassName = "Super";
    // Adds to the base's bytes and does not replace them: 16 + 8 = 24, checked below. The base
    // procedure can go on using offsets 0 to 15, and the new class owns 16 to 23.
    wc.cbWndExtra += 8;
    ASSERT_NE(RegisterClassA(&wc), 0);
    // The name is taken now, so registering the same structure again gives no atom.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    HWND w = CreateWindowExA(0, "Super", "s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 7);
    recorder().seen.clear();
    SendMessageA(w, WM_USER + 3, 0, 0);
    // Unlike WM_USER, which super_proc answers with 7, this message falls through to the recording
    // procedure.
    EXPECT_EQ(recorder().messages(w), std::vector<UINT>{WM_USER + 3});
    EXPECT_EQ(GetClassLongA(w, GCL_CBWNDEXTRA), 24u);
    // The window made above is still alive, and that alone holds the class.
    EXPECT_FALSE(UnregisterClassA("Super", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_FALSE(GetClassInfoA(nullptr, "NoSuchClass", &wc));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

// The class has 16 extra bytes, offsets 0 to 15. The 8-byte value at 8 fills the last half
// exactly, and narrower reads see its parts in little-endian order: 0x55667788 at 8 and 0x11223344
// at 12.
TEST_F(Windows, ExtraBytesAreBoundsChecked) {
    HWND w = make("extra", WS_POPUP);
    EXPECT_EQ(SetWindowLongPtrA(w, 8, 0x1122334455667788), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, 8), 0x1122334455667788);
    EXPECT_EQ(GetWindowLongA(w, 8), LONG(0x55667788));
    // The setter returns the four bytes it replaces, here the high half of the value written
    // before.
    EXPECT_EQ(SetWindowLongA(w, 12, -5), 0x11223344);
    EXPECT_EQ(GetWindowLongA(w, 12), -5);
    struct Case {
        int index;
        // An access must end within the 16 bytes: 8 bytes at 9 would end at 17, 4 at 16 at 20, and
        // 4 at 13 at 17. The negative index names no window field.
        bool pointer_sized;
    } bad[] = {{9, true}, {16, false}, {13, false}, {-100, false}};
    for (const Case& c : bad) {
        // Zero is also a valid stored value, so only the error code shows a refusal. Without the
        // reset, the error of the previous case would satisfy the check.
        SetLastError(0);
        if (c.pointer_sized) {
            EXPECT_EQ(GetWindowLongPtrA(w, c.index), 0);
        } else {
            EXPECT_EQ(GetWindowLongA(w, c.index), 0);
        }
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << c.index;
    }
}

TEST_F(Windows, PropertiesAndText) {
    HWND w = make("Title", WS_POPUP);
    // The property list stores handles as plain values, so two arbitrary numbers will do.
    HANDLE a = reinterpret_cast<HANDLE>(uintptr_t(11)), b = reinterpret_cast<HANDLE>(uintptr_t(22));
    EXPECT_TRUE(SetPropA(w, "Data", a));
    EXPECT_TRUE(SetPropA(w, MAKEINTATOM(0x1234), b));
    EXPECT_EQ(GetPropA(w, "DATA"), a);
    // Names ignore case, so this replaces the value stored under "Data" and adds no second entry.
    // The property keyed by an atom is separate.
    EXPECT_TRUE(SetPropA(w, "data", b));
    EXPECT_EQ(GetPropA(w, "Data"), b);
    EXPECT_EQ(GetPropA(w, MAKEINTATOM(0x1234)), b);
    EXPECT_EQ(RemovePropA(w, "Data"), b);
    EXPECT_EQ(GetPropA(w, "Data"), nullptr);

    char buffer[16];
    EXPECT_EQ(GetWindowTextA(w, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Title");
    EXPECT_TRUE(SetWindowTextA(w, "A longer window title"));
    // The length is that of the whole title, which is longer than the buffer, and leaves out the
    // terminator.
    EXPECT_EQ(GetWindowTextLengthA(w), 21);
    EXPECT_EQ(GetWindowTextA(w, buffer, 6), 5); // truncated, and terminated
    EXPECT_STREQ(buffer, "A lon");
}

// A group box drawn around a list is transparent to the pointer: the point inside both finds
// the list below it, as a click on a list entry must.
TEST_F(Windows, APointInsideAGroupBoxFindsTheControlBelowIt) {
    HWND top = CreateWindowExA(0, "Recording", "top", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    HWND group = CreateWindowExA(0, "BUTTON", "Replies", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10,
                                 10, 200, 150, top, reinterpret_cast<HMENU>(5), nullptr, nullptr);
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 20, 30, 180, 100, top,
                                reinterpret_cast<HMENU>(6), nullptr, nullptr);
    // The group box was made first and so lies above the list: a search that took the first child
    // under the point would stop at it.
    ASSERT_EQ(GetWindow(top, GW_CHILD), group);
    // The top window has no border, so child positions add to 100,50. The group box covers 110,60
    // to 310,210 and the list 120,80 to 300,180; this point is in both.
    EXPECT_EQ(WindowFromPoint(POINT{150, 120}), list);
    // Inside the group box but left of the list and above it, so the search falls through to the
    // top window.
    EXPECT_EQ(WindowFromPoint(POINT{115, 65}), top) << "the group box's own edge";
    DestroyWindow(top);
}

// A child reaching past its parent's client area is clipped to it: the parent's sizing corner
// and scroll bars under the child's overhang are still the parent's, or the frame cannot be
// dragged.
TEST_F(Windows, AChildIsFoundOnlyInsideItsParentsClientArea) {
    HWND top = CreateWindowExA(0, "Recording", "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50,
                               300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND wide = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, top,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
    RECT frame{};
    GetWindowRect(top, &frame);
    EXPECT_EQ(WindowFromPoint(POINT{frame.left + 150, frame.top + 100}), wide);
    // The right and bottom of a rectangle are exclusive, so two less is a point on the frame's
    // sizing corner. The child's 640 by 480 reach far past it.
    const POINT corner{frame.right - 2, frame.bottom - 2};
    EXPECT_EQ(WindowFromPoint(corner), top);
    EXPECT_EQ(SendMessageA(top, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    DestroyWindow(top);
}

// A window brought to the top keeps the windows it owns above it (a tool window over the main
// window it works for), and theirs above them.
TEST_F(Windows, OwnedWindowsStayAboveTheirOwnerWhenItIsRaised) {
    auto top_level = [](HWND owner) {
        return CreateWindowExA(0, "Recording", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                               owner, nullptr, nullptr, nullptr);
    };
    HWND main = top_level(nullptr);
    HWND tool = top_level(main);
    HWND tool_dialog = top_level(tool);
    HWND other = top_level(nullptr);
    // Order from the top is now tool_dialog, tool, main, other: the raise carries the whole chain
    // of ownership, not just the direct tool. GW_HWNDPREV looks upwards and GW_HWNDNEXT downwards.
    SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(main, GW_HWNDPREV), tool);
    EXPECT_EQ(GetWindow(tool, GW_HWNDPREV), tool_dialog);
    EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), other);
    // Owned windows stay above their owner only, not above everything: an unrelated window can
    // still come in front of the group, which keeps its inner order.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(other, GW_HWNDNEXT), tool_dialog);
    // Destroying main also destroys the tool it owns, and the dialog owned by that.
    for (HWND w : {other, main}) DestroyWindow(w);
}

TEST_F(Windows, TreeAndCoordinates) {
    HWND top = CreateWindowExA(0, "Recording", "top", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    HWND first = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top,
                                 reinterpret_cast<HMENU>(5), nullptr, nullptr);
    HWND second = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 30, 30, 50, 50, top,
                                  reinterpret_cast<HMENU>(6), nullptr, nullptr);
    // Children keep creation order from the top of the z-order, as dialogs' tab order needs.
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetParent(second), top);
    EXPECT_EQ(GetDlgCtrlID(second), 6);
    EXPECT_EQ(GetDlgItem(top, 5), first);
    POINT p{0, 0};
    ClientToScreen(first, &p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 60);
    // On screen the first child covers 110,60 to 160,110 and the second 130,80 to 180,130, so this
    // point is in both and the z-order decides.
    EXPECT_EQ(WindowFromPoint(POINT{135, 85}), first); // overlap: the upper one wins
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), second);
    EXPECT_EQ(WindowFromPoint(POINT{135, 85}), second);
    POINT pts[1] = {{1, 2}};
    MapWindowPoints(first, second, pts, 1);
    // Both children have the same parent, so its screen position cancels out: 1 + 10 - 30 = -19.
    EXPECT_EQ(pts[0].x, 1 + 10 - 30);

    // An owned window is a top-level window, never one of its owner's children, before or
    // after it is gone.
    HWND owned = CreateWindowExA(0, "Recording", "owned", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, top,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_EQ(GetParent(owned), top); // GetParent of a popup names its owner
    EXPECT_EQ(GetWindow(top, GW_CHILD), second);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), nullptr);
    DestroyWindow(owned);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), nullptr);
    HWND third = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    // A new child goes to the bottom even after a raise, so the order is now second, first, third.
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), third);
}

TEST_F(Windows, ShowWindowSequencesAndStates) {
    HWND w = make("show", WS_OVERLAPPEDWINDOW);
    recorder().seen.clear();
    // The result is whether the window was visible before, not whether the call worked. No
    // activation messages follow, but the size and move held back at creation arrive now.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNOACTIVATE));
    EXPECT_EQ(recorder().messages(w), (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                                                         WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    EXPECT_NE(GetActiveWindow(), w);
    struct Case {
        int command;
        bool iconic, zoomed, visible;
    } cases[] = {
        // Minimised from maximised, a restore maximises it again; the next one makes it normal.
        {SW_SHOWMAXIMIZED, false, true, true}, {SW_MINIMIZE, true, false, true},
        {SW_RESTORE, false, true, true},       {SW_RESTORE, false, false, true},
        {SW_MINIMIZE, true, false, true},      {SW_RESTORE, false, false, true},
        {SW_SHOWMAXIMIZED, false, true, true}, {SW_MINIMIZE, true, false, true},
        {SW_SHOWNORMAL, false, false, true},   {SW_HIDE, false, false, false},
        {SW_SHOW, false, false, true},
    };
    // The cases are one continuous story on the same window: each starts from the state the
    // previous one left, so they cannot be reordered or run alone. A minimised window still counts
    // as visible.
    for (const Case& c : cases) {
        ShowWindow(w, c.command);
        EXPECT_EQ(bool(IsIconic(w)), c.iconic) << c.command;
        EXPECT_EQ(bool(IsZoomed(w)), c.zoomed) << c.command;
        EXPECT_EQ(bool(IsWindowVisible(w)), c.visible) << c.command;
    }
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, 120); // the restored size came back
    // The window is visible, so a valid command would return TRUE here; FALSE shows that the
    // unknown one was refused.
    EXPECT_FALSE(ShowWindow(w, 99));
}

// A minimised window made active gets no focus (keys go to it as system keys); restored, it
// takes the focus, as when the user brings it back from its icon and types.
TEST_F(Windows, AWindowRestoredWhileActiveTakesTheFocus) {
    HWND w = make("restored", WS_OVERLAPPEDWINDOW);
    ShowWindow(w, SW_SHOWMINIMIZED);
    SetActiveWindow(w);
    ASSERT_EQ(GetActiveWindow(), w);
    // The restore must be what brings the focus, so the test first makes sure the active window
    // does not have it already.
    ASSERT_EQ(GetFocus(), nullptr);
    ShowWindow(w, SW_RESTORE);
    EXPECT_EQ(GetFocus(), w);
}

TEST_F(Windows, ActivationAndFocusMessages) {
    HWND a = make("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = make("edit", WS_CHILD | WS_VISIBLE, a, 1);
    HWND b = make("b", WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    recorder().seen.clear();
    // Focus moving within one top-level window is a matter for the two windows alone; activation
    // is not involved.
    SetFocus(child);
    EXPECT_EQ(recorder().messages(a), std::vector<UINT>{WM_KILLFOCUS});
    EXPECT_EQ(recorder().messages(child), std::vector<UINT>{WM_SETFOCUS});
    recorder().seen.clear();
    // The focus is in the child, so the child hears the loss of it while its top-level window
    // hears the deactivation. No WM_ACTIVATEAPP comes, since both windows belong to the same
    // thread. Window b becomes active although it has not been shown yet.
    SetActiveWindow(b);
    EXPECT_EQ(recorder().messages(a), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE}));
    EXPECT_EQ(recorder().messages(child), std::vector<UINT>{WM_KILLFOCUS});
    EXPECT_EQ(recorder().messages(b), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetFocus(), b);
    // Destroying the active window hands activation to the next one.
    ShowWindow(a, SW_SHOW);
    SetActiveWindow(b);
    ShowWindow(b, SW_SHOW);
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), a);
    EnableWindow(a, FALSE);
    EXPECT_FALSE(IsWindowEnabled(a));
    EXPECT_EQ(SetFocus(a), nullptr); // a disabled window takes no focus
}

// Alt+F4 closes the top-level window the focus is in, whichever of its windows has the focus,
// and does nothing while that window's system menu has Close removed or greyed. A program's own
// SC_CLOSE still closes such a window.
TEST_F(Windows, AltF4ClosesTheFocusedTopLevelWindowUnlessItsSystemMenuHasNoClose) {
    constexpr unsigned x_key_f4 = 70;
    // Alt has to be down when F4 goes down, and is released last. The pump then lets the close run
    // to its end before the caller looks at the windows.
    auto alt_f4 = [] {
        using kvt::testing::inject_key;
        inject_key(kvt::testing::x_key_left_alt, true);
        inject_key(x_key_f4, true);
        inject_key(x_key_f4, false);
        inject_key(kvt::testing::x_key_left_alt, false);
        kvt::testing::pump_messages();
    };
    // Each take_close changes the window's own copy of the system menu, so the window made for the
    // next case starts with a fresh one.
    struct Case {
        const char* name;
        void (*take_close)(HMENU system_menu);
        bool closes;
    };
    const Case cases[] = {
        {"untouched", [](HMENU) {}, true},
        {"greyed", [](HMENU m) { EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); }, false},
        {"disabled", [](HMENU m) { EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED); },
         false},
        {"removed", [](HMENU m) { DeleteMenu(m, SC_CLOSE, MF_BYCOMMAND); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND top = make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND field = make("field", WS_CHILD | WS_VISIBLE, top, 1);
        c.take_close(GetSystemMenu(top, FALSE));
        SetActiveWindow(top);
        // With the focus in a child, the key arrives there, yet it is the top-level window around
        // it that must close.
        SetFocus(field);
        ASSERT_EQ(GetFocus(), field);
        alt_f4();
        EXPECT_EQ(IsWindow(top) == FALSE, c.closes);
        EXPECT_EQ(IsWindow(field) == FALSE, c.closes) << "the key closed the window with the focus";
        // Windows that survived the key go on to the program's own close, which also removes them
        // before the next case.
        if (!IsWindow(top)) continue;
        SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_FALSE(IsWindow(top)) << "the program's own SC_CLOSE was refused";
    }
}

} // namespace
