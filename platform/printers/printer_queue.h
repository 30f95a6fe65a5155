// A printer's documents as the spooler reports them (for a connected port, the remote host's
// queue through the print provider), and the removal of one of them; each failure in words.
#pragma once

#include "printer_choices.h"

#include "win/types.h"

#include <string>
#include <vector>

namespace kvt::printers {

struct QueueJob {
    DWORD id = 0;
    std::string document;
    std::string owner;
    std::string status;
    DWORD position = 0;
    DWORD size = 0;
};

struct QueueRead {
    bool read = false;
    std::vector<QueueJob> jobs;
    std::string failure; // why the queue could not be read
};

QueueRead read_queue(const PrinterChoice& printer);

// Empty when the document was removed, else why not.
std::string cancel_job(const PrinterChoice& printer, DWORD job_id);

} // namespace kvt::printers
