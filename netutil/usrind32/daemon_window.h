// The finger daemon's window, shared by its WinMain and its tests: the plan editor, its menu
// and saving, and the state the answering tick works from.
#pragma once

#include <string>

#include "finger_answer.h"

namespace fingerd {

inline constexpr UINT_PTR answer_timer = 1;

struct DaemonState {
    HINSTANCE instance = nullptr;
    HMODULE resources = nullptr;
    bool ctl3d = false;
    std::string caption = "Finger Daemon";
    HWND window = nullptr;
    HWND editor = nullptr;
    HWND status = nullptr; // the line under the editor: which plan is served
    int status_height = 0;
    HMENU menu = nullptr;
    std::string plan_path;
    std::string saved_text;
    Listener listener;
    FingerService service;
    bool stopping = false;
};

DaemonState& daemon();
// The caption from the resources (string 608).
std::string caption_text();
// Registers the class and makes the window at its saved place, shown as the settings say; its
// creation loads the plan.
HWND create_main_window(HINSTANCE instance, int show);

} // namespace fingerd
