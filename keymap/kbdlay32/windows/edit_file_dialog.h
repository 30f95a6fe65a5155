// The open and save dialogs of the map windows and the filling of a record's three file fields
// (name, directory, path) from a chosen path.
#pragma once

#include "kbdlay32.h"

#include <string>
#include <string_view>

namespace kbdlay32 {

struct FileChoice {
    std::string title;            // already with the session prefix
    const char* filter = nullptr; // pairs separated by zeros, ending in two
    const char* default_extension = nullptr;
    std::string initial_directory;
    std::string initial_file; // the file field at the start
};

// The chosen path (at most 99 characters), or empty when cancelled.
std::string ChooseFile(HWND owner, bool save, const FileChoice& choice);

// Sets name, directory (without a trailing backslash) and path fields of KM_NAME_SIZE each;
// false (fields unchanged) when a part does not fit.
bool SetFileFields(std::string_view path, char* name, char* directory, char* full_path);

// The directory part of a path (without the backslash), empty for a bare name.
std::string DirectoryOf(std::string_view path);
std::string FileNameOf(std::string_view path);

} // namespace kbdlay32
