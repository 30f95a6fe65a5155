// View: the transfer mode a name is read in, the view temporaries (created exclusively,
// readable only by the user, and removed only when this instance made them), the viewer's
// argument vector built from WIN.INI's association, and the view run under VIEWCANCEL.
#pragma once

#include "win/types.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zlkfmg32 {

// Looks up a key of section "Zelkor FTP" (default: the key's own name).
using SettingLookup = std::function<std::string(const char* key)>;
SettingLookup settings_lookup();

// The extension after the last "." (empty without one).
std::string_view extension_of(std::string_view name);
// Whether the extension is listed, as a whole word ignoring case, in the key's value.
bool extension_listed(std::string_view extension, std::string_view list);

// FS_OPEN_READ for a binary kind of extension, else FS_OPEN_TEXT + FS_OPEN_READ.
int view_open_mode(std::string_view name, const SettingLookup& lookup);
// FS_OPEN_TEXT + FS_OPEN_READ for an extension of key "Text", else FS_OPEN_READ.
int print_open_mode(std::string_view name, const SettingLookup& lookup);

// The viewer's arguments for the temporary file, from the association of the remote name's
// extension ("notepad.exe " when none): the program and its fixed arguments as the
// association gives them, and the temporary path as one argument wherever it goes.
std::vector<std::string> viewer_arguments(std::string_view association, const std::string& path);
// The association of the name's extension in WIN.INI section "Extensions".
std::string association_of(std::string_view name);

// A command line that the Win32 splitting rules turn back into exactly these arguments.
std::string quoted_command_line(const std::vector<std::string>& arguments);

// What the view's box says while it prepares a name: a server's file is downloaded, a local
// one only opened.
std::string_view viewing_text(HGLOBAL fs);
// The refusal when the viewer cannot be started: which name, and for a name with an extension
// how its association is added to WIN.INI.
std::string no_viewer_text(std::string_view name);

// Starts the viewer with the arguments (no shell), from the root of the current drive; false
// when it could not be started. With `process`, the started process's handle, for the caller
// to close.
bool start_viewer(const std::vector<std::string>& arguments, HANDLE* process = nullptr);

// The view temporaries of this instance.
std::string make_view_temporary(); // empty on failure
void remove_view_temporaries();
// What the tests look at to find the temporaries a view made.
const std::vector<std::string>& view_temporaries();

// Downloads one name of the file system into a new temporary; the download's last result
// (0 at the end of the file, or negative) and the temporary's path.
int download_for_view(HGLOBAL fs, const char* name, std::string& temporary);

// The view run over the names; the last result (-152 when cancelled).
int run_view(HGLOBAL fs, HGLOBAL names);

} // namespace zlkfmg32
