// The program's Open and Save As file boxes: a filter from the resources, a first name in the
// name field and the folder they open on.
#pragma once

#include "win/commdlg.h"

#include <optional>
#include <string>

namespace trmvue32 {

struct FileChoice {
    UINT filter_id = 0;          // the filter string in the program's resources
    std::string first_name;      // what the name field shows when the box opens
    std::string directory;       // empty: the box's own choice of folder
    const char* title = nullptr; // nullptr: the box's own caption
    const char* default_extension = nullptr;
    DWORD flags = 0;
};

// The chosen path, or nothing when the user cancelled.
std::optional<std::string> ChooseFileToOpen(HWND owner, const FileChoice& choice);
std::optional<std::string> ChooseFileToSave(HWND owner, const FileChoice& choice);

} // namespace trmvue32
