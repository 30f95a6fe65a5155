// Dropping root for good: groups first, then the group, then the user, and a check that the
// change cannot be undone.
#include "privilege_drop.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tftp {

bool drop_root(const std::string& user) {
    if (::geteuid() != 0 && ::getuid() != 0) return true;
    const passwd* entry = ::getpwnam(user.c_str());
    if (!entry || entry->pw_uid == 0) return false;
    const uid_t uid = entry->pw_uid;
    const gid_t gid = entry->pw_gid;
    if (::setgroups(1, &gid) != 0) return false;
    if (::setresgid(gid, gid, gid) != 0) return false;
    if (::setresuid(uid, uid, uid) != 0) return false;
    // A process that can become root again has dropped nothing.
    return ::setuid(0) != 0 && ::geteuid() == uid;
}

std::string serving_user_refusal(const std::string& user) {
    if (::geteuid() != 0 && ::getuid() != 0) return {};
    const std::string setting = "[TFTP Server] User=" + user;
    const passwd* entry = ::getpwnam(user.c_str());
    if (!entry) return setting + " is no user of this system: every request is refused.";
    if (entry->pw_uid == 0)
        return setting + " is root, and no transfer is served as root: every request is refused.";
    return {};
}

} // namespace tftp
