// The panel's texts: strings of its resources (a language library's when one is loaded),
// filled in as printf formats, the clock text of the log lines, and message boxes.
#pragma once

#include "win/user.h"

#include <cstdio>
#include <string>

namespace lpdpanel {

std::string text(UINT id);

// A string resource used as a format.
template <class... Args> std::string formatted(UINT id, Args... args) {
    std::string format = text(id);
    char line[512];
    std::snprintf(line, sizeof line, format.c_str(), args...);
    return line;
}

// "%I:%M%p %A, %B %d, %Y" of the present time.
std::string clock_text();

// A message box captioned with the panel's title.
int show_message(HWND owner, const std::string& message, UINT type);

// Tells the user that the settings file refused a write, naming the file.
void show_settings_not_saved(HWND owner);

// False, after telling the user which file and why, when the settings file is there and cannot
// be read: the servers would run on defaults (the port among them) and a save would replace it.
bool settings_readable(HWND owner);

// Centres a dialog over the main frame, kept on the screen.
void centre_over_frame(HWND dialog);

} // namespace lpdpanel
