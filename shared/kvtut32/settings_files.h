// Where the two settings files are: the global file in the Windows directory, and the local file
// found by the local-path resolution (Windows directory, or the global file's KVT_INI directory).
#pragma once

#include <optional>
#include <string>

namespace kvtut32 {

inline constexpr char local_file_name[] = "KVTPRO.INI";
inline constexpr char global_file_name[] = "KVTORVEN.XYZ";
inline constexpr char paths_section[] = "Paths";

// The Windows directory, a backslash and the name.
std::string windows_directory_file(const char* name);

// The existence test of a settings file: a look at its attributes, no open.
bool settings_file_exists(const std::string& dos_path);

// The local-path resolution: the local file's path in out (when it fits, with its terminator)
// and its length; 0 when there is no usable local file.
int resolve_local_path(char* out, int size);

// The local file's path, or nothing when there is no usable local file.
std::optional<std::string> local_file_path();

// The local file's path for reading one key: the existence test is left to the read, which
// finds no value in a missing file, as it would in a file without the key.
std::optional<std::string> local_file_to_read();

// The global file's path, when the global file was present at attach and still exists.
std::optional<std::string> global_file_path();

} // namespace kvtut32
