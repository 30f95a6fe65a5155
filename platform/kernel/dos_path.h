// DOS paths and the drive table: how "C:\DIR\FILE.EXT" becomes a Linux path and back, the
// per-process current drive and directories, and the Windows and temporary directories.
#pragma once

#include "win/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace kvt {

// How the last component of a path is matched: as everywhere, or only by its exact name (a
// caller that names its files exactly, FILE_FLAG_POSIX_SEMANTICS, spares the search of a
// large directory for a name that is not there), or not at all (the caller creates it under its
// exact name, exclusively: the create itself says whether it was there).
enum class NameMatch { ignoring_case, exact, to_create_exactly };

// Maps a DOS path ("C:\DIR\FILE.EXT", "C:FILE" drive-relative, "\DIR" on the current drive,
// relative to the current directory, '/' accepted as separator) to a Linux path through the
// drive table, resolving each component without regard to case when the exact name is
// missing. On failure returns nullopt and sets the last error (ERROR_INVALID_DRIVE,
// ERROR_PATH_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_NAME, ERROR_BAD_NETPATH for
// UNC). The last component need not exist (for creation); the directories before it must.
std::optional<std::string> linux_path_from_dos(std::string_view dos_path,
                                               NameMatch last_name = NameMatch::ignoring_case);

// The DOS form of a Linux path through the drive table (longest matching drive root wins;
// "/" is Z:).
std::string dos_path_from_linux(std::string_view linux_path);

// "C:\WINDOWS" (created on first use), and its Linux path.
std::string windows_directory();
std::string windows_directory_linux();

// "C:\WINDOWS\SYSTEM" and "C:\TEMP" (each created on first use), and their Linux paths.
std::string system_directory();
std::string system_directory_linux();
std::string temp_directory();
std::string temp_directory_linux();

// The absolute, normalised DOS form of a path ("C:\DIR\FILE"), without touching the disk:
// drive-relative and directory-relative forms are completed from the current directories,
// "." and ".." are folded (never above the drive's root). nullopt with the last error set
// for UNC, unmapped drives and overlong or malformed paths.
std::optional<std::string> full_dos_path(std::string_view dos_path);

// A drive of the table: its letter (upper case) and its Linux root, without a trailing '/'
// except for "/" itself. nullopt for a letter the table does not map.
std::optional<std::string> drive_root(char letter);
// The drive's root with its symbolic links resolved, as found when the drive table was read.
std::optional<std::string> drive_real_root(char letter);

// Bit n set for each drive letter 'A'+n the table maps.
DWORD mapped_drives();

// A parsed, absolute DOS path: the drive letter (upper case) and the components after its
// root, with "." and ".." folded and trailing dots and blanks removed as Win32 removes them.
struct DosPath {
    char drive = 'C';
    std::vector<std::string> components;
    bool trailing_separator = false; // the text ended in a separator (and is not a root)
    std::string text() const;        // "C:\DIR\FILE", "C:\" for the root
};

// Parses and completes a DOS path as full_dos_path does. With allow_wildcards, '*' and '?'
// are accepted in components (GetFullPathName); otherwise they are ERROR_INVALID_NAME.
std::optional<DosPath> parse_dos_path(std::string_view dos_path, bool allow_wildcards = false);

// The Linux path of a parsed DOS path, as linux_path_from_dos.
std::optional<std::string> linux_path_from_dos(const DosPath& path,
                                               NameMatch last_name = NameMatch::ignoring_case);

// A parsed DOS path's Linux path, and the status of the directory its last component lies in
// when the look-up took one a moment ago (a directory it had found before): a caller about to
// change that directory spares another.
struct ResolvedDosPath {
    std::string linux_path;
    std::optional<struct stat> directory_status;
};
std::optional<ResolvedDosPath> resolve_dos_path(const DosPath& path,
                                                NameMatch last_name = NameMatch::ignoring_case);

// Opens what a parsed DOS path names when every component exists under exactly the name
// written and no symbolic link lies on the way: such a path is what the look-up without
// regard to case would find, at the cost of one call. -1 otherwise (or when it cannot be told),
// and the caller takes the look-up. flags are open(2)'s, without O_CREAT; linux_path gets the
// path opened.
int open_named_exactly(const DosPath& path, int flags, std::string& linux_path);

// The name of the entry of a Linux directory that a DOS name denotes: the exact name, else
// one equal to it without regard to case, else the entry whose short name it is.
std::optional<std::string> existing_name_in(const std::string& linux_dir, std::string_view name);

// The process's current directory ("C:\DIR") and changing it; set_current_directory sets
// the last error on failure (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY).
std::string current_directory();
bool set_current_directory(std::string_view dos_path);

// True when the Linux path is the root directory of a mapped drive.
bool is_drive_root(const std::string& linux_path);

// Forgets the drive table and current directories so that they are read again (tests).
void reset_drive_state();

// True when a file or directory name is already a valid 8.3 name (upper or lower case).
bool is_short_name(std::string_view name);

// DOS wildcard match of a name against a pattern ('*', '?', "*.*", "*."), ignoring case.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// True for the patterns that match every name ("*", "*.*"): no name need be tried.
bool dos_pattern_matches_everything(std::string_view pattern);

// ASCII and UTF-8 aware case-insensitive comparison of two file names.
bool names_equal_ignoring_case(std::string_view a, std::string_view b);

// The code points a name is compared by: equal for exactly the names that compare equal.

// The same as bytes, for keys: equal for exactly the names that compare equal. An ASCII name
// is its own lower-case form, so that a short name's key needs no memory of its own.
std::string case_folded_key(std::string_view name);

} // namespace kvt
