// The Trace and Status windows: MDI children of the frame, each holding one read-only edit
// control with its own fixed-pitch font.
#pragma once

#include "script_host.h"

#include "win/user.h"

#include <string_view>

namespace cuevan {

inline constexpr const char* child_class_name = "mdichild";

// Registers "mdichild"; false when the class could not be registered.
bool RegisterChildClass(HINSTANCE instance, HICON icon);

LRESULT CALLBACK MDIChildProc(HWND child, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK EditSubclassProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam);

// TRACE ON / STATUS ON and OFF; MINIMIZE, MAXIMIZE and RESTORE of an open window; CLEAR.
void OpenLogWindow(ScriptWindow which);
void CloseLogWindow(ScriptWindow which);
void LogWindowAction(ScriptWindow which, WindowAction action);
// Appends to the window's edit when the window is open.
void AppendToLogWindow(ScriptWindow which, std::string_view text);
// The edit control of an open child (null when closed).
HWND LogEdit(ScriptWindow which);

// Appends at the end; a full edit first loses its oldest text, 2048 characters at a time.
void AppendToLog(HWND edit, std::string_view text);
// The Trace Window over the upper half of the client area, the Status Window below it.
void SplitChildren();
// The frame as short as the panel, when neither child is open.
void FitFrameToPanel();
// Destroys both children and their fonts (clean-up).
void DestroyLogWindows();

} // namespace cuevan
