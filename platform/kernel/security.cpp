// The process token and security identifiers. Linux has no tokens: the token is a snapshot of
// the process's credentials, with users and groups written as SIDs the way Unix ids are
// commonly written (S-1-22-1-uid for a user, S-1-22-2-gid for a group), plus Everyone and
// BUILTIN\Users for every process and BUILTIN\Administrators (S-1-5-32-544) for a process
// running as root or as a member of the administrators' group: the Unix group that
// platform.ini [Security] Administrators names, "sudo" by default.
#include "kernel_object.h"
#include "own_process.h"
#include "process_object.h"
#include "root.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <grp.h>
#include <unistd.h>
#include <vector>

namespace {

// The authority is a six-byte number with its most significant byte first, so the value sits in
// the last byte, as in the 5 of S-1-5-32-544.
constexpr std::array<BYTE, 6> world_authority = {0, 0, 0, 0, 0, 1};
constexpr std::array<BYTE, 6> nt_authority = {0, 0, 0, 0, 0, 5};
constexpr std::array<BYTE, 6> unix_authority = {0, 0, 0, 0, 0, 22};
constexpr size_t sid_header = 8; // revision, count, six authority bytes

// A SID in its binary form: revision 1, the count, the authority, 32-bit sub-authorities.
struct SidValue {
    std::array<BYTE, 6> authority;
    std::vector<DWORD> sub_authorities;

    // With two sub-authorities this is 8 + 4 * 2 = 16 bytes. fill() reserves space by this figure,
    // so it must match what write() puts out.
    size_t size() const { return sid_header + 4 * sub_authorities.size(); }
    // The caller provides size() bytes at out. The sub-authorities are copied in the machine's own
    // byte order, unlike the authority before them.
    void write(BYTE* out) const {
        out[0] = 1;
        out[1] = BYTE(sub_authorities.size());
        std::memcpy(out + 2, authority.data(), 6);
        for (size_t i = 0; i < sub_authorities.size(); ++i)
            std::memcpy(out + sid_header + 4 * i, &sub_authorities[i], 4);
    }
};

// The credentials as they were when the token was opened. Its kind is the general Other, so
// GetTokenInformation recognises a token by a dynamic cast and not by kind().
struct TokenObject : kvt::KernelObject {
    kvt::ObjectKind kind() const override { return kvt::ObjectKind::Other; }
    SidValue user;
    std::vector<SidValue> groups;
};

// The supplementary groups plus the effective group, which getgroups need not report itself.
std::vector<gid_t> process_groups() {
    std::vector<gid_t> groups;
    int count = ::getgroups(0, nullptr);
    if (count > 0) {
        groups.resize(size_t(count));
        count = ::getgroups(count, groups.data());
        // The second call may return fewer groups than the first counted, or fail with -1. Cutting
        // the vector to the real result keeps unfilled zero entries, which would read as gid 0,
        // out of the token.
        groups.resize(count > 0 ? size_t(count) : 0);
    }
    gid_t primary = ::getegid();
    if (std::find(groups.begin(), groups.end(), primary) == groups.end())
        groups.insert(groups.begin(), primary);
    return groups;
}

bool is_administrator(const std::vector<gid_t>& groups) {
    // Root counts as administrator whatever the setting names, and without a look-up in the group
    // database.
    if (::geteuid() == 0) return true;
    std::string name = kvt::platform_setting("Security", "Administrators", "sudo");
    if (name.empty()) return false;
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    // getgrnam_r returns 0 with a null result when no group has the name, so both conditions are
    // needed before found is read.
    if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    return std::find(groups.begin(), groups.end(), found->gr_gid) != groups.end();
}

// For uid 1000 the user becomes S-1-22-1-1000. The groups are Everyone, then Users, then
// Administrators if it applies, then one SID for each Unix group, and GetTokenInformation reports
// them in this order.
std::shared_ptr<TokenObject> token_of_this_process() {
    auto token = std::make_shared<TokenObject>();
    token->user = {unix_authority, {1, DWORD(::geteuid())}};
    std::vector<gid_t> groups = process_groups();
    token->groups.push_back({world_authority, {0}});
    token->groups.push_back({nt_authority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}});
    if (is_administrator(groups))
        token->groups.push_back(
            {nt_authority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}});
    for (gid_t gid : groups) token->groups.push_back({unix_authority, {2, DWORD(gid)}});
    return token;
}

// The value of GetCurrentProcess() is compared first and needs no look-up. Another handle matches
// if its process object carries this process's pid, and the check of its kind is what makes the
// static cast valid.
bool is_this_process(HANDLE process) {
    if (process == GetCurrentProcess()) return true;
    auto object = kvt::object_from_handle(process);
    if (!object || object->kind() != kvt::ObjectKind::Process) return false;
    return std::static_pointer_cast<kvt::ProcessObject>(object)->pid == kvt::own_pid();
}

// Lays records and SIDs into the caller's buffer, the SIDs after the records.
BOOL fill(LPVOID out, DWORD length, PDWORD returned, size_t record_size,
          const std::vector<const SidValue*>& sids, DWORD attributes,
          SID_AND_ATTRIBUTES* (*entry)(BYTE* base, size_t index)) {
    size_t needed = record_size;
    for (const SidValue* sid : sids) needed += sid->size();
    // The size is reported before the buffer is checked, so a caller can pass a null buffer, read
    // the size needed and call again. A buffer that is too short is left untouched.
    if (returned) *returned = DWORD(needed);
    if (!out || length < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* base = static_cast<BYTE*>(out);
    size_t at = record_size;
    for (size_t i = 0; i < sids.size(); ++i) {
        sids[i]->write(base + at);
        SID_AND_ATTRIBUTES* e = entry(base, i);
        // The record points into the caller's own buffer, so its SIDs last as long as that buffer,
        // and a copy of the bytes elsewhere would still point back here.
        e->Sid = base + at;
        e->Attributes = attributes;
        at += sids[i]->size();
    }
    return TRUE;
}

const BYTE* sid_bytes(PSID sid) {
    return static_cast<const BYTE*>(sid);
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess,
                                     PHANDLE TokenHandle) {
    (void)DesiredAccess;
    if (!TokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!is_this_process(ProcessHandle)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Each open takes a new snapshot, so a later change of credentials does not show through
    // handles opened earlier.
    HANDLE handle = kvt::insert_handle(token_of_this_process());
    if (!handle) return FALSE;
    *TokenHandle = handle;
    return TRUE;
}

KVT_API BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS kind,
                                        LPVOID out, DWORD length, PDWORD returned) {
    auto object = kvt::object_from_handle(TokenHandle);
    // The cast gives null for an unknown handle and for an object that is no token, so both end in
    // ERROR_INVALID_HANDLE.
    auto token = std::dynamic_pointer_cast<TokenObject>(object);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (kind == TokenUser)
        return fill(out, length, returned, sizeof(TOKEN_USER), {&token->user}, 0,
                    [](BYTE* base, size_t) { return &reinterpret_cast<TOKEN_USER*>(base)->User; });
    if (kind == TokenGroups) {
        std::vector<const SidValue*> sids;
        for (const SidValue& g : token->groups) sids.push_back(&g);
        // Counted from the offset of Groups because sizeof(TOKEN_GROUPS) already includes one
        // element. With 64-bit pointers, four groups take 8 + 4 * 16 = 72 bytes before the first
        // SID.
        size_t records = offsetof(TOKEN_GROUPS, Groups) + sids.size() * sizeof(SID_AND_ATTRIBUTES);
        BOOL ok =
            fill(out, length, returned, records, sids,
                 SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED,
                 [](BYTE* base, size_t i) {
                     // Groups is declared with one element; the rest follow it.
                     auto* groups = reinterpret_cast<TOKEN_GROUPS*>(base);
                     return reinterpret_cast<SID_AND_ATTRIBUTES*>(
                         reinterpret_cast<BYTE*>(groups->Groups) + i * sizeof(SID_AND_ATTRIBUTES));
                 });
        // fill() writes only the entries and the SIDs. The count is stored after it succeeds, when
        // the buffer is known to be large enough.
        if (ok) static_cast<TOKEN_GROUPS*>(out)->GroupCount = DWORD(sids.size());
        return ok;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

KVT_API BOOL WINAPI IsValidSid(PSID pSid) {
    // Reads only the revision and the count, at most 15 sub-authorities, and not whether the
    // memory behind them is that long.
    return pSid && sid_bytes(pSid)[0] == 1 && sid_bytes(pSid)[1] <= 15;
}

KVT_API DWORD WINAPI GetLengthSid(PSID pSid) {
    // A count of 2 gives 16 bytes and the largest, 15, gives 68. An invalid or null SID gives 0.
    return IsValidSid(pSid) ? DWORD(sid_header + 4 * sid_bytes(pSid)[1]) : 0;
}

// Like the two functions after it, this returns a pointer into the caller's SID, not a copy. The
// SID must be a valid one, as nothing is checked here.
KVT_API PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid) {
    return reinterpret_cast<PSID_IDENTIFIER_AUTHORITY>(static_cast<BYTE*>(pSid) + 2);
}

KVT_API UCHAR* WINAPI GetSidSubAuthorityCount(PSID pSid) {
    return static_cast<BYTE*>(pSid) + 1;
}

// Sub-authority 1 starts at byte 8 + 4 * 1 = 12. The index must be below the count that
// GetSidSubAuthorityCount points to.
KVT_API PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
    // The sub-authorities are 4-byte aligned in every SID this layer writes.
    return reinterpret_cast<PDWORD>(static_cast<BYTE*>(pSid) + sid_header + 4 * nSubAuthority);
}

} // extern "C"
