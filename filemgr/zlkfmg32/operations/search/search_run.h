// Search: the search run over RFind with its results window SEARCHRESULTS, and Go To, which
// splits a hit in the remote system's syntax into its directory and entry name.
#pragma once

#include "win/types.h"

#include <string>
#include <string_view>

namespace zlkfmg32 {

// A hit split for Go To: the directory to change to (empty on VM, where the display stays)
// and the entry to select.
struct HitPlace {
    std::string directory;
    std::string entry;
    bool change_directory = true;
};
HitPlace split_hit(std::string_view hit, int os_type);

int WINAPI UpdateSearchResultsCB(LPARAM window, LPCSTR directory, LPCSTR hit);

// Runs a search from the start directory for the patterns (a NAME_LIST) on the file system
// under the results window; the window stays open with the hits. RFind's result, or -1 when
// another modeless window exists.
int run_search(HGLOBAL fs, const char* start, HGLOBAL patterns);
// The results window of the last run (nullptr once closed), for the tests to read its hits.
HWND search_results_window();

} // namespace zlkfmg32
