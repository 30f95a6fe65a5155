// Printer handles and the names behind them: a port LPTn is ours when the network router
// reports for it the same remote queue that the KVTNetwork section keeps.
#include "npp_state.h"

#include "kvtut32.h"
#include "win/mpr.h"
#include "win/spool.h"

#include <memory>
#include <strings.h>

namespace kvt::lpr {

// Serves the spooler's calls on a printer handle, from opening a port to ending or dropping a
// document. PPOpenPrinter accepts a port only when the router and the stored setting resolve to
// the same queue. PPStartDocPrinter then opens a job and keeps its spool file in the handle,
// PPWritePrinter adds bytes to it, and PPEndDocPrinter closes and sends it. PPAbortPrinter and
// PPClosePrinter discard a document that is still open. The spool file handle is the key that
// links a printer handle to its job in the list.
std::optional<RemoteName> ResolveDeviceName(std::string_view name) {
    if (name.size() >= 260) return std::nullopt;
    if (is_unc_name(name)) return split_unc_name(name);
    // The router is asked for the bare device name in capitals, so "lpt1:" is looked up as "LPT1".
    std::string local(name.substr(0, name.find(':')));
    for (char& c : local) c = char(toupper(static_cast<unsigned char>(c)));
    char remote[260] = {};
    DWORD size = sizeof(remote);
    if (WNetGetConnectionA(local.c_str(), remote, &size) != WN_SUCCESS) return std::nullopt;
    return split_unc_name(remote);
}

std::optional<std::string> GetConnectionKVT(std::string_view port) {
    // The marker for an unconnected port is also the default, so a missing key and a stored marker
    // both come back as nullopt.
    char value[256] = {};
    GetIniStringKVT(lpr_section(), port_key(port).c_str(), not_attached.data(), value,
                    sizeof(value));
    if (not_attached == value) return std::nullopt;
    return std::string(value);
}

// Null is caught before the tag is read. On failure the last error is set here, so callers can
// simply return.
LprPrinterHandle* ValidatePrinterHandle(HANDLE handle) {
    auto* printer = static_cast<LprPrinterHandle*>(handle);
    if (!printer || printer->tag != printer_handle_tag) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return printer;
}

} // namespace kvt::lpr

using namespace kvt::lpr;

namespace {

std::string remote_text(const RemoteName& remote) {
    return "\\\\" + remote.host + "\\" + remote.queue;
}

// Does nothing when no document is open, so it can be called more than once.
void ClosePrintFile(LprPrinterHandle& handle) {
    if (handle.spool_file == INVALID_HANDLE_VALUE) return;
    // A document that was never ended is never sent: its job and spool file go.
    if (LprJob* job = FindJobInList(handle.spool_file))
        RemoveJobFromList(job);
    else
        CloseHandle(handle.spool_file);
    // RemoveJobFromList has already closed the handle along with the job, so the stale value must
    // not stay here to be used again.
    handle.spool_file = INVALID_HANDLE_VALUE;
}

} // namespace

BOOL WINAPI PPOpenPrinter(LPSTR name, LPHANDLE out, LPPRINTER_DEFAULTSA) {
    // A name that is not an LPT port is turned down without touching the last error.
    if (!name || !is_lpt_port(name)) return FALSE;
    std::string printer = name;
    auto routed = ResolveDeviceName(printer);
    // The setting is kept under the four-character port name, so "LPT1:" is looked up as "LPT1".
    auto kept = GetConnectionKVT(printer.substr(0, 4));
    auto stored = kept ? ResolveDeviceName(*kept) : std::nullopt;
    // Both sides must resolve, and case is ignored: "\\SRV\lp" matches "\\srv\LP".
    if (!routed || !stored ||
        strcasecmp(remote_text(*routed).c_str(), remote_text(*stored).c_str()) != 0) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    auto handle = std::make_unique<LprPrinterHandle>();
    // The caller receives the raw address on success only, and it stays allocated until
    // PPClosePrinter deletes it.
    handle->remote_name = remote_text(*routed).substr(0, 255);
    handle->printer_name = printer.substr(0, 255);
    *out = handle.release();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI PPClosePrinter(HANDLE printer) {
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    if (!handle) return FALSE;
    ClosePrintFile(*handle);
    handle->tag = 0;
    delete handle; // made by PPOpenPrinter's unique_ptr; the spooler holds only the address
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI PPStartDocPrinter(HANDLE printer, DWORD, LPBYTE info) {
    auto* handle = static_cast<LprPrinterHandle*>(printer);
    if (!ValidatePrinterHandle(handle)) return 0;
    auto* doc = reinterpret_cast<DOC_INFO_1A*>(info);
    // A missing info block or document name becomes an empty name, and BuildControlFile then
    // leaves out the J and N lines.
    std::string document = doc && doc->pDocName ? doc->pDocName : "";
    HANDLE spool_file = INVALID_HANDLE_VALUE;
    KVTOpenJob(handle->printer_name, document, 1, &spool_file);
    handle->spool_file = spool_file;
    SetLastError(ERROR_SUCCESS);
    return 1;
}

BOOL WINAPI PPWritePrinter(HANDLE printer, LPVOID data, DWORD count, LPDWORD written) {
    if (written) *written = count;
    if (LprPrinterHandle* handle = ValidatePrinterHandle(printer))
        KVTWriteJob(handle->spool_file, data, count);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The whole exchange with the host takes place inside this call, so it returns only when the job
// has been sent or has failed. The result is passed on in the last error.
BOOL WINAPI PPEndDocPrinter(HANDLE printer) {
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    if (!handle) return FALSE;
    HANDLE spool_file = handle->spool_file;
    // Cleared before sending because KVTCloseJob closes the file and the job leaves the list; a
    // later PPClosePrinter then finds nothing to discard.
    handle->spool_file = INVALID_HANDLE_VALUE;
    int code = KVTCloseJob(spool_file);
    SetLastError(KVTReMapError(code));
    return TRUE;
}

// Pages are not tracked; the answer only says whether the handle is good and a document is open.
BOOL WINAPI PPStartPagePrinter(HANDLE printer) {
    MessageBoxA(GetActiveWindow(), "PPStartPagePrinter", "Called", MB_ICONINFORMATION);
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    return handle && handle->spool_file != INVALID_HANDLE_VALUE;
}

BOOL WINAPI PPEndPagePrinter(HANDLE printer) {
    MessageBoxA(GetActiveWindow(), "PPEndPagePrinter", "Called", MB_ICONINFORMATION);
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    return handle && handle->spool_file != INVALID_HANDLE_VALUE;
}

BOOL WINAPI PPAbortPrinter(HANDLE printer) {
    MessageBoxA(GetActiveWindow(), "PPAbortPrinter", "Called", MB_ICONINFORMATION);
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    if (!handle || handle->spool_file == INVALID_HANDLE_VALUE) return FALSE;
    // Only the document goes. The printer handle stays valid and can start another one.
    ClosePrintFile(*handle);
    return TRUE;
}

// Reading always fails with zero bytes; the "not implemented" error is set only while a document
// is open.
BOOL WINAPI PPReadPrinter(HANDLE printer, LPVOID, DWORD, LPDWORD read) {
    MessageBoxA(GetActiveWindow(), "PPReadPrinter", "Called", MB_ICONINFORMATION);
    if (read) *read = 0;
    LprPrinterHandle* handle = ValidatePrinterHandle(printer);
    if (handle && handle->spool_file != INVALID_HANDLE_VALUE)
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
