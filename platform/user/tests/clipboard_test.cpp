// The clipboard: its errors when not open, text formats made from one another, registered
// formats, and between two processes: exclusive opening, reading what the other put there,
// rendering on demand, WM_DESTROYCLIPBOARD to the previous owner; and the outside bridge.
#include "clipboard_bridge.h"
#include "testing/testing.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>

namespace {

constexpr char private_format_name[] = "KVT Test Private Format";

// The size counts the terminating zero, so readers can treat the block as a C string. It is
// movable memory, as SetClipboardData requires; once that call succeeds the block belongs to the
// system and must not be freed here.
HGLOBAL text_block(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

// A null handle becomes a visible word, so a failed comparison shows that there was no data. The
// length is bounded by GlobalSize because a block may be larger than its text and need not hold a
// terminator.
std::string block_text(HANDLE h) {
    if (!h) return "(null)";
    auto* p = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
    std::string text(p, strnlen(p, GlobalSize(static_cast<HGLOBAL>(h))));
    GlobalUnlock(static_cast<HGLOBAL>(h));
    return text;
}

// Counted by owner_proc in this process; a child has its own copy. Tests set it to zero just
// before the step they measure, since their own EmptyClipboard calls can add to it.
int destroy_notices = 0;

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_DESTROYCLIPBOARD) ++destroy_notices;
    // The process asking for the data has the clipboard open at this moment, so the owner answers
    // WM_RENDERFORMAT with SetClipboardData alone and must not open it first.
    if (msg == WM_RENDERFORMAT && wparam == CF_TEXT)
        SetClipboardData(CF_TEXT, text_block("rendered on demand"));
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Runs once for each test, so the class may already be registered. That failure is ignored, and
// the window is created from the class already there.
HWND make_owner() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = "ClipOwner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ClipOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                           nullptr, nullptr, nullptr);
}

// Serves sends (WM_RENDERFORMAT, WM_DESTROYCLIPBOARD) until the child ends; its exit code.
int pump_until_exit(pid_t pid) {
    // About 30 seconds at most when idle: 3000 rounds of a 10 ms wait, which input cuts short. A
    // blocking waitpid would deadlock, because the child can be waiting for this thread to answer
    // a message.
    for (int round = 0; round < 3000; ++round) {
        int status = 0;
        // A child ended by a signal yields -1, which differs from the exit codes the child bodies
        // return.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) DispatchMessageA(&msg);
    }
    return kvt::testing::wait_child(pid, std::chrono::milliseconds(1));
}

// Reads the clipboard as another process; each failed check has its own exit code.
KVT_CHILD_MAIN(read_clipboard) {
    // The arguments are the expected text, the expected number of the private format, and that
    // format's expected text.
    if (!OpenClipboard(nullptr)) return 10;
    if (!IsClipboardFormatAvailable(CF_TEXT) || !IsClipboardFormatAvailable(CF_OEMTEXT)) return 11;
    if (block_text(GetClipboardData(CF_TEXT)) != args.at(0)) return 12;
    if (block_text(GetClipboardData(CF_OEMTEXT)) != args.at(0)) return 13;
    // A registered name has one number for the whole session, so registering it here must give the
    // number the parent passed in.
    UINT private_format = RegisterClipboardFormatA(private_format_name);
    if (std::to_string(private_format) != args.at(1)) return 14;
    // A dash means the parent put no private data there, and the check is skipped.
    if (args.at(2) != "-" && block_text(GetClipboardData(private_format)) != args.at(2)) return 15;
    if (!CloseClipboard()) return 16;
    return 0;
}

// Zero means the open was refused for the right reason; 20 means it succeeded, and 21 that it
// failed with some other error.
KVT_CHILD_MAIN(try_open) {
    if (OpenClipboard(nullptr)) return 20;
    return GetLastError() == ERROR_ACCESS_DENIED ? 0 : 21;
}

// EmptyClipboard is what makes the opening window the owner and tells the previous one. That owner
// is in the parent process, which must keep serving messages while this runs.
KVT_CHILD_MAIN(take_over) {
    HWND own = make_owner();
    if (!OpenClipboard(own) || !EmptyClipboard()) return 30;
    SetClipboardData(CF_TEXT, text_block("child's"));
    if (GetClipboardOwner() != own) return 31;
    return CloseClipboard() ? 0 : 32;
}

class Clipboard : public ::testing::Test {
  protected:
    void SetUp() override { owner = make_owner(); }
    void put_text(const char* text) {
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_NE(SetClipboardData(CF_TEXT, text_block(text)), nullptr);
        ASSERT_TRUE(CloseClipboard());
    }
    HWND owner = nullptr;
};

TEST_F(Clipboard, CallsThatNeedItOpenFailUntilItIs) {
    struct Call {
        const char* name;
        bool (*call)();
    };
    const Call calls[] = {
        {"EmptyClipboard", [] { return EmptyClipboard() != FALSE; }},
        {"CloseClipboard", [] { return CloseClipboard() != FALSE; }},
        {"GetClipboardData", [] { return GetClipboardData(CF_TEXT) != nullptr; }},
        {"SetClipboardData", [] { return SetClipboardData(CF_TEXT, text_block("x")) != nullptr; }},
        {"EnumClipboardFormats", [] { return EnumClipboardFormats(0) != 0; }},
    };
    // With text in place, a null from GetClipboardData can only mean that the clipboard is not
    // open, not that it is empty.
    put_text("something");
    for (const Call& c : calls) {
        // Cleared for each call, so an error left by the previous one cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN)) << c.name;
    }
    EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x7ffffff0)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Clipboard, TextFormatsAreMadeFromOneAnother) {
    DWORD before = GetClipboardSequenceNumber();
    put_text("caf\xC3\xA9 au lait");
    EXPECT_GT(GetClipboardSequenceNumber(), before);
    EXPECT_EQ(GetClipboardOwner(), owner);
    // One format was set and three are counted: CF_TEXT, and the OEM and Unicode text made from
    // it.
    EXPECT_EQ(CountClipboardFormats(), 3);
    ASSERT_TRUE(OpenClipboard(owner));
    std::vector<UINT> listed;
    // Zero starts the walk and each format leads to the next. Zero also ends it, and is told from
    // a failure by the last error being ERROR_SUCCESS.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) listed.push_back(f);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(listed, (std::vector<UINT>{CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    auto* units = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(wide)));
    // The two bytes C3 A9 become the single unit 00E9, so the narrow text is read as UTF-8 and not
    // byte by byte.
    EXPECT_EQ(std::u16string(units), u"caf\u00e9 au lait");
    GlobalUnlock(static_cast<HGLOBAL>(wide));
    EXPECT_EQ(block_text(GetClipboardData(CF_OEMTEXT)), "caf\xC3\xA9 au lait");
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, RegisteredFormatsHaveNamesAndAreSharedWithAnotherProcess) {
    UINT format = RegisterClipboardFormatA(private_format_name);
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA(private_format_name), format);
    char name[64];
    // The returned length leaves out the terminator, which sizeof counts.
    EXPECT_EQ(GetClipboardFormatNameA(format, name, sizeof name),
              int(sizeof private_format_name - 1));
    EXPECT_STREQ(name, private_format_name);
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);

    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, text_block("shared text"));
    SetClipboardData(format, text_block("private bytes"));
    ASSERT_TRUE(CloseClipboard());
    // The clipboard must be closed by now, or the child's OpenClipboard would fail with exit code
    // 10.
    EXPECT_EQ(kvt::testing::run_child("read_clipboard",
                                      {"shared text", std::to_string(format), "private bytes"}),
              0);
}

TEST_F(Clipboard, OpenIsExclusiveAcrossTheDesktop) {
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(GetOpenClipboardWindow(), owner);
    EXPECT_EQ(kvt::testing::run_child("try_open"), 0);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST_F(Clipboard, AnotherProcessRendersOnDemandAndTakesOwnershipWithNotice) {
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    // The call returns the handle it was given, so null is expected here and is no sign of
    // failure.
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr); // promised, rendered when asked
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    UINT format = RegisterClipboardFormatA(private_format_name);
    // Started without waiting, because its GetClipboardData makes the system send WM_RENDERFORMAT
    // to this thread. pump_until_exit lets owner_proc answer.
    pid_t reader = kvt::testing::spawn_child("read_clipboard",
                                             {"rendered on demand", std::to_string(format), "-"});
    EXPECT_EQ(pump_until_exit(reader), 0);

    destroy_notices = 0;
    pid_t taker = kvt::testing::spawn_child("take_over");
    EXPECT_EQ(pump_until_exit(taker), 0);
    EXPECT_EQ(destroy_notices, 1);
    // The new owner has gone with its process; its data stays readable.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(block_text(GetClipboardData(CF_TEXT)), "child's");
    EXPECT_TRUE(CloseClipboard());
}

// Stands in for the world outside: it counts the changes it hears of and hands over outside_text,
// which is empty until a test sets it.
class FakeBridge : public kvt::user::ClipboardBridge {
  public:
    void clipboard_changed() override { ++changes; }
    std::optional<std::string> fetch_outside_text() override { return outside_text; }
    int changes = 0;
    std::optional<std::string> outside_text;
};

TEST_F(Clipboard, BridgeHearsOfChangesAndSuppliesTheOutsideOwnersText) {
    FakeBridge bridge;
    kvt::user::set_clipboard_bridge(&bridge);
    put_text("ours");
    // Emptying and setting within one opening are reported as a single change.
    EXPECT_EQ(bridge.changes, 1);
    EXPECT_EQ(kvt::user::clipboard_text_for_outside(), "ours");
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(bridge.changes, 1); // opened and closed without a change

    destroy_notices = 0;
    bridge.outside_text = "from outside";
    kvt::user::outside_clipboard_changed();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) DispatchMessageA(&msg);
    EXPECT_EQ(destroy_notices, 1);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    // The outside now owns the text, so nothing is offered back to it, although a reader inside
    // can still fetch that text.
    EXPECT_EQ(kvt::user::clipboard_text_for_outside(), std::nullopt);
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(block_text(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_EQ(block_text(GetClipboardData(CF_OEMTEXT)), "from outside");
    EXPECT_TRUE(CloseClipboard());
    // The bridge is a local of this test, so it is unregistered before it goes out of scope.
    kvt::user::set_clipboard_bridge(nullptr);
}

} // namespace
