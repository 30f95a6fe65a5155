// The local driver's own records and the steps its entries share: the per-file-system state,
// the listing state, name conversion between ANSI and OEM, and the restore of a file
// system's drive and directory before an operation on names.
#pragma once

#include "volsw32.h"
#include "win/kernel.h"

#include <string>
#include <string_view>

namespace locdrv32 {

// One per file system, at FS_RECORD driver state.
struct LocalFsState {
    BYTE drive_letter;         // 'A' to 'Z', or as the caller last wrote it
    HGLOBAL current_directory; // 256 bytes, "\DIR\SUB", ANSI
    DWORD always_zero;
    HWND owner; // parent of the status dialog
};

constexpr size_t directory_block_size = 256;
constexpr DWORD file_tag = 2;
constexpr DWORD listing_tag = 1;

// One per listing descriptor, at OD driver state.
struct ListingState {
    std::string search; // the full pattern handed to the system's search
    bool started = false;
    int filter = FSL_DIRS | FSL_FILES;
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA data{};
    bool have_pending = false; // data holds an entry not yet delivered
};

LocalFsState* state_of(FS_RECORD* fs);

// The OEM form of an ANSI name, and the ANSI form of a name the system gave back.
std::string to_oem(std::string_view ansi);
std::string to_ansi(std::string_view oem);

// Selects the file system's drive and directory; 0, or the code of what failed.
int restore(FS_RECORD* fs);

// The file system's drive and directory in full, OEM, ending in '\' ("C:\DIR\"); empty when
// it has none yet.
std::string full_directory(FS_RECORD* fs);

// The module whose dialogs and strings the driver shows (its language library when present).
HMODULE resource_module();
HMODULE own_module();
std::string load_text(UINT id);

// Detail line and time stamps of a found entry.
std::string detail_line(const WIN32_FIND_DATAA& data, WORD date, WORD time);
bool dos_date_time(const WIN32_FIND_DATAA& data, WORD& date, WORD& time);

// Entries the system hides from listings; "." and ".." are listing entries, not hidden files.
bool passed_over(const WIN32_FIND_DATAA& data);
bool is_link(const WIN32_FIND_DATAA& data);

} // namespace locdrv32
