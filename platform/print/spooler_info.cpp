// The spooler's information records: EnumPrinters and GetPrinter (levels 1, 2, 4, 5),
// EnumJobs and GetJob (level 1), each packed as Win32 packs them: the records first, then the
// strings and DEVMODEs they point to, in one caller's buffer.
#include "spooler.h"

#include "port_printers.h"
#include "print_providors.h"

#include "win/kernel.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace kvt::print {
namespace {

// Lays records and their variable parts into a buffer, or only measures when it is too small.
class Packer {
  public:
    // The tail starts behind the whole record array, so strings and records cannot overlap: two
    // records of 24 bytes put the first string at offset 48. The buffer stays the caller's and may
    // be null for a measuring call.
    Packer(LPBYTE buffer, DWORD size, DWORD record_size, DWORD records)
        : buffer_(buffer), size_(size), tail_(record_size * records) {}

    // Space for one string; null when only measuring.
    LPSTR string(std::string_view text) {
        // The space is reserved before the fit is checked, so the total keeps growing after the
        // buffer has run out and ends as the full size needed. An empty string still takes one
        // byte for its terminator.
        DWORD at = reserve(DWORD(text.size() + 1), 1);
        if (!fits()) return nullptr;
        auto* out = reinterpret_cast<LPSTR>(buffer_ + at);
        std::memcpy(out, text.data(), text.size());
        out[text.size()] = 0;
        return out;
    }
    LPDEVMODEA devmode(const DEVMODEA& dm) {
        // Strings leave the tail at an arbitrary byte, hence the alignment. It is counted from the
        // start of the buffer, so the address is aligned only if the buffer is.
        DWORD at = reserve(sizeof dm, alignof(DEVMODEA));
        if (!fits()) return nullptr;
        auto* out = reinterpret_cast<LPDEVMODEA>(buffer_ + at);
        std::memcpy(out, &dm, sizeof dm);
        return out;
    }
    // Asked for after the record's strings have been reserved, so a record is copied only when
    // they fitted. In a buffer that is too small, earlier records may already be written when a
    // later one gets null.
    template <typename T> T* record(DWORD index) {
        return fits() ? reinterpret_cast<T*>(buffer_) + index : nullptr;
    }
    DWORD needed() const { return tail_; }
    // A null buffer fits as long as nothing is needed: an enumeration with no records succeeds
    // with a null buffer and size 0.
    bool fits() const { return (buffer_ || tail_ == 0) && tail_ <= size_ && !overflow_; }

  private:
    DWORD reserve(DWORD bytes, DWORD align) {
        // Rounds the tail up to the alignment: 53 with an alignment of 4 becomes 56. The padding
        // counts towards the size needed.
        tail_ = (tail_ + align - 1) / align * align;
        DWORD at = tail_;
        tail_ += bytes;
        // Never cleared again, so one piece that does not fit fails the whole pass.
        if (tail_ > size_) overflow_ = true;
        return at;
    }
    LPBYTE buffer_;
    DWORD size_;
    DWORD tail_;
    bool overflow_ = false;
};

// Zero means the level is not supported. The callers test for it before packing, so a new level
// needs a case both here and in fill_printer.
DWORD record_size(DWORD level) {
    switch (level) {
    case 1:
        return sizeof(PRINTER_INFO_1A);
    case 2:
        return sizeof(PRINTER_INFO_2A);
    case 4:
        return sizeof(PRINTER_INFO_4A);
    case 5:
        return sizeof(PRINTER_INFO_5A);
    default:
        return 0;
    }
}

// Measures and packs in the same pass, so the size reported cannot drift from the layout. Each
// record is built on the stack, because there may be no room for it in the buffer, and copied
// last. The caller must hold the spooler lock, which level 2 needs for its job count.
void fill_printer(Packer& pack, DWORD level, DWORD index, const PrinterConfig& p, bool is_default) {
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | (is_default ? PRINTER_ATTRIBUTE_DEFAULT : 0);
    std::string driver(driver_name);
    switch (level) {
    case 1: {
        PRINTER_INFO_1A info{};
        info.Flags = PRINTER_ENUM_ICON8;
        info.pDescription = pack.string(p.name + "," + driver + "," + p.port);
        info.pName = pack.string(p.name);
        info.pComment = pack.string("");
        if (auto* out = pack.record<PRINTER_INFO_1A>(index)) *out = info;
        break;
    }
    case 2: {
        // Fields not assigned below, such as the security descriptor and the status, stay zero or
        // null.
        PRINTER_INFO_2A info{};
        info.pPrinterName = pack.string(p.name);
        info.pShareName = pack.string("");
        info.pPortName = pack.string(p.port);
        info.pDriverName = pack.string(driver);
        info.pComment = pack.string("");
        // The location says where the output ends up: the directory of a file printer, the port of
        // a port printer, the target of the others.
        info.pLocation = pack.string(p.kind == PrinterKind::file   ? p.output_dir
                                     : p.kind == PrinterKind::port ? p.port
                                                                   : p.target);
        info.pDevMode = pack.devmode(default_devmode(p.name));
        info.pSepFile = pack.string("");
        info.pPrintProcessor = pack.string("winprint");
        info.pDatatype = pack.string("RAW");
        info.pParameters = pack.string("");
        info.Attributes = attributes | PRINTER_ATTRIBUTE_QUEUED;
        info.Priority = 1;
        info.DefaultPriority = 1;
        info.cJobs = DWORD(jobs_of(p.name).size());
        if (auto* out = pack.record<PRINTER_INFO_2A>(index)) *out = info;
        break;
    }
    case 4: {
        PRINTER_INFO_4A info{};
        info.pPrinterName = pack.string(p.name);
        info.Attributes = attributes;
        if (auto* out = pack.record<PRINTER_INFO_4A>(index)) *out = info;
        break;
    }
    case 5: {
        PRINTER_INFO_5A info{};
        info.pPrinterName = pack.string(p.name);
        info.pPortName = pack.string(p.port);
        info.Attributes = attributes;
        // Both timeouts are in milliseconds: 15 and 45 seconds.
        info.DeviceNotSelectedTimeout = 15000;
        info.TransmissionRetryTimeout = 45000;
        if (auto* out = pack.record<PRINTER_INFO_5A>(index)) *out = info;
        break;
    }
    }
}

// The position counts from 1 in the printer's queue, while the index counts from 0 in the caller's
// buffer. The lock must be held, as the job is read in place.
void fill_job(Packer& pack, DWORD index, DWORD position, const Job& job) {
    JOB_INFO_1A info{};
    info.JobId = job.id;
    info.pPrinterName = pack.string(job.printer);
    char host[256] = "localhost";
    // The array is zero behind its initial text and the last byte is kept out of the call, so a
    // name cut at 255 bytes is still terminated.
    gethostname(host, sizeof host - 1);
    info.pMachineName = pack.string(host);
    const char* user = getenv("USER");
    // A process without USER gets an empty name, since a null pointer cannot become a string_view.
    info.pUserName = pack.string(user ? user : "");
    info.pDocument = pack.string(job.document);
    info.pDatatype = pack.string(job.datatype);
    info.pStatus = nullptr;
    info.Status = job.status;
    info.Priority = 1;
    info.Position = position;
    info.TotalPages = job.pages;
    info.PagesPrinted = 0;
    info.Submitted = job.submitted;
    if (auto* out = pack.record<JOB_INFO_1A>(index)) *out = info;
}

// Ends a measuring or packing pass the Win32 way.
BOOL finish(const Packer& pack, LPDWORD pcbNeeded) {
    // The size is given on success and failure alike, so a caller can ask with an empty buffer,
    // allocate and call again. The lock is released between the two calls, so the second may need
    // more.
    if (pcbNeeded) *pcbNeeded = pack.needed();
    if (!pack.fits()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

} // namespace
} // namespace kvt::print

using namespace kvt::print;

extern "C" {

KVT_API BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum,
                                  DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    // An engaged result ends the call even when it holds FALSE: the provider's answer stands and
    // the local printers are not added.
    if (auto routed =
            enum_through_providors(Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned))
        return *routed;
    // Cleared first, so the failures below report no records.
    if (pcReturned) *pcReturned = 0;
    if (!record_size(Level)) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!pcbNeeded || !pcReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<PrinterConfig> printers;
    std::string default_name = default_printer_name();
    // All printers are local; connections to other machines come through the providers.
    if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
        // A name given with PRINTER_ENUM_NAME matches no local printer list, so the call succeeds
        // with zero records.
        if (!(Flags & PRINTER_ENUM_NAME) || !Name || !*Name) printers = configured_printers();
    } else if (Flags & PRINTER_ENUM_DEFAULT) {
        // Reached only without the local and name flags; a default printer that is not found
        // leaves the list empty.
        if (auto p = find_printer(default_name)) printers.push_back(*p);
    }
    // Taken after the configuration has been read; it covers the job counts made while packing.
    std::lock_guard lock(spooler_mutex());
    Packer pack(pPrinterEnum, cbBuf, record_size(Level), DWORD(printers.size()));
    for (DWORD i = 0; i < printers.size(); ++i)
        fill_printer(pack, Level, i, printers[i],
                     strcasecmp(printers[i].name.c_str(), default_name.c_str()) == 0);
    if (!finish(pack, pcbNeeded)) return FALSE;
    *pcReturned = DWORD(printers.size());
    return TRUE;
}

KVT_API BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
    // A provider's handle goes to the provider's own table before any local check, so the provider
    // judges the level itself.
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpGetPrinter, routed->providor_handle, Level, pPrinter,
                         cbBuf, pcbNeeded);
    // The shared pointer keeps the record alive while it is packed, even if another thread drops
    // the handle.
    auto printer = find_printer_handle(hPrinter);
    if (!printer) return FALSE;
    if (!record_size(Level)) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::string default_name = default_printer_name();
    std::lock_guard lock(spooler_mutex());
    Packer pack(pPrinter, cbBuf, record_size(Level), 1);
    fill_printer(pack, Level, 0, printer->printer,
                 strcasecmp(printer->printer.name.c_str(), default_name.c_str()) == 0);
    return finish(pack, pcbNeeded);
}

KVT_API BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level,
                              LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    // A port printer's queue is the network queue its port is connected to.
    if (HANDLE port = port_queue_of(hPrinter))
        return EnumJobsA(port, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpEnumJobs, routed->providor_handle, FirstJob, NoJobs,
                         Level, pJob, cbBuf, pcbNeeded, pcReturned);
    // Unlike in EnumPrintersA, both result pointers may be null here, so each use is guarded.
    if (pcReturned) *pcReturned = 0;
    auto printer = find_printer_handle(hPrinter);
    if (!printer) return FALSE;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::lock_guard lock(spooler_mutex());
    auto jobs = jobs_of(printer->printer.name);
    // Clamping the start first keeps the subtraction below from wrapping. With 5 jobs, a start of
    // 3 and 10 wanted, first is 3 and count is 2, at positions 4 and 5. A start of 9 becomes 5 and
    // gives zero records with success.
    DWORD first = std::min<DWORD>(FirstJob, DWORD(jobs.size()));
    DWORD count = std::min<DWORD>(NoJobs, DWORD(jobs.size()) - first);
    Packer pack(pJob, cbBuf, sizeof(JOB_INFO_1A), count);
    for (DWORD i = 0; i < count; ++i) fill_job(pack, i, first + i + 1, *jobs[first + i]);
    if (!finish(pack, pcbNeeded)) return FALSE;
    if (pcReturned) *pcReturned = count;
    return TRUE;
}

KVT_API BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded) {
    if (HANDLE port = port_queue_of(hPrinter))
        return GetJobA(port, JobId, Level, pJob, cbBuf, pcbNeeded);
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpGetJob, routed->providor_handle, JobId, Level, pJob,
                         cbBuf, pcbNeeded);
    auto printer = find_printer_handle(hPrinter);
    if (!printer) return FALSE;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::lock_guard lock(spooler_mutex());
    auto jobs = jobs_of(printer->printer.name);
    // Walks the queue rather than looking the id up directly, because the record also needs the
    // job's position in it.
    for (DWORD i = 0; i < jobs.size(); ++i) {
        if (jobs[i]->id != JobId) continue;
        Packer pack(pJob, cbBuf, sizeof(JOB_INFO_1A), 1);
        fill_job(pack, 0, i + 1, *jobs[i]);
        return finish(pack, pcbNeeded);
    }
    // An id that is not in this printer's queue ends here, with the size needed left unwritten.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // extern "C"
