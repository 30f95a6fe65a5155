// The dialog manager's hooks for tests: each dialog and message box is reported once it is
// set up, and the stand-ins record what they were asked to do. Only the testing layer sets
// or reads these.
#pragma once

#include "win/user.h"

#include <string>
#include <vector>

namespace kvt::user {

struct DialogShown {
    HWND hwnd = nullptr;
    std::string template_name; // "#101", "NAME", or empty for a template built in memory
    std::string caption;
    bool modal = false;
    bool message_box = false;
    std::string message; // a message box's text
    UINT message_box_type = 0;
};

// Called after WM_INITDIALOG (and when a message box is ready), on the dialog's thread.
using DialogShownHook = void (*)(const DialogShown& shown);
void set_dialog_shown_hook(DialogShownHook hook);

struct HelpCall {
    HWND hwnd = nullptr;
    std::string file;
    UINT command = 0;
    ULONG_PTR data = 0;
    std::string key; // the string HELP_KEY, HELP_PARTIALKEY and HELP_COMMAND pass
};

std::vector<HelpCall> recorded_help_calls();
// The small window the help stand-in shows; null when none is open.
HWND help_stand_in_window();
std::vector<UINT> recorded_beeps();
void clear_stand_in_records();
void clear_recorded_beeps();

// The id of a message box's text, as Win32 gives it.
inline constexpr int message_box_text_id = 0xFFFF;

} // namespace kvt::user
