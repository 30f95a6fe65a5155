// The requests to a queue's print worker: each is one synchronous message whose answer is the
// result; a worker that is gone answers 0. Names cross as global atoms.
#include "lpdcom32.h"

#include "kvtut32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <cstring>

namespace {

// Sends a request that carries a user name in an atom; the worker deletes the atom, except
// when it never saw the message.
LRESULT send_with_name(HWND worker, UINT message, WPARAM wParam, LPCSTR user) {
    ATOM atom = GlobalAddAtomA(user ? user : "");
    if (!atom) return 0;
    LRESULT answer = SendMessageA(worker, message, wParam, LPARAM(atom));
    if (!IsWindow(worker)) GlobalDeleteAtom(atom);
    return answer;
}

} // namespace

extern "C" HWND WINAPI DoesQueueExists(LPCSTR lpQueue, LPSTR lpSpoolDirectory) {
    if (!lpQueue || !lpSpoolDirectory) return nullptr;
    GetProfileStringKVT(lpQueue, "SpoolDirectory", "", lpSpoolDirectory, 256, 0, 0);
    if (!*lpSpoolDirectory) return nullptr;
    return FindWindowA(LPD_WORKER_CLASS, lpQueue);
}

extern "C" int WINAPI AbortByClient(HWND, int) {
    return 0;
}

extern "C" int WINAPI GetQueueString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault,
                                     LPSTR lpBuffer, int nSize) {
    return GetProfileStringKVT(lpSection, lpKey, lpDefault, lpBuffer, nSize, 0, 0);
}

extern "C" LRESULT WINAPI IsSizeAllowed(HWND hWorker, int nSizeKB) {
    return SendMessageA(hWorker, LPD_SIZE_ALLOWED, 0, LPARAM(nSizeKB));
}

extern "C" LRESULT WINAPI RemovePrintJobByNumber(HWND hWorker, LPCSTR lpUser, int nJob) {
    return send_with_name(hWorker, LPD_REMOVE_JOB_BY_NUMBER, WPARAM(nJob), lpUser);
}

extern "C" LRESULT WINAPI JobReadyToPrint(HWND hWorker, HANDLE hBlock, ATOM aName) {
    return SendMessageA(hWorker, LPD_JOB_READY, WPARAM(aName & 0xFFFF), LPARAM(hBlock));
}

extern "C" LRESULT WINAPI RemovePrintJobByName(HWND hWorker, LPCSTR lpUser) {
    return send_with_name(hWorker, LPD_REMOVE_JOBS_BY_NAME, 0, lpUser);
}

// The first request's job number is set by nothing; 0 is sent.
extern "C" LRESULT WINAPI RemoveJobByInfo(HWND hWorker, LPCSTR lpUser, int) {
    send_with_name(hWorker, LPD_REMOVE_JOB_BY_NUMBER, 0, lpUser);
    return send_with_name(hWorker, LPD_REMOVE_JOBS_BY_NAME, 0, lpUser);
}

extern "C" LRESULT WINAPI GetQueueStatusInfo(HWND hWorker) {
    return SendMessageA(hWorker, LPD_QUEUE_STATUS, 0, 0);
}

extern "C" LRESULT WINAPI EndQueueStatusInfo(HWND hWorker) {
    return SendMessageA(hWorker, LPD_END_QUEUE_STATUS, 0, 0);
}

extern "C" LRESULT WINAPI GetJobNumberFromQueue(HWND hWorker) {
    return SendMessageA(hWorker, LPD_NEXT_JOB_NUMBER, 2, 0);
}

extern "C" int WINAPI LstrbytelenKVT(LPCSTR lpText) {
    return lpText ? int(std::strlen(lpText)) : 0;
}
