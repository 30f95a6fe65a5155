// Deleting, renaming and directories on the active display's file system: the delete options,
// the delete engine's callback with its confirmations under DELETEINFO, the rename run, and
// creating and changing directories.
#pragma once

#include "volsw32.h"
#include "win/types.h"

#include <functional>
#include <string>

namespace zlkfmg32 {

struct DeleteOptions {
    bool recursive = false;   // "RecursiveDelete"
    bool confirm_file = true; // "ConfirmFileDelete"
    bool confirm_dir = true;  // "ConfirmDirDelete"
};

DeleteOptions& delete_options();
void store_delete_options(const DeleteOptions& options);

int WINAPI DeleteCallBack(LPARAM dialog, int code, LPARAM a, LPARAM b);

// RDelete under DELETEINFO; the engine's result.
int run_delete(HGLOBAL fs, HGLOBAL names);
// The Delete command after its names are chosen: the run, the refresh of the active display
// (message 115) and, otherwise, message 142 for a failed delete, with the server's own reply
// in place of the error's text when the server refused it.
int delete_command(HGLOBAL fs, HGLOBAL names);

// One rename run over the names: RENAMEPROMPT asks for each new name; a failed rename shows
// message 134, with the server's reply when the server refused it, and ends the run. The display is
// refreshed and moved to the file system's directory, and the last renamed entry selected. 0, -1 or
// the failed rename's error.
int rename_command(HGLOBAL fs, HGLOBAL names);
// The most recent new name that succeeded (kept across runs), for the tests to see which
// entry the rename selects.
const std::string& last_new_name();

// Create Directory's step: MkDir and, on success, the refresh of the active display; message
// 129 with the error on failure (with the server's reply when the server refused it). 0 or
// negative.
int make_directory(HGLOBAL fs, const char* name);

} // namespace zlkfmg32
