// Profile files (.PQV): the 3000-byte session profile read and written whole, checked, with the
// program's messages; older layouts handed to the converter; the Open Profile and Save As
// dialogs; path joining and splitting.
#pragma once

#include "session_profile.h"

#include "win/user.h"

#include <span>
#include <string>
#include <string_view>

namespace trmvue32 {

// Reading and writing.
int ProfileLoad(HWND owner, const std::string& path, SessionProfile& destination);
// 1 valid, 0 valid but the transport service could not be bound, -1 invalid (message shown).
int ProfileRead(HWND owner, std::span<const std::uint8_t> bytes, bool read_error,
                SessionProfile& out);
int ProfileSaveWorking(HWND owner, const std::string& path);
int ProfileSaveToFirstPath(HWND owner, const std::string& name, const char* key,
                           std::string& out_path);
// Writes the bytes in place of the file at path: into a new file beside it, renamed over the
// old one only once every byte is on disk, so that a failed write leaves the old file whole.
// False after the message "Cannot save file %s due to write error."; ask: "Replace existing %s".
bool ProfileWriteFile(HWND owner, const std::string& path, std::span<const std::uint8_t> bytes,
                      bool ask_replace);

// Dialogs.
bool ProfileOpenDialog(HWND owner, std::string& out_path);
bool ProfileSaveAsDialog(HWND owner, std::string& path, bool key_map_files);

// Paths.
std::string ProfileJoinPath(std::string_view directory, std::string_view name);
void ProfileSplitPath(std::string_view path, std::string& directory, std::string& name);
int ProfileMessage(HWND owner, UINT style, UINT caption, UINT format,
                   std::initializer_list<std::string> arguments);

} // namespace trmvue32
