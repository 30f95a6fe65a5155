// Security: the process token, its user and groups as security identifiers, and the calls
// that read a SID's parts. On Linux the token is made from the process's credentials (see
// platform/kernel/security.cpp for how users and groups become SIDs).
#pragma once

#include "win/types.h"

extern "C" {

typedef void* PSID;

typedef struct _SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

typedef struct _SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
} SID_AND_ATTRIBUTES, *PSID_AND_ATTRIBUTES;

typedef struct _TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
} TOKEN_GROUPS, *PTOKEN_GROUPS;

typedef struct _TOKEN_USER {
    SID_AND_ATTRIBUTES User;
} TOKEN_USER, *PTOKEN_USER;

typedef enum _TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenGroups = 2,
} TOKEN_INFORMATION_CLASS;

#define TOKEN_QUERY 0x0008
#define TOKEN_READ 0x00020008

#define SE_GROUP_MANDATORY 0x00000001
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002
#define SE_GROUP_ENABLED 0x00000004

#define SECURITY_NT_AUTHORITY                                                                      \
    { 0, 0, 0, 0, 0, 5 }
#define SECURITY_BUILTIN_DOMAIN_RID 32
#define DOMAIN_ALIAS_RID_ADMINS 544
#define DOMAIN_ALIAS_RID_USERS 545

// Only the calling process's own token can be opened (GetCurrentProcess or a handle to it).
KVT_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess,
                                     PHANDLE TokenHandle);
// TokenUser and TokenGroups; the SIDs follow the records in the caller's buffer. A buffer
// too small fails with ERROR_INSUFFICIENT_BUFFER and *ReturnLength says what is needed.
KVT_API BOOL WINAPI GetTokenInformation(HANDLE TokenHandle,
                                        TOKEN_INFORMATION_CLASS TokenInformationClass,
                                        LPVOID TokenInformation, DWORD TokenInformationLength,
                                        PDWORD ReturnLength);

KVT_API BOOL WINAPI IsValidSid(PSID pSid);
KVT_API DWORD WINAPI GetLengthSid(PSID pSid);
KVT_API PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid);
KVT_API UCHAR* WINAPI GetSidSubAuthorityCount(PSID pSid);
KVT_API PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority);
}
