// The seam through which the printing area serves printer device contexts: the GDI itself knows
// only the screen and memory, and asks these hooks, when installed, about every other device.
#pragma once

#include "win/types.h"

namespace kvt::gdi {

struct PrinterDcHooks {
    // A DC (or an information context) for a printer; null with the last error set.
    HDC(*create)
    (LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode, bool information);
    // Answers GetDeviceCaps for a printer DC; false when the DC is not one.
    bool (*device_caps)(HDC hdc, int index, int& answer);
    // Called by DeleteDC before the DC goes, so that an open document is abandoned.
    void (*deleting)(HDC hdc);
};

void set_printer_dc_hooks(const PrinterDcHooks* hooks);
const PrinterDcHooks* printer_dc_hooks();

} // namespace kvt::gdi
