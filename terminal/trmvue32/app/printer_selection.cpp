// The printer selection record and its device context.
#include "printer_selection.h"

#include "app_state.h"

#include "win/kernel.h"
#include "win/spool.h"

#include <array>
#include <string>

namespace trmvue32 {
namespace {

// One static record carries the selection between calls. The default query and the setup dialog
// fill its two global memory blocks, CreatePrinterDC reads them, and PrinterSetupFree releases
// them. The record owns those blocks, so other code may lock them but not free them.
PRINTDLGA& record() {
    static PRINTDLGA selection{};
    return selection;
}

void prepare(DWORD flags) {
    PRINTDLGA& pd = record();
    // The two block handles are left alone on purpose: the setup dialog starts from the selection
    // they describe.
    pd.lStructSize = sizeof(PRINTDLGA);
    pd.hwndOwner = app().main_window;
    pd.hDC = nullptr;
    pd.Flags = flags;
}

// The text at `offset` characters into a locked names block of `size` bytes; empty when the
// offset or its text runs outside the block.
std::string name_at(const char* base, SIZE_T size, WORD offset) {
    if (offset >= size) return {};
    const char* start = base + offset;
    std::size_t length = 0;
    while (offset + length < size && start[length] != '\0') ++length;
    // No terminator was found inside the block. With size 40, offset 38 and two non-null
    // characters, length reaches 2 and the result is empty.
    if (offset + length >= size) return {};
    return std::string(start, length);
}

} // namespace

void PrinterSetupDefault() {
    // The default query refuses a record that still holds blocks, and they would be lost.
    PrinterSetupFree();
    prepare(PD_RETURNDEFAULT | PD_PRINTSETUP);
    if (!PrintDlgA(&record())) {
        record().hDevMode = nullptr;
        record().hDevNames = nullptr;
    }
}

void PrinterSetup() {
    prepare(PD_PRINTSETUP);
    PrintDlgA(&record());
}

void PrinterSetupFree() {
    PRINTDLGA& pd = record();
    if (pd.hDevMode != nullptr) GlobalFree(pd.hDevMode);
    if (pd.hDevNames != nullptr) GlobalFree(pd.hDevNames);
    // Nulling the handles makes a second call harmless and marks the record as having no
    // selection.
    pd.hDevMode = nullptr;
    pd.hDevNames = nullptr;
}

HDC CreatePrinterDC() {
    const PRINTDLGA& pd = record();
    if (pd.hDevNames == nullptr) return nullptr;
    const SIZE_T size = GlobalSize(pd.hDevNames);
    const auto* base = static_cast<const char*>(GlobalLock(pd.hDevNames));
    if (base == nullptr) return nullptr;
    std::string driver, device, output;
    // A block too small for its header leaves all three names empty, which ends in the null return
    // below.
    if (size >= sizeof(DEVNAMES)) {
        const auto* names = reinterpret_cast<const DEVNAMES*>(base);
        driver = name_at(base, size, names->wDriverOffset);
        device = name_at(base, size, names->wDeviceOffset);
        output = name_at(base, size, names->wOutputOffset);
    }
    // The names are already copied into strings, so the block can be unlocked before they are
    // used.
    GlobalUnlock(pd.hDevNames);
    if (device.empty()) return nullptr;
    const DEVMODEA* mode = nullptr;
    // A missing or undersized device mode leaves mode null, and the context then gets the driver's
    // default settings.
    if (pd.hDevMode != nullptr && GlobalSize(pd.hDevMode) >= sizeof(DEVMODEA))
        mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    HDC dc = CreateDCA(driver.c_str(), device.c_str(), output.c_str(), mode);
    if (mode != nullptr) GlobalUnlock(pd.hDevMode);
    return dc;
}

bool HasDefaultPrinter() {
    std::array<char, 256> device{};
    // A missing entry yields the empty default, which reads as no printer.
    GetProfileStringA("windows", "device", "", device.data(), DWORD(device.size() - 1));
    return device[0] != '\0';
}

const PRINTDLGA& PrinterSelection() {
    return record();
}

} // namespace trmvue32
