// Reading a printer's queue (OpenPrinter, EnumJobs at level 2, or level 1 where the spooler
// keeps no more) and cancelling a document (SetJob). The printer is opened for each request,
// so that a port disconnected meanwhile is noticed at once.
#include "printer_queue.h"

#include "win/kernel.h"
#include "win/mpr.h"
#include "win/spool.h"

#include <memory>

namespace kvt::printers {
namespace {

// Big enough for the listing a host sends in one reply, so that one request reads the queue.
constexpr DWORD first_buffer = 16384;
constexpr DWORD all_jobs = 0xFFFF;

struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, PrinterCloser>;

std::string text(LPCSTR value) {
    return value ? value : "";
}

// The router's words for a port that does not reach its queue.
std::string connection_failure(const std::string& port) {
    char remote[MAX_PATH] = {};
    DWORD size = sizeof remote;
    DWORD code = WNetGetConnectionA(port.c_str(), remote, &size);
    if (code == WN_SUCCESS) return {};
    DWORD error = 0;
    char words[256] = {}, provider[128] = {};
    WNetGetLastErrorA(&error, words, sizeof words, provider, sizeof provider);
    std::string why = port + ": is not connected";
    if (error == code && words[0]) why += " (" + std::string(words) + ")";
    return why + ".";
}

std::string code_words(DWORD code) {
    switch (code) {
    case ERROR_NO_NETWORK:
    case ERROR_UNEXP_NET_ERR:
        return "the host could not be reached";
    case ERROR_NOT_SUPPORTED:
        return "the printer does not allow it";
    case ERROR_ACCESS_DENIED:
        return "access was denied";
    case ERROR_INVALID_PARAMETER:
        return "the document is no longer in the queue";
    }
    return "error " + std::to_string(code);
}

PrinterHandle open_printer(const PrinterChoice& printer, std::string& failure) {
    HANDLE handle = nullptr;
    std::string name = printer.name;
    if (OpenPrinterA(name.data(), &handle, nullptr)) return PrinterHandle(handle);
    DWORD code = GetLastError();
    std::string port = local_port(printer.port);
    failure = port.empty() ? std::string() : connection_failure(port);
    if (failure.empty())
        failure = "The printer " + printer.name + " could not be opened: " + code_words(code) + ".";
    return nullptr;
}

// EnumJobs at one level into a buffer grown until the listing fits; false with the code.
bool enum_jobs(HANDLE printer, DWORD level, std::vector<BYTE>& buffer, DWORD& count, DWORD& code) {
    buffer.assign(first_buffer, 0);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD needed = 0;
        count = 0;
        SetLastError(ERROR_SUCCESS);
        if (EnumJobsA(printer, 0, all_jobs, level, buffer.data(), DWORD(buffer.size()), &needed,
                      &count))
            return true;
        code = GetLastError();
        if (code != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return false;
        buffer.assign(needed, 0);
    }
    return false;
}

std::string remote_failure(const PrinterChoice& printer, DWORD code) {
    std::string queue = printer.remote.empty() ? printer.name : printer.remote;
    std::string why = code ? code_words(code) : "the host did not answer";
    return "The queue of " + queue + " could not be read: " + why + ".";
}

} // namespace

QueueRead read_queue(const PrinterChoice& printer) {
    QueueRead out;
    // A printer on a port shows the port's remote queue, and nothing while it has none.
    if (std::string port = local_port(printer.port); !port.empty()) {
        out.failure = connection_failure(port);
        if (!out.failure.empty()) return out;
    }
    PrinterHandle handle = open_printer(printer, out.failure);
    if (!handle) return out;
    std::vector<BYTE> buffer;
    DWORD count = 0, code = 0;
    if (enum_jobs(handle.get(), 2, buffer, count, code)) {
        const auto* jobs = reinterpret_cast<const JOB_INFO_2A*>(buffer.data());
        for (DWORD i = 0; i < count; ++i)
            out.jobs.push_back({jobs[i].JobId, text(jobs[i].pDocument), text(jobs[i].pUserName),
                                text(jobs[i].pStatus), jobs[i].Position, jobs[i].Size});
        out.read = true;
        return out;
    }
    // The spooler's own printers keep level 1 records only.
    if (code == ERROR_INVALID_LEVEL && enum_jobs(handle.get(), 1, buffer, count, code)) {
        const auto* jobs = reinterpret_cast<const JOB_INFO_1A*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            std::string status = text(jobs[i].pStatus);
            if (status.empty())
                status = jobs[i].Status & JOB_STATUS_PRINTING ? "Printing" : "Queued";
            out.jobs.push_back({jobs[i].JobId, text(jobs[i].pDocument), text(jobs[i].pUserName),
                                status, jobs[i].Position, 0});
        }
        out.read = true;
        return out;
    }
    out.failure = remote_failure(printer, code);
    return out;
}

std::string cancel_job(const PrinterChoice& printer, DWORD job_id) {
    std::string failure;
    PrinterHandle handle = open_printer(printer, failure);
    if (!handle) return failure;
    SetLastError(ERROR_SUCCESS);
    if (SetJobA(handle.get(), job_id, 0, nullptr, JOB_CONTROL_CANCEL)) return {};
    return "Document " + std::to_string(job_id) +
           " was not removed: " + code_words(GetLastError()) + ".";
}

} // namespace kvt::printers
