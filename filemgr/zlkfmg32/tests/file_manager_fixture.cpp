// The file manager fixture: a fresh tree, the program started in-process, and readers of what
// its displays show.
#include "file_manager_fixture.h"

#include "testing/snapshot.h"
#include "win/kernel.h"
#include "win/user.h"

#include <filesystem>

namespace fm_test {

// Walks the index rather than the entry array, so the names come out in the order the index gives,
// and the selection is read from the index flags. A display without state, or without a listing
// yet, gives an empty vector.
std::vector<std::string> display_names(HWND display, bool mark_selected) {
    std::vector<std::string> names;
    LPDISPLAY_STATE s = LockDisplayState(display);
    if (!s) return names;
    if (s->entry_index && s->entries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->entry_index));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(s->entries));
        for (int i = 0; i < array->wCount; ++i) {
            DIR_ENTRY* e = EntryOfIndex(array, index[i]);
            // The name is copied into the string while its handle is locked, because the pointer
            // is only good until the unlock.
            std::string name = static_cast<LPCSTR>(GlobalLock(e->hName));
            GlobalUnlock(e->hName);
            if (mark_selected && (index[i].bFlags & EIF_SELECTED)) name = "*" + name;
            names.push_back(name);
        }
        GlobalUnlock(s->entries);
        GlobalUnlock(s->entry_index);
    }
    UnlockDisplayState(display);
    return names;
}

std::string display_path(HWND display) {
    char path[260];
    DisplayCurrentPath(display, path, sizeof path);
    return path;
}

HWND slot_display(int slot) {
    return DisplayWindowOf(Program().slots[slot].frame);
}

std::string main_title() {
    char title[300] = {};
    GetWindowTextA(Program().hMain, title, sizeof title);
    return title;
}

std::string shown_summary() {
    std::string out;
    for (const auto& d : kvt::testing::shown_dialogs())
        out += d.template_name + " [" + d.caption + "] " + d.message +
               (d.timed_out ? " (timed out)" : "") + "\n";
    return out;
}

void FileManagerTest::SetUp() {
    kvt::testing::set_unanswered_limit(std::chrono::seconds(20));
}

void FileManagerTest::TearDown() {
    // Nothing to end when the test never called start(), or when snapshot_then_finish() has
    // already ended the program.
    if (!started_) return;
    if (IsWindow(Program().hMain)) DestroyWindow(Program().hMain);
    pump();
    FileManagerFinish();
}

void FileManagerTest::prepare(const std::string& settings) {
    // The extra settings follow the last line of the section, so plain "Key=value" lines belong to
    // [Zelkor FTP]; each needs its own line end.
    kvt::testing::write_root_file(
        "c/WINDOWS/KVTPRO.INI", "[Zelkor FTP]\nLeft=0\nTop=0\nRight=640\nBottom=480\n" + settings);
    // The directory has to exist before it can be made the current one.
    std::filesystem::create_directories(kvt::testing::root_dir() + "/c/tree");
    SetCurrentDirectoryA("C:\\tree");
}

void FileManagerTest::start(const std::string& command_line) {
    // Set before the assertion, which leaves this function on failure: TearDown() then still
    // cleans up after a failed start.
    started_ = true;
    ASSERT_TRUE(FileManagerStart(GetModuleHandleA(nullptr), command_line.c_str(), SW_SHOWNORMAL));
    pump();
}

void FileManagerTest::answer_open_fs(int port, const std::string& directory, int os_position) {
    // The answer runs later, when the dialog appears, so it captures copies; references to these
    // parameters would dangle by then.
    kvt::testing::answer_dialog(
        "OPENFS", [port, directory, os_position](kvt::testing::DialogAnswer& d) {
            d.set_text(250, "127.0.0.1");
            d.set_text(251, "anonymous");
            d.set_text(252, "guest@");
            d.set_text(254, directory);
            SendDlgItemMessageA(d.hwnd(), 255, CB_SETCURSEL, static_cast<WPARAM>(os_position), 0);
            d.check(267, BST_UNCHECKED);
            d.set_text(268, std::to_string(port));
            d.press(IDOK);
        });
}

void FileManagerTest::key(HWND w, UINT vk) {
    SendMessageA(w, WM_KEYDOWN, vk, 0);
    SendMessageA(w, WM_KEYUP, vk, 0);
    pump();
}

void FileManagerTest::command(UINT id) {
    SendMessageA(Program().hMain, WM_COMMAND, id, 0);
    pump();
}

void FileManagerTest::pump() {
    // Handling one message may post others, so later passes pick up what earlier ones caused; the
    // fixed count keeps this bounded.
    for (int i = 0; i < 3; ++i) kvt::testing::pump_messages();
}

void FileManagerTest::snapshot_then_finish(const std::string& png_name) {
    // Each wait ends early on input, so the waits add up to at most about 400 ms (20 x 20).
    for (int i = 0; i < 20; ++i) {
        pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    const std::string png = std::string(ZLKFMG32_OUTPUT_DIR) + "/" + png_name;
    // Removes a picture left by an earlier run, which could otherwise pass the size check below.
    std::filesystem::remove(png);
    EXPECT_TRUE(kvt::testing::snapshot(Program().hMain, png)) << GetLastError();
    EXPECT_GT(std::filesystem::file_size(png), 2000u);
    DestroyWindow(Program().hMain);
    pump();
    FileManagerFinish();
    // Keeps TearDown() from finishing the program a second time.
    started_ = false;
}

} // namespace fm_test
