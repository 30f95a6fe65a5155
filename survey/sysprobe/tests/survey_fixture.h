// What the survey tests share: the log in the test's root, read back as it lies on disk, and
// the answers to the traffic-light dialog.
#pragma once

#include "sysprobe.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace sysprobe_test {

inline constexpr const char* log_path = "C:\\SURVEY.LOG";

inline std::string log_contents() {
    return kvt::testing::read_file(kvt::testing::root_dir() + "/c/SURVEY.LOG");
}

// One shown note: its caption, text and the buttons that were visible.
struct SeenNote {
    std::string caption;
    std::string text;
    std::string first, single, second;
    int focused = 0;
};

// Answers every note by pressing `button` and records what it showed.
inline void answer_notes(int button, std::vector<SeenNote>& seen) {
    kvt::testing::answer_dialog("#1700", [button, &seen](kvt::testing::DialogAnswer& a) {
        SeenNote note;
        char caption[256] = "";
        GetWindowTextA(a.hwnd(), caption, sizeof caption);
        note.caption = caption;
        note.text = a.text(1701);
        auto visible_text = [&](int id) {
            return IsWindowVisible(GetDlgItem(a.hwnd(), id)) ? a.text(id) : std::string("-");
        };
        note.first = visible_text(1704);
        note.single = visible_text(1705);
        note.second = visible_text(1706);
        HWND focus = GetFocus();
        note.focused = focus ? GetDlgCtrlID(focus) : 0;
        seen.push_back(note);
        a.press(button);
    });
}

} // namespace sysprobe_test
