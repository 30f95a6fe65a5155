// The printer list of the window: EnumPrinters (level 2, for the ports), and the connected
// ports the router reports (WNetGetConnection), which also has the router load the providers
// so that a connected port opens through the print provider.
#include "printer_choices.h"

#include "win/kernel.h"
#include "win/mpr.h"
#include "win/spool.h"

#include <array>
#include <strings.h>

namespace kvt::printers {
namespace {

constexpr std::array<const char*, 3> ports{"LPT1", "LPT2", "LPT3"};

std::vector<PrinterChoice> spooler_printers() {
    std::vector<PrinterChoice> out;
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return out;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
        return out;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        PrinterChoice choice;
        choice.name = info[i].pPrinterName ? info[i].pPrinterName : "";
        choice.port = info[i].pPortName ? info[i].pPortName : "";
        if (!choice.name.empty()) out.push_back(std::move(choice));
    }
    return out;
}

// The queue a local port is connected to; empty when it is not.
std::string connection_of(const std::string& port) {
    char remote[MAX_PATH] = {};
    DWORD size = sizeof remote;
    if (WNetGetConnectionA(port.c_str(), remote, &size) != WN_SUCCESS) return {};
    return remote;
}

// The list's line: the printer and its port, and the queue a connected port reaches.
std::string shown_line(const PrinterChoice& choice) {
    std::string shown =
        choice.name == local_port(choice.port) ? choice.port : choice.name + " on " + choice.port;
    return choice.remote.empty() ? shown : shown + " " + choice.remote;
}

} // namespace

std::string local_port(const std::string& port) {
    std::string name = port;
    if (!name.empty() && name.back() == ':') name.pop_back();
    for (const char* p : ports)
        if (strcasecmp(name.c_str(), p) == 0) return p;
    return {};
}

bool update_connection(PrinterChoice& choice) {
    std::string port = local_port(choice.port);
    if (port.empty()) return false;
    std::string remote = connection_of(port);
    if (remote == choice.remote) return false;
    choice.remote = remote;
    choice.shown = shown_line(choice);
    return true;
}

std::vector<PrinterChoice> printer_choices() {
    std::vector<PrinterChoice> out = spooler_printers();
    for (PrinterChoice& choice : out) {
        std::string port = local_port(choice.port);
        if (!port.empty()) choice.remote = connection_of(port);
        choice.shown = shown_line(choice);
    }
    for (const char* port : ports) {
        std::string remote = connection_of(port);
        if (remote.empty()) continue;
        bool attached = false;
        for (const PrinterChoice& choice : out)
            attached = attached || local_port(choice.port) == port;
        if (attached) continue;
        PrinterChoice choice;
        choice.name = port;
        choice.port = std::string(port) + ":";
        choice.remote = remote;
        choice.shown = shown_line(choice);
        out.push_back(std::move(choice));
    }
    return out;
}

int find_choice(const std::vector<PrinterChoice>& choices, const std::string& wanted) {
    std::string port = local_port(wanted);
    for (size_t i = 0; i < choices.size(); ++i)
        if (strcasecmp(choices[i].name.c_str(), wanted.c_str()) == 0) return int(i);
    for (size_t i = 0; i < choices.size() && !port.empty(); ++i)
        if (local_port(choices[i].port) == port) return int(i);
    return -1;
}

} // namespace kvt::printers
