// Reading and writing profile files: the FTP profiles (.PRF), lastused.prf and DOSPROF.PRF in
// the profile directory, with the messages a refused or unwritable file shows, and the rules
// for what happens to a password.
#pragma once

#include "profile_formats.h"

#include <string>
#include <string_view>

namespace zlkfmg32 {

// The two settings that govern profile passwords (section "Zelkor FTP").
struct PasswordPolicy {
    bool allow_profile_password = true;   // global "AllowProfilePassword": passwords may be typed
    bool save_last_used_password = false; // "SaveLastUsedPassword": lastused.prf keeps it
};

// 1 with the record (version 3, still scrambled), 0 refused: a file that cannot be read is
// refused silently; one that fails a test of the format shows message 121 once per failed test.
int ReadFtpProfile(HWND owner, const char* path, FTP_PROFILE* record);

// 1 with the record, 0 refused or missing. A path holding neither ":" nor "\" is joined to the
// profile directory. Message 120 only for a file wrong in both signature and length.
int ReadDosProfile(HWND owner, const char* path, DOS_PROFILE* record);

// Writes a profile: the password goes into the file only when keep_password is set (Save and
// Save As) or, for lastused.prf, when the policy keeps the last used password; and never when
// profile passwords are not allowed. Bytes written, or -28 (disk full) / -5; a failed write
// removes the partial file and shows message 122 with the error.
int write_ftp_profile(HWND owner, const char* path, FtpProfileFields fields, bool keep_password,
                      const PasswordPolicy& policy);

// Writes DOSPROF.PRF; bytes written or negative (message 122 on failure).
int write_dos_profile(HWND owner, const char* path, std::string_view drive_letters);

// The password a profile may hand to a connection: none while profile passwords are not
// allowed, whatever the file holds.
std::string usable_password(const FtpProfileFields& fields, const PasswordPolicy& policy);

// A profile name without an extension gets ".PRF" (a "." anywhere counts as one).
std::string with_profile_extension(std::string_view name);

// The first [Paths] PROFILE directory, or the Windows directory without the key.
std::string profile_directory();
// lastused.prf and DOSPROF.PRF in that directory.
std::string last_used_profile_path();
std::string dos_profile_path();

} // namespace zlkfmg32
