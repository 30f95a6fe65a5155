// Printers by name: their WIN.INI settings section, their device contexts (the default one
// from WIN.INI [windows] device=) and their page geometry.
#include "cmkvt32.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <cstring>
#include <string>

namespace {

// Builds WIN.INI section names from a device and a port, and opens and measures printer device
// contexts. The exported key call and the Ctrl-D lookup both take their section from this helper,
// so they agree on it: "Office" with "LPT1:" gives "Office,LPT1", losing one final colon, and a
// null part counts as empty. The default printer's entry is cut at its first two commas and opened
// through the same call as a printer given by name.
std::string settings_key(LPCSTR device, LPCSTR port) {
    std::string key = std::string(device ? device : "") + "," + (port ? port : "");
    if (!key.empty() && key.back() == ':') key.pop_back();
    return key;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

} // namespace

extern "C" {

// No buffer size is passed, so lpOut must have room for the key and its terminator; the returned
// length leaves the terminator out.
int WINAPI SetKeyKVT(LPSTR lpOut, LPCSTR lpDevice, LPCSTR lpPort) {
    if (!lpOut) return 0;
    std::string key = settings_key(lpDevice, lpPort);
    std::memcpy(lpOut, key.c_str(), key.size() + 1);
    return int(key.size());
}

int WINAPI PrinterRequiresControlDKVT(LPCSTR lpDevice, LPCSTR lpPort) {
    std::string section = settings_key(lpDevice, lpPort);
    // A section without a ctrld entry answers 1, so the Ctrl-D counts as required unless WIN.INI
    // turns it off.
    return int(GetProfileIntA(section.c_str(), "ctrld", 1));
}

HDC WINAPI GetPrinterDCKVT(LPCSTR lpDevice, LPCSTR lpDriver, LPCSTR lpPort) {
    // CreateDCA takes the driver before the device, the reverse of this function's parameters. The
    // caller owns the returned DC.
    return CreateDCA(lpDriver, lpDevice, lpPort, nullptr);
}

HDC WINAPI GetDefaultPrinterDCKVT(void) {
    // Asking the spooler first brings WIN.INI in step with the platform's printers.
    char entry[512] = {};
    DWORD size = sizeof entry;
    GetDefaultPrinterA(entry, &size);
    // Overwrites the name that the spooler call left in entry: only the WIN.INI text is parsed.
    GetProfileStringA("windows", "device", "", entry, sizeof entry);
    // "name,driver,port": the name may hold spaces, never a comma.
    std::string_view text = entry;
    auto first = text.find(',');
    if (first == std::string_view::npos) return nullptr;
    auto second = text.find(',', first + 1);
    if (second == std::string_view::npos) return nullptr;
    std::string device = trimmed(text.substr(0, first));
    std::string driver = trimmed(text.substr(first + 1, second - first - 1));
    std::string port = trimmed(text.substr(second + 1));
    if (device.empty()) return nullptr;
    return GetPrinterDCKVT(device.c_str(), driver.c_str(), port.c_str());
}

int WINAPI GetPrinterInfoKVT(HDC hdc, LPPrinterPageInfo lpInfo) {
    if (!lpInfo) return 0;
    lpInfo->nPhysicalWidth = GetDeviceCaps(hdc, PHYSICALWIDTH);
    lpInfo->nPhysicalHeight = GetDeviceCaps(hdc, PHYSICALHEIGHT);
    TEXTMETRICA tm{};
    // The physical sizes are already stored when this fails, so a result of 0 can leave the record
    // partly filled.
    if (!GetTextMetricsA(hdc, &tm)) return 0;
    POINT units[3] = {{tm.tmMaxCharWidth, tm.tmHeight + tm.tmExternalLeading},
                      {lpInfo->nPhysicalWidth, lpInfo->nPhysicalHeight},
                      {0, 0}};
    DPtoLP(hdc, units, 3);
    // Sizes, not positions: the origin's own offset does not count.
    LONG char_width = units[0].x - units[2].x;
    LONG line_height = units[0].y - units[2].y;
    lpInfo->nCharWidth = INT(char_width);
    lpInfo->nLineHeight = INT(line_height);
    lpInfo->nLeft = 0;
    lpInfo->nTop = 0;
    lpInfo->nPageWidth = INT(units[1].x - units[2].x);
    lpInfo->nPageHeight = INT(units[1].y - units[2].y);
    lpInfo->nLinesPerPage = line_height > 0 ? INT(lpInfo->nPhysicalHeight / line_height - 3) : 0;
    return 1;
}

} // extern "C"
