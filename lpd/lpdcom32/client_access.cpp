// Whether a host or a user may use a queue: open to all unless the queue restricts it, then the
// name needs LPD access in the access list and the right to use the queue's spool directory.
#include "lpdcom32.h"

#include "kvtacc32.h"
#include "kvtut32.h"

extern "C" int WINAPI IsClientNameOK(LPCSTR lpQueue, LPCSTR lpName, LPCSTR lpDirectory, int bHost,
                                     int) {
    if (!lpQueue || !lpName || !lpDirectory) return 0;
    int restricted =
        GetProfileIntKVT(lpQueue, bHost ? "HostRestriction" : "UserRestriction", 0, 0, 0) & 0xFFFF;
    if (!restricted) return 1;
    if (!IsNameAllowedAccess(lpName, ACCESS_LPD_QUEUES)) return 0;
    return GetNameRightsForDir(lpName, lpDirectory) & RIGHT_USE_QUEUE;
}
