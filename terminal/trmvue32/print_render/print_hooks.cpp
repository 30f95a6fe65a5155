// The default print services: the Windows profile's default printer and an abort procedure
// that lets the program run between the spooler's calls.
#include "print_hooks.h"

#include "win/kernel.h"
#include "win/spool.h"

#include <array>
#include <string>

namespace trmvue32 {

namespace {

// Opens the default printer named in the Windows profile, reports print failures in message boxes
// and keeps window messages moving while a job is spooled. begin_abortable clears this flag and
// installs keep_printing on the job's DC; GDI then calls that procedure during the job, and its
// result decides whether the job goes on. The flag belongs to the file, not to an object, so all
// PrintHooks instances share it.
bool abort_requested = false;

// Strips spaces only; once a non-blank is found, the search from the end cannot fail.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

BOOL CALLBACK keep_printing(HDC, int) {
    MSG message;
    // PeekMessageA does not wait, so the loop ends once the queue is empty and spooling resumes.
    while (!abort_requested && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return abort_requested ? FALSE : TRUE;
}

} // namespace

HDC PrintHooks::create_printer_dc(bool information_only) {
    // Asking the spooler first brings WIN.INI's [windows] device=name,driver,port in step.
    std::array<char, 256> device{};
    DWORD size = DWORD(device.size());
    GetDefaultPrinterA(device.data(), &size);
    // The buffer held the printer's name from the call above and is cleared before it takes the
    // profile entry.
    device.fill(0);
    GetProfileStringA("windows", "device", "", device.data(), DWORD(device.size()));
    const std::string entry(device.data());
    const auto first = entry.find(',');
    if (first == std::string::npos) return nullptr;
    const auto second = entry.find(',', first + 1);
    const std::string name = trimmed(entry.substr(0, first));
    // Without a second comma the rest of the entry is the driver and the port stays empty.
    const std::string driver = trimmed(entry.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    const std::string port = second == std::string::npos ? "" : trimmed(entry.substr(second + 1));
    if (name.empty()) return nullptr;
    // An information context serves for measuring but cannot be drawn on; either handle is the
    // caller's to release with DeleteDC.
    return information_only ? CreateICA(driver.c_str(), name.c_str(), port.c_str(), nullptr)
                            : CreateDCA(driver.c_str(), name.c_str(), port.c_str(), nullptr);
}

void PrintHooks::report_cannot_print(HWND owner, const std::string& title) {
    MessageBoxA(owner, "Could not print", title.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void PrintHooks::report_file_unreadable() {
    MessageBoxA(owner(), "Could not open capture file", title().c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

void PrintHooks::report_page_unfit() {
    MessageBoxA(owner(), "No printer font fits the configured page", title().c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

void PrintHooks::begin_abortable(HWND, HDC dc) {
    // Reset before the procedure is installed, or an earlier job's abort would cancel this one.
    abort_requested = false;
    SetAbortProc(dc, keep_printing);
}

void PrintHooks::end_abortable(HWND) {}

bool PrintHooks::aborted() const {
    return abort_requested;
}

} // namespace trmvue32
