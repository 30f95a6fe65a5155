// The spooler's jobs and printer handles, shared by the spooler calls, their information
// records and the printer device contexts.
#pragma once

#include "printer_list.h"
#include "win/spool.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kvt::print {

// One document being spooled. Its bytes go to a temporary file that becomes the finished job
// only at the end of the document: nothing half-written ever looks complete.
struct Job {
    DWORD id = 0;
    std::string printer;
    std::string document;
    std::string datatype;
    SYSTEMTIME submitted{};
    DWORD status = JOB_STATUS_SPOOLING;
    DWORD pages = 0;
    DWORD bytes = 0;
    bool page_open = false;
    bool cancelled = false;
    bool drawn = false; // a PDF drawn through a printer DC, not raw bytes
    int fd = -1;
    // Bytes written but not yet in the file: a printer fed a few hundred bytes at a time would
    // otherwise cost a system call for each piece.
    std::string unwritten;
    std::string temp_path;
    std::string output_path; // the document's own output file, when it names one
    // A file printer's output named by the document (a bare file name as its output): a
    // document printed again under the same name replaces the first, so that a printing
    // repeated after a crash leaves one output.
    std::string output_name;
};

struct PrinterHandle {
    PrinterConfig printer;
    std::shared_ptr<Job> job; // the document this handle is spooling, if any
    // Set when a print provider opened the printer: every call goes to its table, with the
    // handle the provider gave out.
    const PRINTPROVIDOR* providor = nullptr;
    HANDLE providor_handle = nullptr;
};

// The lock over every job and handle of the process.
std::mutex& spooler_mutex();
std::shared_ptr<PrinterHandle> find_printer_handle(HANDLE handle);
// The handle when a print provider owns it, else null (the last error untouched).
std::shared_ptr<PrinterHandle> provided_printer(HANDLE handle);
// A new printer handle (null when the table is full).
HANDLE insert_printer_handle(std::shared_ptr<PrinterHandle> printer);
// The jobs being spooled for a printer, oldest first (lock held by the caller).
std::vector<std::shared_ptr<Job>> jobs_of(std::string_view printer);
// Tells the spooler that the job on this handle is a drawn page description (a PDF).
void mark_job_drawn(HANDLE handle);
// The default DEVMODE of a printer.
DEVMODEA default_devmode(std::string_view printer);

} // namespace kvt::print
