// IsUserAdministrator: whether the process token holds the built-in Administrators group
// (S-1-5-32-544). On Linux the platform grants that group to root and to members of the
// administrators' group it maps to it ("sudo" unless platform.ini [Security] says otherwise).
#include "survey_state.h"

#include <cstring>

namespace sysprobe {
namespace {

constexpr const char* end_line = "\n*** PC-Ombrix Administrator Detection Ended ***\n";

// The whole SID is compared: a group of another authority or domain whose identifier merely
// contains the number 544 grants nothing.
bool is_administrators_group(PSID sid) {
    if (!IsValidSid(sid)) return false;
    static constexpr BYTE nt_authority[6] = {0, 0, 0, 0, 0, 5};
    if (std::memcmp(GetSidIdentifierAuthority(sid)->Value, nt_authority, 6) != 0) return false;
    return *GetSidSubAuthorityCount(sid) == 2 &&
           *GetSidSubAuthority(sid, 0) == SECURITY_BUILTIN_DOMAIN_RID &&
           *GetSidSubAuthority(sid, 1) == DOMAIN_ALIAS_RID_ADMINS;
}

int check() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        log_note("OpenProcessToken() failed.");
        return 0;
    }
    alignas(8) BYTE groups_buffer[1024];
    DWORD length = 0;
    BOOL read =
        GetTokenInformation(token, TokenGroups, groups_buffer, sizeof groups_buffer, &length);
    CloseHandle(token);
    if (!read) {
        log_note("GetTokenInformation() failed.");
        return 0;
    }
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(groups_buffer);
    const SID_AND_ATTRIBUTES* entries = groups->Groups;
    bool administrator = false;
    for (DWORD i = 0; i < groups->GroupCount && !administrator; ++i)
        administrator = is_administrators_group(entries[i].Sid);
    char user[255] = "";
    DWORD size = sizeof user;
    if (!GetUserNameA(user, &size)) std::strcpy(user, "(Unknown)");
    if (administrator)
        log_note("User '%s' is an Administrator.", user);
    else
        log_note("User '%s' is not an Administrator.", user);
    return administrator ? 1 : 0;
}

} // namespace
} // namespace sysprobe

extern "C" SYSPROBE_API int WINAPI IsUserAdministrator(void) {
    sysprobe::log_print("\n*** PC-Ombrix Administrator Detection Started ***\n\n");
    int result = sysprobe::check();
    sysprobe::log_print("%s", sysprobe::end_line);
    return result;
}
