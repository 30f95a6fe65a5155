// Printers on ports ("NAME=port:LPT2:"): a document is spooled as for the other printers and,
// once ended, its bytes go to the port as one document through OpenPrinter of the port, which
// the print-provider router hands to the provider the port is connected through. The printer's
// queue is the remote one: the job calls go to the port.
#pragma once

#include "spooler.h"

#include <string>

namespace kvt::print {

// Whether the port ("LPT2") is connected to a network printer.
bool port_connected(const std::string& port);
// Tells the user the printer's port is not connected; the last error is ERROR_NOT_CONNECTED.
void refuse_unconnected(const PrinterConfig& printer);
// Sends the job's finished spool file to the printer's port, then deletes it. False, with the
// user told why and the last error set, when the port did not take the whole document.
bool send_to_port(const PrinterConfig& printer, Job& job);
// The port of a port printer's handle, opened through the providers on first need; null when
// the handle is no port printer's or the port is not connected.
HANDLE port_queue_of(HANDLE printer);

} // namespace kvt::print
