// What the file calls share inside the kernel: attributes and times from stat, volume
// serial numbers, directory listings in search order and their computed 8.3 names.
#pragma once

#include "win/types.h"

#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace kvt {

// The FILETIME of a Linux time (100 ns units since 1601, UTC); times before 1601 become 0.
FILETIME filetime_from_timespec(const timespec& time);
timespec timespec_from_filetime(const FILETIME& time);
ULONGLONG filetime_value(const FILETIME& time);

// Win32 attributes of a file: directory and read-only from the mode bits, hidden for names
// starting with a dot, archive always, system never.
DWORD attributes_from_stat(const struct stat& st, std::string_view name);

// True when no write bit is set: Win32's read-only attribute, honoured even for root.
inline bool mode_is_read_only(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// The serial number reported for the volume a device id names.
DWORD volume_serial(dev_t device);

// The entry names of a Linux directory (without "." and "..") in the order searches report
// them: without regard to case, then by bytes. Empty when it cannot be read, and then the
// errno of the failed open in `open_error` when it is given (0 otherwise).
std::vector<std::string> directory_listing(const std::string& linux_dir, int* open_error = nullptr);

// True for the bytes an 8.3 name may hold: ASCII letters and digits and a few signs.
bool short_name_character(unsigned char c);

// The short (8.3, upper case, "~1" style) name of each entry of a listing, "" for names that
// are already 8.3. Stable for a given listing.
std::vector<std::string> short_names_for(const std::vector<std::string>& listing);

// Copies a path into a caller's buffer as Win32's path queries do: the length without the
// terminator when it fits, else the size needed with the terminator (buffer untouched).
DWORD copy_path_out(std::string_view path, char* buffer, DWORD size);

// The access and share mode of the OF_* flags of OpenFile and _lopen.
DWORD access_from_of_style(UINT style);
DWORD share_from_of_style(UINT style);

// The DOS directories a bare file name is looked for in, in order: for OpenFile the current
// directory, the program's directory, the Windows and system directories; for SearchPath
// the program's directory first. Then the PATH directories that lie inside a drive.
std::vector<std::string> file_search_directories(bool program_directory_first);

// The last component of a Linux path.
std::string_view base_name(std::string_view linux_path);

} // namespace kvt
