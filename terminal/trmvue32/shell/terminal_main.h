// The terminal program's entry: everything the program's WinMain does, callable by the tests,
// which run the program inside their own process.
#pragma once

#include "session_profile.h"

#include "win/user.h"

#include <string>

namespace trmvue32 {

int TerminalMain(HINSTANCE instance, HINSTANCE previous, const char* command_line,
                 int show_command);
int InitInstance(HINSTANCE instance, HINSTANCE previous, HINSTANCE resources,
                 const char* command_line, int show_command);
void ExitInstance();
int LoadDefaultProfile(HWND main_window, trmvue32::SessionProfile& profile);
int LoadNamedProfile(HWND main_window, trmvue32::SessionProfile& profile,
                     const std::string& argument);
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void MainOnCommand(HWND window, int id, HWND control, int code);

} // namespace trmvue32
