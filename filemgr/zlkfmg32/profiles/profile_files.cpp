// Profile file reading and writing through the platform's files, the password rules, and the
// profile directory.
#include "profile_files.h"

#include "message_texts.h"

#include "kvtut32.h"
#include "win/kernel.h"

#include <vector>

namespace zlkfmg32 {

namespace {

// Reads and writes FTP and DOS profiles as fixed-size binary records, decides when a password may
// be stored or used, and works out where profiles live. The encode and decode functions convert
// the bytes, while the helpers here do the file access. Reads return 1 or 0; writes return the
// byte count or a negative code, after showing the error to the owner.
constexpr const char* kSection = "Zelkor FTP";

// Reads up to `limit` bytes; one more than the longest valid form is asked for, so that an
// over-long file is seen as such instead of being cut to size.
bool read_bytes(const char* path, std::size_t limit, std::vector<BYTE>& out) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The buffer starts at the full limit and is cut to the bytes received, so its size tells the
    // decoder the file's length. An empty file succeeds with an empty vector.
    out.assign(limit, 0);
    DWORD got = 0;
    const BOOL ok = ReadFile(file, out.data(), DWORD(limit), &got, nullptr);
    CloseHandle(file);
    if (!ok) return false;
    out.resize(got);
    return true;
}

// Shows each failure itself, so callers need only pass the result on.
int write_bytes(HWND owner, const char* path, const void* data, DWORD size) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    int result = 0;
    if (file == INVALID_HANDLE_VALUE) {
        result = GetLastError() == ERROR_DISK_FULL ? FSERR_NOSPC : FSERR_IO;
    } else {
        DWORD written = 0;
        const BOOL ok = WriteFile(file, data, size, &written, nullptr);
        // Fetched before CloseHandle, which could overwrite the last error.
        const DWORD error = ok ? 0 : GetLastError();
        CloseHandle(file);
        if (ok && written == size) {
            result = int(written);
        } else {
            // A write that succeeds but comes up short is taken as a full disk. The partial file
            // is then deleted so that it cannot be read as a profile.
            result = (error == ERROR_DISK_FULL || (ok && written < size)) ? FSERR_NOSPC : FSERR_IO;
            DeleteFileA(path);
        }
    }
    if (result < 0) show_error(owner, kMsgNoSaveProfile, result);
    return result;
}

// Adds a backslash only where one is lacking; an empty directory leaves the bare name, not a path
// from the root.
std::string joined(const std::string& directory, std::string_view name) {
    std::string out = directory;
    if (!out.empty() && out.back() != '\\') out += '\\';
    out += name;
    return out;
}

} // namespace

// A file that cannot be read gives 0 without a box. Each failed check shows its own box, so a
// wrong signature together with a wrong length shows two. The record is meant for use only when 1
// is returned.
int ReadFtpProfile(HWND owner, const char* path, FTP_PROFILE* record) {
    std::vector<BYTE> bytes;
    if (!path || !record || !read_bytes(path, kFtpProfileSize + 1, bytes)) return 0;
    const FtpProfileCheck check = decode_ftp_profile(bytes, *record);
    const int failures = int(check.bad_signature) + int(check.bad_length) + int(check.bad_text);
    for (int i = 0; i < failures; ++i) show_error(owner, kMsgBadFtpProfile, 0);
    return check.ok() ? 1 : 0;
}

int ReadDosProfile(HWND owner, const char* path, DOS_PROFILE* record) {
    if (!path || !record) return 0;
    std::string full = path;
    // A bare name such as DOSPROF.PRF is looked for in the profile directory; one with a colon or
    // backslash is used as given.
    if (full.find_first_of(":\\") == std::string::npos) full = joined(profile_directory(), full);
    std::vector<BYTE> bytes;
    if (!read_bytes(full.c_str(), kDosProfileSize + 1, bytes)) return 0;
    auto decoded = decode_dos_profile(bytes);
    // The caller's record is written only after the decoding succeeds.
    if (!decoded) {
        show_error(owner, kMsgBadDosProfile, 0);
        return 0;
    }
    *record = *decoded;
    return 1;
}

// The fields come by value, so clearing the password or setting the port leaves the caller's copy
// untouched. The password is kept only if the policy allows it and either the caller or
// save_last_used_password asks for it.
int write_ftp_profile(HWND owner, const char* path, FtpProfileFields fields, bool keep_password,
                      const PasswordPolicy& policy) {
    const bool keep =
        policy.allow_profile_password && (keep_password || policy.save_last_used_password);
    if (!keep) fields.password.clear();
    // With this option set, the port given by the caller is ignored and the default is stored.
    if (fields.options & FTPOPT_DEFAULTPORT) fields.port = kDefaultFtpPort;
    const FTP_PROFILE record = encode_ftp_profile(fields);
    return write_bytes(owner, path, &record, sizeof record);
}

int write_dos_profile(HWND owner, const char* path, std::string_view drive_letters) {
    const DOS_PROFILE record = encode_dos_profile(drive_letters);
    return write_bytes(owner, path, &record, sizeof record);
}

// The policy is applied again on use, so a password already in a file is ignored once passwords in
// profiles are disallowed.
std::string usable_password(const FtpProfileFields& fields, const PasswordPolicy& policy) {
    return policy.allow_profile_password ? fields.password : std::string();
}

// "office" becomes "office.PRF", while "office.dat" stays as it is.
std::string with_profile_extension(std::string_view name) {
    std::string out(name);
    if (out.find('.') == std::string::npos) out += ".PRF";
    return out;
}

// Takes the first entry of a semicolon-separated PROFILE value: "C:\P;D:\Q" gives "C:\P". An unset
// value or an empty first entry falls back to the Windows directory.
std::string profile_directory() {
    char buffer[260] = {};
    if (GetKeyStringKVT("PROFILE", buffer, sizeof buffer) > 0) {
        std::string first = buffer;
        first = first.substr(0, first.find(';'));
        if (!first.empty()) return first;
    }
    char windows[260] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return windows;
}

std::string last_used_profile_path() {
    return joined(profile_directory(), "lastused.prf");
}

std::string dos_profile_path() {
    return joined(profile_directory(), "DOSPROF.PRF");
}

} // namespace zlkfmg32
