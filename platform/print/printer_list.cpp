// Reading [Printers] from platform.ini and mirroring it into WIN.INI.
#include "printer_list.h"

#include "dos_path.h"
#include "root.h"
#include "win/kernel.h"

#include <algorithm>
#include <mutex>
#include <strings.h>

namespace kvt::print {
namespace {

// Turns the [Printers] entries into PrinterConfig values and copies them into WIN.INI for programs
// that look there. read_printers passes each entry through parse_printer, which answers nullopt
// for a line it can't use, and configured_printers hands the resulting list to write_win_ini the
// first time it runs in a process. find_printer and default_printer_name both go through
// configured_printers, so WIN.INI has been brought up to date before either one answers. Printer
// names are compared without regard to case throughout.
std::optional<PrinterConfig> parse_printer(std::string_view name, std::string_view value) {
    auto colon = value.find(':');
    if (name.empty() || colon == std::string_view::npos) return std::nullopt;
    // A comma would break the comma-separated WIN.INI entries that carry name and port.
    if (name.find(',') != std::string_view::npos || value.find(',') != std::string_view::npos)
        return std::nullopt;
    // The split is at the first colon, so a target may hold colons of its own: "file:C:\OUT" gives
    // the kind "file" and the target "C:\OUT".
    std::string_view kind = value.substr(0, colon);
    std::string_view target = value.substr(colon + 1);
    if (target.empty()) return std::nullopt;
    PrinterConfig printer;
    printer.name = std::string(name);
    printer.target = std::string(target);
    printer.port = std::string(value);
    // The length test is what makes this an exact match: strncasecmp over kind.size() characters
    // alone would also accept "fi" or an empty kind.
    if (strncasecmp(kind.data(), "file", kind.size()) == 0 && kind.size() == 4) {
        printer.kind = PrinterKind::file;
        // A drive letter or a leading backslash marks a DOS path, which has to be translated.
        // Otherwise a leading slash is taken as a Linux path, and anything else lies below the
        // root directory.
        bool dos = target.size() >= 2 && (target[1] == ':' || target[0] == '\\');
        if (dos) {
            auto linux_dir = linux_path_from_dos(target);
            if (!linux_dir) return std::nullopt;
            printer.output_dir = *linux_dir;
        } else if (target[0] == '/') {
            printer.output_dir = std::string(target);
        } else {
            printer.output_dir = root_dir() + "/" + std::string(target);
        }
    } else if (strncasecmp(kind.data(), "cups", kind.size()) == 0 && kind.size() == 4) {
        printer.kind = PrinterKind::cups;
    } else if (strncasecmp(kind.data(), "port", kind.size()) == 0 && kind.size() == 4) {
        // The ports the connection dialog connects: LPT1: to LPT3:, the colon optional.
        std::string_view port = target.ends_with(':') ? target.substr(0, target.size() - 1) : target;
        if (port.size() != 4 || strncasecmp(port.data(), "LPT", 3) != 0 || port[3] < '1' ||
            port[3] > '3')
            return std::nullopt;
        printer.kind = PrinterKind::port;
        // The port is rebuilt in one spelling, so "port:lpt2" and "port:LPT2:" both give the
        // target "LPT2" and the port "LPT2:".
        printer.target = "LPT" + std::string(1, port[3]);
        printer.port = printer.target + ":";
    } else {
        return std::nullopt;
    }
    return printer;
}

std::vector<PrinterConfig> read_printers() {
    std::vector<PrinterConfig> printers;
    auto entries = platform_section("Printers");
    // Without printers of its own the platform still prints: into the root's "printed", and
    // to the network queue a port is connected to.
    if (entries.empty()) {
        entries.emplace_back("Default Printer", "file:printed");
        for (const char* port : {"LPT1", "LPT2", "LPT3"})
            entries.emplace_back(std::string(port) + " Printer", "port:" + std::string(port) + ":");
    }
    for (const auto& [name, value] : entries) {
        auto printer = parse_printer(name, value);
        if (!printer) continue; // a malformed line names no printer; the others still work
        // The first of several lines with the same name wins, because WIN.INI keys are the printer
        // names and could not hold both.
        bool duplicate = std::any_of(printers.begin(), printers.end(), [&](const auto& p) {
            return strcasecmp(p.name.c_str(), printer->name.c_str()) == 0;
        });
        if (!duplicate) printers.push_back(std::move(*printer));
    }
    return printers;
}

std::string read_win_ini(const char* section, const char* key) {
    // A value longer than 511 characters comes back cut to fit, still terminated.
    char buffer[512] = {};
    GetProfileStringA(section, key, "", buffer, sizeof buffer);
    return buffer;
}

void write_win_ini(const std::vector<PrinterConfig>& printers) {
    for (const PrinterConfig& p : printers) {
        // For a printer "Office" with the value "file:out" this gives "winspool,file:out". Each
        // entry is written only when it differs from what WIN.INI already holds.
        std::string device = std::string(driver_name) + "," + p.port;
        if (read_win_ini("devices", p.name.c_str()) != device)
            WriteProfileStringA("devices", p.name.c_str(), device.c_str());
        std::string ports = device + ",15,45";
        if (read_win_ini("PrinterPorts", p.name.c_str()) != ports)
            WriteProfileStringA("PrinterPorts", p.name.c_str(), ports.c_str());
    }
    if (printers.empty()) return;
    // The default stays the user's choice while it names a printer that still exists.
    std::string current = read_win_ini("windows", "device");
    std::string current_name = current.substr(0, current.find(','));
    // When no printer has the current default's name, the first one takes its place. A default
    // that is kept is still rewritten below if its port has changed.
    auto it = std::find_if(printers.begin(), printers.end(), [&](const auto& p) {
        return strcasecmp(p.name.c_str(), current_name.c_str()) == 0;
    });
    const PrinterConfig& chosen = it != printers.end() ? *it : printers.front();
    std::string device = chosen.name + "," + std::string(driver_name) + "," + chosen.port;
    if (current != device) WriteProfileStringA("windows", "device", device.c_str());
}

} // namespace

std::vector<PrinterConfig> configured_printers() {
    static std::once_flag synced;
    auto printers = read_printers();
    // Later calls return a freshly built list but leave WIN.INI alone, so a default chosen while
    // the process runs is not overwritten.
    std::call_once(synced, [&] { write_win_ini(printers); });
    return printers;
}

std::optional<PrinterConfig> find_printer(std::string_view name) {
    // The sizes are compared first because name need not be terminated, and because strncasecmp
    // alone would let "Off" match "Office".
    for (auto& p : configured_printers())
        if (p.name.size() == name.size() &&
            strncasecmp(p.name.data(), name.data(), name.size()) == 0)
            return p;
    return std::nullopt;
}

std::string default_printer_name() {
    // Called for its effect, not its result: the device entry read next may be written by this
    // call.
    configured_printers();
    std::string device = read_win_ini("windows", "device");
    return device.substr(0, device.find(','));
}

} // namespace kvt::print
