// Filling a session's keyboard map, or a keypad window's map, from a map file named by a bare
// file name (looked up in the configuration directories) or by a path.
#pragma once

#include "windows/mapper_state.h"

#include <string>
#include <string_view>

namespace kbdlay32 {

// Where a map file named by the user lives: its file name, its directory (never with a trailing
// backslash) and the path to open. False when a part does not fit a record's 100-character field.
struct MapFileLocation {
    std::string name;
    std::string directory;
    std::string path;
};
bool LocateMapFile(std::string_view given, MapFileLocation& location);

// The keypad window's counterpart of SetupGUIKeyboardMap: reads the keypad's map from path
// (in/out, 100 characters) with the session's family; 1 loaded, 0 after the error box, the
// keypad's file names then as they were.
int LoadKeypadMap(HWND owner, MapWindowCommon& window, LPSTR path);

} // namespace kbdlay32
