// Copying between the two displays: the copy options, the answers to the copy engine's name
// problems, the progress dialog COPYINFO and the rename dialogs, and the runs of RCopy and
// CopyOneFile under them.
#pragma once

#include "volsw32.h"
#include "win/types.h"

#include <functional>
#include <string>

namespace zlkfmg32 {

// Section "Zelkor FTP" keys and their meaning.
enum class IllegalNames : int { Rename = 0, Prompt = 1, Skip = 2 };
enum class ExistingNames : int { Rename = 0, Prompt = 1, Skip = 2, Overwrite = 3 };

struct CopyOptions {
    bool recursive = false;                          // "RecursiveCopy"
    IllegalNames auto_rename = IllegalNames::Rename; // "AutoRename"
    ExistingNames overwrite = ExistingNames::Prompt; // "Overwrite"
};

CopyOptions& copy_options();
// Stores each value that differs from the one in memory (the options dialog's OK).
void store_copy_options(const CopyOptions& options);

// What the name policy decided for one name problem: a reply for the engine and, with
// FSCB_RENAME, the new name; `ask` means the user must be asked.
struct NameDecision {
    int reply = 0;
    bool ask = false;
    std::string new_name;
};

// Flags of one copy run.
struct CopyRunFlags {
    bool rename_all = false;
    bool overwrite_all = false;
};
CopyRunFlags run_flags_for(const CopyOptions& options);

// The name policy for a name problem (error -72, -17, -28, -13 or 0) on `name`; `generate`
// stands for the switch's GenerateNewFileName. Disk full is decided by the caller.
NameDecision decide_name_problem(const CopyOptions& options, const CopyRunFlags& flags, int error,
                                 const char* name);

// Exported engine callback (progress dialog as the user value).
int WINAPI CopyCallBack(LPARAM dialog, int code, LPARAM a, LPARAM b);

// Runs RCopy of the names from source to destination under COPYINFO; message 127 on failure;
// with refresh the other display is read again (message 137 on failure). The engine's result.
int run_copy(HGLOBAL source, HGLOBAL destination, HGLOBAL names, bool refresh);
// One file under a new name (CopyOneFile), refreshing the other display.
int run_copy_one(HGLOBAL source, HGLOBAL destination, const char* from, const char* to);

} // namespace zlkfmg32
