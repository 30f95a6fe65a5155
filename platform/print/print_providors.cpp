// The print-provider router: AddPrintProvidor, loading the providers named under the registry
// key, and offering printer names to them. Providers stay loaded for the life of the process,
// because the printer handles they gave out point into their tables.
#include "print_providors.h"

#include "spooler.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>
#include <vector>

namespace kvt::print {
namespace {

struct LoadedProvidor {
    std::string name;
    std::string library;
    HMODULE module = nullptr;
    PRINTPROVIDOR table{};
};

struct RouterState {
    std::mutex mutex;
    bool loaded = false;
    std::vector<std::unique_ptr<LoadedProvidor>> providors;
};

RouterState& router() {
    static auto& s = *new RouterState;
    return s;
}

std::string providor_path(const std::string& name) {
    return std::string(providors_key) + "\\" + name;
}

// Loads the library and has it fill its table; the last error says why when it fails.
std::unique_ptr<LoadedProvidor> load_providor(const std::string& name, const std::string& library) {
    auto providor = std::make_unique<LoadedProvidor>();
    providor->name = name;
    providor->library = library;
    providor->module = LoadLibraryA(library.c_str());
    if (!providor->module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto init = reinterpret_cast<PFN_INITIALIZEPRINTPROVIDOR>(
        GetProcAddress(providor->module, "InitializePrintProvidor"));
    if (!init) {
        FreeLibrary(providor->module);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::string registry_path = providor_path(name);
    SetLastError(ERROR_SUCCESS);
    if (!init(&providor->table, sizeof(PRINTPROVIDOR), registry_path.data())) {
        DWORD error = GetLastError();
        FreeLibrary(providor->module);
        SetLastError(error ? error : ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    return providor;
}

std::string read_string_value(HKEY key, const char* value) {
    char buffer[MAX_PATH] = {};
    DWORD type = 0, size = sizeof(buffer) - 1;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return std::string(buffer, strnlen(buffer, size));
}

// The providers installed when the router is first needed in this process (lock held).
void load_installed(RouterState& state) {
    if (state.loaded) return;
    state.loaded = true;
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, providors_key, 0, KEY_READ, &root) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[MAX_PATH] = {};
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        std::string library = read_string_value(key, "Name");
        RegCloseKey(key);
        // A provider that no longer loads is passed over; the others still serve.
        if (library.empty()) continue;
        if (auto providor = load_providor(name, library))
            state.providors.push_back(std::move(providor));
    }
    RegCloseKey(root);
}

std::vector<LoadedProvidor*> installed_providors() {
    auto& state = router();
    std::lock_guard lock(state.mutex);
    load_installed(state);
    std::vector<LoadedProvidor*> out;
    for (auto& p : state.providors) out.push_back(p.get());
    return out;
}

// A provider says "not mine" by failing with no code or with a bad-name code; anything else is
// its answer for the name.
bool declined(DWORD error) {
    return error == ERROR_SUCCESS || error == ERROR_INVALID_NAME ||
           error == ERROR_INVALID_PRINTER_NAME || error == ERROR_CALL_NOT_IMPLEMENTED;
}

} // namespace

std::optional<BOOL> open_through_providors(LPSTR name, LPHANDLE out, LPPRINTER_DEFAULTSA defaults) {
    DWORD reason = ERROR_INVALID_PRINTER_NAME;
    for (LoadedProvidor* providor : installed_providors()) {
        if (!providor->table.fpOpenPrinter) continue;
        HANDLE own = nullptr;
        SetLastError(ERROR_SUCCESS);
        if (providor->table.fpOpenPrinter(name, &own, defaults)) {
            auto handle = std::make_shared<PrinterHandle>();
            handle->printer.name = name;
            handle->providor = &providor->table;
            handle->providor_handle = own;
            HANDLE routed = insert_printer_handle(std::move(handle));
            if (!routed) {
                call_slot(providor->table.fpClosePrinter, own);
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return FALSE;
            }
            *out = routed;
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        DWORD error = GetLastError();
        if (!declined(error)) return FALSE;
        if (error != ERROR_SUCCESS && error != ERROR_CALL_NOT_IMPLEMENTED) reason = error;
    }
    SetLastError(reason);
    return std::nullopt;
}

std::optional<BOOL> enum_through_providors(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer,
                                           DWORD size, LPDWORD needed, LPDWORD returned) {
    if (!(flags & PRINTER_ENUM_NAME) || !name || !*name) return std::nullopt;
    for (LoadedProvidor* providor : installed_providors()) {
        if (!providor->table.fpEnumPrinters) continue;
        SetLastError(ERROR_SUCCESS);
        if (providor->table.fpEnumPrinters(flags, name, level, buffer, size, needed, returned))
            return TRUE;
        if (!declined(GetLastError())) return FALSE;
    }
    return std::nullopt;
}

} // namespace kvt::print

using namespace kvt::print;

extern "C" {

KVT_API BOOL WINAPI AddPrintProvidorA(LPSTR pName, DWORD Level, LPBYTE pProvidorInfo) {
    if (pName && *pName) {
        // Only this machine's spooler is here.
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    auto* info = reinterpret_cast<const PROVIDOR_INFO_1A*>(pProvidorInfo);
    if (!info || !info->pName || !*info->pName || !info->pDLLName || !*info->pDLLName ||
        strchr(info->pName, '\\')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = info->pName;
    std::string library = info->pDLLName;

    auto& state = router();
    std::lock_guard lock(state.mutex);
    load_installed(state);
    for (auto& p : state.providors)
        if (strcasecmp(p->name.c_str(), name.c_str()) == 0) {
            // Installing again is how a provider makes sure it is there.
            if (strcasecmp(p->library.c_str(), library.c_str()) == 0) return TRUE;
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    auto providor = load_providor(name, library);
    if (!providor) return FALSE;

    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, providor_path(name).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        result =
            RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                           DWORD(library.size() + 1));
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS) {
        // The library stays loaded (it may hold state), but it is not installed.
        SetLastError(DWORD(result));
        return FALSE;
    }
    state.providors.push_back(std::move(providor));
    return TRUE;
}

KVT_API BOOL WINAPI ReadPrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead) {
    if (pNoBytesRead) *pNoBytesRead = 0;
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpReadPrinter, routed->providor_handle, pBuf, cbBuf,
                         pNoBytesRead);
    if (!find_printer_handle(hPrinter)) return FALSE;
    // A local printer sends nothing back.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

} // extern "C"
