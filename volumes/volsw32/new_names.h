// Destination names: the DOS 8.3 test, the test that a name stays inside the destination
// directory, and the replacement names of GenerateNewFileName.
#pragma once

#include <string_view>

namespace volsw32 {

// Every type but DOS passes; a DOS name needs a 1-8 character base, at most 3 characters
// after its first dot and none of the characters DOS refuses.
bool passes_dos_83_test(std::string_view name, int os_type);

// False for a name that could reach outside the directory it is created in: empty, "." or
// "..", or holding a path separator or a drive prefix.
bool stays_in_directory(std::string_view name);

// True for a name that a local drive opens as a DOS device rather than a file: CON, PRN, AUX,
// NUL, COM1-COM9 and LPT1-LPT9, in any case, with any extension or trailing blanks.
bool names_dos_device(std::string_view name);

} // namespace volsw32
