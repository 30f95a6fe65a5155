// The network provider's entry: start-up and clean-up, the capabilities (index 3 registers
// the print provider with the spooler), and the remembered error and its text.
#include "np_state.h"

#include "kvtut32.h"
#include "win/spool.h"

#include <cstring>

using namespace kvt::lpr;

namespace {

// Brings the network provider up and down and answers the router's queries about it. The first
// process attach stores the instance, sets up the link layer and starts Windows Sockets before the
// remaining settings are read; the last detach runs the same clean-up that WEP offers, with the
// stored instance. The error calls keep no code of their own and go by the link layer's last one.
struct EntryState {
    int attach_count = 0;
    HINSTANCE instance = nullptr;
};

EntryState& entry() {
    // Allocated once and not freed, so the count and the instance still exist when the detach
    // runs, whatever static objects have been destroyed by then.
    static auto& s = *new EntryState;
    return s;
}

BOOL InitNetworkProvider(HINSTANCE instance) {
    entry().instance = instance;
    // The link layer needs its instance and form before the steps below call into it.
    init_link_layer(instance, LinkForm::network_provider);
    set_ctl3d_loaded(LoadCtl3dv2DLL() != 0);
    if (!WinSockStartup()) {
        MessageBoxA(GetActiveWindow(), "DllEntryPoint", "Unable to initialize", MB_SETFOREGROUND);
        if (ctl3d_loaded()) UnloadCtl3dv2DLL();
        return FALSE;
    }
    InitEnviroment();
    set_show_cancel_dialog(GetIniIntKVT(lpr_section(), "ShowCancelDlg", 1) != 0);
    return TRUE;
}

} // namespace

extern "C" {

// Several libraries export a WEP; the detach calls this library's own, never the symbol.
static int end_library() {
    DeleteAllNodes();
    if (ctl3d_loaded()) UnloadCtl3dv2DLL();
    FreeResourcesAndWinsockKVT(entry().instance, entry().instance);
    return 1;
}

KVT_API int WINAPI WEP(int) {
    return end_library();
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    auto& s = entry();
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // Only the first attach initialises, and a FALSE from it makes the library's loading fail.
        return ++s.attach_count == 1 ? InitNetworkProvider(instance) : TRUE;
    case DLL_PROCESS_DETACH:
        // The test for a positive count keeps a detach without a counted attach from running the
        // clean-up.
        if (s.attach_count > 0 && --s.attach_count == 0) end_library();
        return TRUE;
    }
    return TRUE;
}

KVT_API DWORD WINAPI NPGetCaps(DWORD index) {
    switch (index) {
    case 1:
        return 0x00050001;
    case 2:
        return 0x00010020;
    // The registration is requested again on each such query, and the value returned is the same
    // whether or not it succeeds.
    case 3: {
        PROVIDOR_INFO_1A info{};
        info.pName = const_cast<LPSTR>("Vantrel LAN Farlane PrintProvidor");
        info.pEnvironment = nullptr;
        info.pDLLName = const_cast<LPSTR>("KVTNPP.DLL");
        AddPrintProvidorA(nullptr, 1, reinterpret_cast<LPBYTE>(&info)); // failure ignored
        return 0x00060000;
    }
    case 4:
        return 1;
    case 6:
        return 23;
    case 8:
        return 2048;
    }
    return 0;
}

KVT_API DWORD WINAPI WNetGetError(LPDWORD code) {
    // Without a remembered error the caller's variable is left as it was, and the return value is
    // 0 in both cases. Only the low 16 bits are handed out.
    if (code && last_lpr_error() != 0) *code = DWORD(last_lpr_error() & 0xFFFF);
    return 0;
}

KVT_API DWORD WINAPI WNetGetErrorText(DWORD code, LPSTR buffer, LPDWORD size) {
    // The remembered error only decides whether there is a text at all; which text is chosen by
    // the code passed in.
    if (last_lpr_error() == 0 || !buffer || !size || *size == 0) return 0;
    char text[256];
    if (!GetString(text, UINT(code))) return 0;
    // The limit counts the null, so a buffer of 10 takes at most 9 characters.
    lstrcpynA(buffer, text, int(*size));
    return 0;
}

KVT_API INT_PTR CALLBACK CancelDialogBox(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return kvt::lpr::CancelDialogBox(dialog, message, wparam, lparam);
}

KVT_API DWORD WINAPI RaddrCallBack() {
    return 0;
}

} // extern "C"
