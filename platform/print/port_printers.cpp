// Printers on ports: the connection check, the hand-over of a finished document to the port
// (OpenPrinter, StartDocPrinter, WritePrinter, EndDocPrinter of the port, which the router gives
// to the port's provider), the user told when a port prints nothing, and the port opened for the
// remote queue's job calls.
#include "port_printers.h"

#include "win/kernel.h"
#include "win/mpr.h"
#include "win/user.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace kvt::print {
namespace {

constexpr const char* spooler_caption = "Print Spooler";
constexpr size_t piece_size = 64 * 1024;

void tell(const std::string& text) {
    MessageBoxA(GetActiveWindow(), text.c_str(), spooler_caption, MB_OK | MB_ICONEXCLAMATION);
}

std::string remote_name(const std::string& port) {
    char remote[MAX_PATH] = {};
    DWORD size = sizeof remote;
    if (WNetGetConnectionA(port.c_str(), remote, &size) != WN_SUCCESS) return {};
    return remote;
}

// Writes the whole file to the port's document; false when a read or a write failed.
bool copy_to_port(int fd, HANDLE port) {
    std::vector<char> piece(piece_size);
    for (;;) {
        ssize_t n = read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        DWORD written = 0;
        if (!WritePrinter(port, piece.data(), DWORD(n), &written) || written != DWORD(n))
            return false;
    }
}

} // namespace

bool port_connected(const std::string& port) {
    return !remote_name(port).empty();
}

void refuse_unconnected(const PrinterConfig& printer) {
    tell("Cannot print on " + printer.name + ": " + printer.port +
         " is not connected to a network printer. Connect it with Network... in Print Setup, "
         "then print again.");
    SetLastError(ERROR_NOT_CONNECTED);
}

bool send_to_port(const PrinterConfig& printer, Job& job) {
    int fd = open(job.temp_path.c_str(), O_RDONLY | O_CLOEXEC);
    unlink(job.temp_path.c_str());
    job.temp_path.clear();
    if (fd < 0) {
        DWORD error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_READ_FAULT;
        tell("\"" + job.document + "\" was not printed on " + printer.name +
             ": its spooled pages could not be read.");
        SetLastError(error);
        return false;
    }
    std::string remote = remote_name(printer.target);
    std::string port_name = printer.target;
    HANDLE port = nullptr;
    if (remote.empty() || !OpenPrinterA(port_name.data(), &port, nullptr)) {
        close(fd);
        refuse_unconnected(printer);
        return false;
    }
    DOC_INFO_1A doc{job.document.data(), nullptr, const_cast<LPSTR>("RAW")};
    bool sent = false;
    DWORD error = ERROR_UNEXP_NET_ERR;
    if (StartDocPrinterA(port, 1, reinterpret_cast<LPBYTE>(&doc)) != 0) {
        if (copy_to_port(fd, port)) {
            // A provider that ends a document reports how the sending went in the last error.
            SetLastError(ERROR_SUCCESS);
            BOOL ended = EndDocPrinter(port);
            DWORD outcome = GetLastError();
            sent = ended && outcome == ERROR_SUCCESS;
            if (!sent && outcome != ERROR_SUCCESS) error = outcome;
        }
        // A document not ended is given up: closing the port sends none of it.
    } else if (GetLastError() != ERROR_SUCCESS) {
        error = GetLastError();
    }
    close(fd);
    ClosePrinter(port);
    if (sent) return true;
    tell("\"" + job.document + "\" was not printed on " + printer.name + ": the network printer " +
         remote + " on " + printer.port + " did not take it.");
    SetLastError(error);
    return false;
}

HANDLE port_queue_of(HANDLE handle) {
    auto printer = provided_printer(handle) ? nullptr : find_printer_handle(handle);
    if (!printer || printer->printer.kind != PrinterKind::port) return nullptr;
    {
        std::lock_guard lock(spooler_mutex());
        if (printer->port_queue) return printer->port_queue;
    }
    std::string port_name = printer->printer.target;
    if (!port_connected(port_name)) return nullptr;
    HANDLE port = nullptr;
    if (!OpenPrinterA(port_name.data(), &port, nullptr)) return nullptr;
    HANDLE kept = nullptr;
    {
        std::lock_guard lock(spooler_mutex());
        if (!printer->port_queue) printer->port_queue = port;
        kept = printer->port_queue;
    }
    // Another thread of the process may have opened it meanwhile: one is kept.
    if (kept != port) ClosePrinter(port);
    return kept;
}

} // namespace kvt::print
