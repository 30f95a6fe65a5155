// What the walks of the small programs share: bounded polling, the files they read back, the
// text a program put on the X clipboard (read as any other X client reads it), the checks of a
// top-level window's look read from a screenshot, and the screen kept when a walk fails.
#pragma once

#include "testing/screenshot_checks.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvt::testing {

// Polls `done` until it holds or `bound` passes; its last answer.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds bound = std::chrono::seconds(15));

// The whole file as it is now; empty when it cannot be read.
std::string file_text(const std::string& path);

// The text of the display's CLIPBOARD selection, asked for as UTF8_STRING; empty when nobody
// owns it or its owner did not answer within `bound`.
std::string clipboard_text(const std::string& display_name, std::chrono::milliseconds bound);

// What every window the layer draws shows: its frame's 3-D edge at the top left, a caption
// band in the active or inactive caption colour, a menu bar below it when `menu_bar`, and no
// black block where nothing was painted. Each fault as a readable line.
std::vector<std::string> faults_of_look(const Screenshot& shot, bool menu_bar);

// Whether a control (its rectangle in the picture) shows a raised 3-D edge: a white line along
// its top, a dark grey one along its bottom.
bool shows_raised_edge(const Screenshot& shot, const ScreenRect& control);

// Saves the whole screen to `path` when the running test has failed by the time the object
// goes, for a person to look at.
class ScreenOnFailure {
  public:
    ScreenOnFailure(XInput& x, std::string path) : x_(x), path_(std::move(path)) {}
    ~ScreenOnFailure();
    ScreenOnFailure(const ScreenOnFailure&) = delete;
    ScreenOnFailure& operator=(const ScreenOnFailure&) = delete;

  private:
    XInput& x_;
    std::string path_;
};

} // namespace kvt::testing
