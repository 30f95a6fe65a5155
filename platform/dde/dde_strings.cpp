// DDE string handles. A string handle is a global atom of the desktop, so the same name gives
// the same handle in every process and names compare without regard to case.
#include "dde_instance.h"

#include "win/kernel/atoms.h"

#include <cstring>

using namespace kvt::dde;

namespace {

bool known_code_page(int code_page) {
    return code_page == 0 || code_page == CP_WINANSI;
}

} // namespace

extern "C" {

KVT_API HSZ WINAPI DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage) {
    auto instance = find_instance(idInst);
    if (!instance) return nullptr;
    // An empty name is no name: Win32 gives the null handle for it.
    if (!psz || !known_code_page(iCodePage)) return fail(*instance, DMLERR_INVALIDPARAMETER, HSZ{});
    size_t length = std::strlen(psz);
    if (length == 0) return nullptr;
    if (length > 255) return fail(*instance, DMLERR_INVALIDPARAMETER, HSZ{});
    // "#123" would make an integer atom, which is not a string handle; such names are
    // refused rather than silently turned into numbers.
    if (psz[0] == '#') return fail(*instance, DMLERR_INVALIDPARAMETER, HSZ{});
    ATOM atom = GlobalAddAtomA(psz);
    if (atom == 0) return fail(*instance, DMLERR_SYS_ERROR, HSZ{});
    return hsz_of(atom);
}

KVT_API BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    auto instance = find_instance(idInst);
    if (!instance) return FALSE;
    uint32_t atom = atom_of(hsz);
    if (atom < 0xC000 || atom > 0xFFFF) return fail(*instance, DMLERR_INVALIDPARAMETER, FALSE);
    char name[256];
    if (GlobalGetAtomNameA(ATOM(atom), name, sizeof name) == 0)
        return fail(*instance, DMLERR_INVALIDPARAMETER, FALSE);
    GlobalDeleteAtom(ATOM(atom));
    return TRUE;
}

KVT_API DWORD WINAPI DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax,
                                     int iCodePage) {
    auto instance = find_instance(idInst);
    if (!instance) return 0;
    if (!known_code_page(iCodePage)) return fail(*instance, DMLERR_INVALIDPARAMETER, DWORD(0));
    uint32_t atom = atom_of(hsz);
    char name[256];
    UINT length =
        atom >= 0xC000 && atom <= 0xFFFF ? GlobalGetAtomNameA(ATOM(atom), name, sizeof name) : 0;
    if (length == 0) {
        if (psz && cchMax > 0) psz[0] = '\0';
        return 0;
    }
    if (!psz) return length;
    if (cchMax == 0) return 0;
    DWORD copied = std::min<DWORD>(length, cchMax - 1);
    std::memcpy(psz, name, copied);
    psz[copied] = '\0';
    return copied;
}

} // extern "C"
