// The small prompts of the driver: a user name, a user password and an account password,
// asked for when the server refuses what the open or a change of directory gave it.
#pragma once

#include "win/user.h"

#include <string>
#include <string_view>

namespace ftpdrv {

enum class Prompt { user_name, user_password, account_password };

// Shows the prompt over the owner window; true with the typed text on OK, false on Cancel (or
// when the dialog cannot be shown). The typed secret is wiped from the dialog's buffer.
bool ask_user(HWND owner, Prompt prompt, std::string& typed);

// Tells the user in a box, with the server's own words, that the server refused the password
// typed, before the password prompt comes back.
void tell_password_refused(HWND owner, std::string_view server_said);

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FTPChdirProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
