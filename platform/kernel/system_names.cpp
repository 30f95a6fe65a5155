// The computer and user names: the host name (up to its first dot, upper case, at most
// MAX_COMPUTERNAME_LENGTH characters) and the login name. platform.ini [Names]
// ComputerName= and UserName= replace them where a fixed name is wanted.
#include "root.h"

#include "win/kernel/errors.h"
#include "win/kernel/system.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Works out the computer and user names afresh on each call, taking the configured setting first,
// then the system, then a fixed fallback. The two exported functions copy the result into the
// caller's buffer, or report the size needed when it is missing or too small.
std::string computer_name() {
    std::string name = kvt::platform_setting("Names", "ComputerName");
    if (name.empty()) {
        char host[HOST_NAME_MAX + 1] = {};
        // One byte less than the zeroed buffer is offered, so the name stays terminated even if it
        // is cut.
        if (::gethostname(host, sizeof host - 1) == 0) name = host;
        // Without a dot, find returns npos and substr keeps the whole name.
        name = name.substr(0, name.find('.'));
    }
    if (name.empty()) name = "LOCALHOST";
    // A configured name is upper-cased and cut to length as well. The unsigned char parameter
    // matters because toupper is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
    return name;
}

std::string user_name() {
    std::string name = kvt::platform_setting("Names", "UserName");
    if (!name.empty()) return name;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a return of 0 with found null, so both are checked. The
    // strings point into buffer and are copied out by the return.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return "user";
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = computer_name();
    // "BUILD7" needs 7 bytes with its terminator: a smaller buffer gets 7 back in size, while
    // success reports 6.
    if (!buffer || *size < name.size() + 1) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return TRUE;
}

KVT_API BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = user_name();
    // Unlike GetComputerNameA, success here counts the terminator, so "user" reports 5 either way.
    if (!buffer || *size < name.size() + 1) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size() + 1);
    return TRUE;
}
}
