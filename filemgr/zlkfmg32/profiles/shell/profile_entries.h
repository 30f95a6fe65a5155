// What the profile dialogs share with the shell entries: the password settings the program
// read, conversions between profile fields and the OPENFS working values, and the choice of a
// profile file.
#pragma once

#include "profile_files.h"

#include "operations_api.h"

#include "win/commdlg.h"

#include <string>

namespace zlkfmg32 {

PasswordPolicy shell_password_policy();
// highest: the bit the dialogs show of several (else the lowest, as the start-up takes it).
void settings_from_fields(const FtpProfileFields& fields, OPEN_SETTINGS& out, bool highest);
FtpProfileFields fields_from_settings(const OPEN_SETTINGS& settings);
// The common file dialog's settings for *.PRF files in the profile directory; the chosen path
// and file name land in `file` and `name`.
OPENFILENAMEA profile_file_dialog(HWND owner, char (&file)[260], char (&name)[260],
                                  const std::string& directory, const char* title, DWORD flags);
// The profile open dialog: a chosen file that the reader refuses keeps the dialog open.
bool choose_profile(HWND owner, std::string& path, std::string& title, FTP_PROFILE& record);

} // namespace zlkfmg32
