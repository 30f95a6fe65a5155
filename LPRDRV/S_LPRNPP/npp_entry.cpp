// The print provider's entry: loading and unloading, the provider table the spooler calls,
// the no-TCP/IP dialog and the stubs of every operation it does not support.
#include "lpr_ids.h"
#include "npp_state.h"

#include "kvtut32.h"
#include "win/spool.h"

#include <cstring>

// Connects the print provider to Windows: it sets the library up when a process loads it and gives
// the spooler a table of functions. DllEntryPoint counts attaches, so InitDLL runs on the first
// and DeInitDLL when the count is back at zero. InitDLL starts the socket layer, may ask through
// NoNetDlg whether to load without TCP/IP, and reads the settings. InitializePrintProvidor copies
// out the table, in which supported operations point to the PP functions and the others to stubs
// that fail with ERROR_CALL_NOT_IMPLEMENTED.
#define IDD_NO_NETWORK 106
#define IDC_LOAD_ANYHOW 1002
#define IDC_NO_WARNING 1003

BOOL WINAPI PPOpenPrinter(LPSTR, LPHANDLE, LPPRINTER_DEFAULTSA);
BOOL WINAPI PPClosePrinter(HANDLE);
DWORD WINAPI PPStartDocPrinter(HANDLE, DWORD, LPBYTE);
BOOL WINAPI PPWritePrinter(HANDLE, LPVOID, DWORD, LPDWORD);
BOOL WINAPI PPEndDocPrinter(HANDLE);
BOOL WINAPI PPStartPagePrinter(HANDLE);
BOOL WINAPI PPEndPagePrinter(HANDLE);
BOOL WINAPI PPAbortPrinter(HANDLE);
BOOL WINAPI PPReadPrinter(HANDLE, LPVOID, DWORD, LPDWORD);
BOOL WINAPI PPEnumJobs(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
BOOL WINAPI PPGetPrinter(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD);
BOOL WINAPI PPGetJob(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD);
BOOL WINAPI PPSetJob(HANDLE, DWORD, DWORD, LPBYTE, DWORD);

using namespace kvt::lpr;

namespace {

struct EntryState {
    int attach_count = 0;
    HINSTANCE instance = nullptr;
    bool load_anyhow = true;
    bool no_warning = false;
};

// The state is allocated once and never destroyed, so it is still there when the detach call runs
// DeInitDLL.
EntryState& entry() {
    static auto& s = *new EntryState;
    return s;
}

BOOL _stub_routine() {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

// A stub that first says which operation was called.
template <const char* Name> BOOL WINAPI called_stub() {
    // The box comes before _stub_routine so that the error code is set last and the caller finds
    // it in GetLastError.
    MessageBoxA(GetActiveWindow(), Name, "Called", MB_ICONINFORMATION);
    return _stub_routine();
}
BOOL WINAPI quiet_stub() {
    return _stub_routine();
}

// Always fails. A bad handle keeps the ERROR_INVALID_HANDLE that ValidatePrinterHandle has set,
// and a good one reports that the call is not implemented.
BOOL jobs_entry(HANDLE printer, const char* text) {
    MessageBoxA(GetActiveWindow(), text, "KVTNpp", MB_ICONINFORMATION);
    if (ValidatePrinterHandle(printer)) SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
BOOL WINAPI PPAddJob(HANDLE printer, DWORD, LPBYTE, DWORD, LPDWORD) {
    return jobs_entry(printer, "PPAddJob\n");
}
BOOL WINAPI PPScheduleJob(HANDLE printer, DWORD) {
    return jobs_entry(printer, "PPScheduleJob\n");
}

// These are named arrays because a string literal cannot be a template argument; each one makes
// its own instance of called_stub.
constexpr char add_printer[] = "AddPrinter", delete_printer[] = "DeletePrinter",
               set_printer[] = "SetPrinter", enum_drivers[] = "EnumPrinterDrivers",
               get_driver[] = "GetPrinterDriver", driver_dir[] = "GetPrinterDriverDirectory",
               enum_processors[] = "EnumPrintProcessors",
               processor_dir[] = "GetPrintProcessorDirectory", get_data[] = "GetPrinterData",
               set_data[] = "SetPrinterData", add_form[] = "AddForm", delete_form[] = "DeleteForm",
               get_form[] = "GetForm", set_form[] = "SetForm", enum_forms[] = "EnumForms";

// Slots have their own function types, so the stub's address goes through void* and takes the type
// of whichever slot is passed.
template <typename Slot> void put(Slot& slot, BOOL(WINAPI* stub)()) {
    slot = reinterpret_cast<Slot>(reinterpret_cast<void*>(stub));
}

// Builds the table afresh on each call. It starts zeroed, so a slot that is not assigned below
// stays null; a new operation needs a line here before the spooler can reach it.
PRINTPROVIDOR provider_table() {
    PRINTPROVIDOR t{};
    t.fpOpenPrinter = PPOpenPrinter;
    t.fpSetJob = PPSetJob;
    t.fpGetJob = PPGetJob;
    t.fpEnumJobs = PPEnumJobs;
    put(t.fpAddPrinter, called_stub<add_printer>);
    put(t.fpDeletePrinter, called_stub<delete_printer>);
    put(t.fpSetPrinter, called_stub<set_printer>);
    t.fpGetPrinter = PPGetPrinter;
    put(t.fpEnumPrinters, quiet_stub);
    put(t.fpAddPrinterDriver, quiet_stub);
    put(t.fpEnumPrinterDrivers, called_stub<enum_drivers>);
    put(t.fpGetPrinterDriver, called_stub<get_driver>);
    put(t.fpGetPrinterDriverDirectory, called_stub<driver_dir>);
    put(t.fpDeletePrinterDriver, quiet_stub);
    put(t.fpAddPrintProcessor, quiet_stub);
    put(t.fpEnumPrintProcessors, called_stub<enum_processors>);
    put(t.fpGetPrintProcessorDirectory, called_stub<processor_dir>);
    put(t.fpDeletePrintProcessor, quiet_stub);
    put(t.fpEnumPrintProcessorDatatypes, quiet_stub);
    t.fpStartDocPrinter = PPStartDocPrinter;
    t.fpStartPagePrinter = PPStartPagePrinter;
    t.fpWritePrinter = PPWritePrinter;
    t.fpEndPagePrinter = PPEndPagePrinter;
    t.fpAbortPrinter = PPAbortPrinter;
    t.fpReadPrinter = PPReadPrinter;
    t.fpEndDocPrinter = PPEndDocPrinter;
    t.fpAddJob = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(PPAddJob));
    t.fpScheduleJob = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(PPScheduleJob));
    put(t.fpGetPrinterData, called_stub<get_data>);
    put(t.fpSetPrinterData, called_stub<set_data>);
    put(t.fpWaitForPrinterChange, quiet_stub);
    t.fpClosePrinter = PPClosePrinter;
    put(t.fpAddForm, called_stub<add_form>);
    put(t.fpDeleteForm, called_stub<delete_form>);
    put(t.fpGetForm, called_stub<get_form>);
    put(t.fpSetForm, called_stub<set_form>);
    put(t.fpEnumForms, called_stub<enum_forms>);
    for (FARPROC* slot :
         {&t.fpEnumMonitors, &t.fpEnumPorts, &t.fpAddPort, &t.fpConfigurePort, &t.fpDeletePort,
          &t.fpCreatePrinterIC, &t.fpPlayGdiScriptOnPrinterIC, &t.fpDeletePrinterIC,
          &t.fpAddPrinterConnection, &t.fpDeletePrinterConnection, &t.fpPrinterMessageBox,
          &t.fpAddMonitor, &t.fpDeleteMonitor})
        put(*slot, quiet_stub);
    return t;
}

// Keeps the two choices in EntryState while the dialog is up. They reach InitDLL through the
// stored settings, not through the dialog's result.
INT_PTR CALLBACK NoNetDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    auto& s = entry();
    switch (message) {
    case WM_INITDIALOG:
        s.load_anyhow = GetIniIntKVT(lpr_section(), "LoadNetNoTCPIP", 1) != 0;
        // InitDLL opens the dialog only while the warning is switched on, so this box starts
        // unchecked.
        s.no_warning = false;
        CheckDlgButton(dialog, IDC_LOAD_ANYHOW, s.load_anyhow ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_NO_WARNING, BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_LOAD_ANYHOW:
            // The flag follows the clicks by flipping, so it has to start equal to the box, which
            // WM_INITDIALOG sees to.
            s.load_anyhow = !s.load_anyhow;
            return TRUE;
        case IDC_NO_WARNING:
            s.no_warning = !s.no_warning;
            return TRUE;
        case IDOK:
            WriteProfileIntKVT(lpr_section(), "LoadNetNoTCPIP", s.load_anyhow ? 1 : 0);
            // The setting is the reverse of the box: a checked "no warning" is stored as 0, which
            // InitDLL reads as not to ask again.
            WriteProfileIntKVT(lpr_section(), "NoNetWarning", s.no_warning ? 0 : 1);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            // Cancel stores nothing, so the earlier LoadNetNoTCPIP value, or its default of 1,
            // decides whether the library loads.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return TRUE; // Help and About do nothing
    }
    return FALSE;
}

// Returning FALSE makes the first attach fail, and Windows then refuses to load the library.
BOOL InitDLL(HINSTANCE instance) {
    entry().instance = instance;
    init_link_layer(instance, LinkForm::print_provider);
    if (!WinSockStartup()) {
        MessageBoxA(nullptr, "DllEntryPoint", "Unable to initialize", MB_OK);
        return FALSE;
    }
    if (IsSockLibAvailable()) {
        EndSocketUse();
        InitEnviroment();
    } else {
        if (GetIniIntKVT(lpr_section(), "NoNetWarning", 1) != 0)
            DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_NO_NETWORK), GetFocus(), NoNetDlg, 0);
        // Read after the dialog has closed, so an answer just given with OK already counts for
        // this load.
        if (GetIniIntKVT(lpr_section(), "LoadNetNoTCPIP", 1) == 0) return FALSE;
    }
    provider_settings().max_prt_jobs = GetIniIntKVT(lpr_section(), "MaxPrtJobs", 20);
    set_show_cancel_dialog(GetIniIntKVT(lpr_section(), "ShowCancelDlg", 1) != 0);
    EndSocketUse();
    return TRUE;
}

void DeInitDLL() {
    FreeResourcesAndWinsockKVT(entry().instance, entry().instance);
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
    auto& s = entry();
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // Later attaches only raise the count and succeed without a second setup.
        return ++s.attach_count == 1 ? InitDLL(instance) : TRUE;
    case DLL_PROCESS_DETACH:
        // The test for a positive count keeps a detach without a matching attach from taking the
        // count below zero.
        if (s.attach_count > 0 && --s.attach_count == 0) DeInitDLL();
        return TRUE;
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH:
        return TRUE;
    }
    return FALSE;
}

// Both entry names lead to the same code and so share one attach count.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return DllEntryPoint(instance, reason, reserved);
}

// The table is the spooler's own layout; a caller with a smaller one gets its first part.
KVT_API BOOL WINAPI InitializePrintProvidor(LPPRINTPROVIDOR table, DWORD size, LPSTR) {
    PRINTPROVIDOR own = provider_table();
    // Copies the smaller of the two sizes, so nothing is written past the caller's size and
    // nothing is read past our own table.
    memcpy(table, &own, size < sizeof(own) ? size : sizeof(own));
    return TRUE;
}

} // extern "C"
