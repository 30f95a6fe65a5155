// The configured printers: platform.ini's [Printers] ("NAME=file:DIR", "NAME=cups:QUEUE" or
// "NAME=port:LPT2:"), and WIN.INI's [devices], [PrinterPorts] and [windows] device= kept in step with them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::print {

enum class PrinterKind { file, cups, port };

struct PrinterConfig {
    std::string name;
    PrinterKind kind = PrinterKind::file;
    std::string target;     // the directory or queue as written in platform.ini; a port printer's
                            // port without its colon ("LPT2")
    std::string port;       // the port WIN.INI names: the value itself ("file:printed"), or a
                            // port printer's port ("LPT2:")
    std::string output_dir; // file printers: the Linux directory jobs land in
};

// The driver name WIN.INI gives every printer.
inline constexpr std::string_view driver_name = "winspool";

// All printers, in platform.ini's order; the first time in a process also writes WIN.INI.
std::vector<PrinterConfig> configured_printers();
// A printer by name (without regard to case).
std::optional<PrinterConfig> find_printer(std::string_view name);
// The default printer: WIN.INI [windows] device= up to its first comma.
std::string default_printer_name();

} // namespace kvt::print
