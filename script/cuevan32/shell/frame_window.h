// The script processor's frame: its class, its window procedure, the system menu it extends
// and the open-script dialog.
#pragma once

#include "win/user.h"

#include <string>

namespace cuevan {

inline constexpr const char* frame_class_name = "ScriptCuevane";

bool RegisterFrameClass(HINSTANCE instance, HICON icon);
LRESULT CALLBACK CuevaneFrameProc(HWND frame, UINT message, WPARAM wparam, LPARAM lparam);

// Where the frame goes when a terminal started it: beside the terminal's window where the
// screen has room on its right, else over its client area, below the caption and menu bar it
// would otherwise hide.
void PlaceFrameByTerminal(HWND frame, HWND terminal);
// Open (when the settings allow it), the arrangements, and About.
void AppendSystemMenuItems(HWND frame);
// Whether the local or the global settings file exists.
bool SettingsFileExists();
// The chosen script path, or empty when the dialog was cancelled.
std::string OpenScriptDialog(HWND owner);

} // namespace cuevan
