// The printers the window offers: the spooler's printers, and each local port connected to a
// network queue that no printer is attached to yet, with the queue it reaches.
#pragma once

#include <string>
#include <vector>

namespace kvt::printers {

struct PrinterChoice {
    std::string name;   // what OpenPrinter takes: the printer's name, or the port ("LPT2")
    std::string port;   // as the spooler names it ("LPT2:", "file:printed")
    std::string remote; // the network queue the port is connected to ("\\host\queue"), or empty
    std::string shown;  // the line of the printer list
};

std::vector<PrinterChoice> printer_choices();

// Reads a port's connection again (another program may have connected or disconnected it
// since); true when the queue it reaches changed.
bool update_connection(PrinterChoice& choice);

// The choice a command-line name stands for: a printer's name or its port ("LPT2",
// "lpt2:"), without regard to case; -1 for none.
int find_choice(const std::vector<PrinterChoice>& choices, const std::string& wanted);

// A local printer port ("LPT2:" or "LPT2") as the network router names it ("LPT2"); empty for
// anything else.
std::string local_port(const std::string& port);

} // namespace kvt::printers
