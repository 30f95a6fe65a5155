// The session's small shared pieces: the window title, the script folder, the script file
// dialog and the command line that starts the script processor for a script.
#pragma once

#include "win/dde.h"
#include "win/user.h"

#include <string>
#include <string_view>

namespace trmvue32 {

std::string FormatSessionTitle(std::string_view name, int instance_number);
void SetSessionTitle(HWND window, std::string_view name);
std::string GetScriptFolder();
// The chosen full path, or empty when cancelled.
std::string ChooseScriptFile(HWND owner, const std::string& title, const std::string& directory);
// "cuevan32.exe <len> <path> <len> trmvue32 <len> <topic> <window>": each text led by its
// length, so that texts may hold blanks.
std::string ScriptLaunchCommandLine(std::string_view script_path);
// Starts the script processor; a failure beeps and says so. True when it started. Its process
// is watched: once it ends, Run Script is offered again.
bool StartScript(std::string_view script_path);
// Whether a DDE conversation that ended was the running script's: its partner is the script
// processor's process, or cannot be told apart from it.
bool IsScriptConversation(HCONV conversation);

} // namespace trmvue32
