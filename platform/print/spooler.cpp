// The spooler calls: printer handles, documents written to a temporary spool file and
// delivered at their end (renamed into a file printer's directory or handed to lp), jobs.
#include "spooler.h"

#include "port_printers.h"
#include "print_providors.h"

#include "dos_path.h"
#include "handle_table.h"
#include "last_error.h"
#include "root.h"
#include "win/kernel.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Carries documents from the Win32 printer calls to a directory, a CUPS queue or a port.
// OpenPrinterA yields a handle, StartDocPrinterA attaches a job with a locked temporary file to
// it, WritePrinter fills that file through a buffer, and EndDocPrinter delivers it; AbortPrinter,
// or closing the handle early, throws it away. Calls on a handle that belongs to a print provider
// are passed to that provider's function table instead. The handle table and job list are shared
// by the whole process, and jobs are touched under spooler_mutex, which is not recursive.
extern char** environ;

namespace kvt::print {
namespace {

// A job is in the list from StartDocPrinterA until it is ended, aborted or its handle is closed,
// and its handle shares ownership of it meanwhile. Numbers start at 1 because StartDocPrinterA
// returns 0 for failure.
struct SpoolerState {
    HandleTable<PrinterHandle> handles;
    std::vector<std::shared_ptr<Job>> jobs;
    DWORD next_job_number = 1;
    // The directories this process has cleared of abandoned job files.
    std::set<std::string> swept;
};

SpoolerState& state() {
    // Allocated once and never destroyed, so a thread still printing while the process exits does
    // not find the tables already torn down.
    static auto& s = *new SpoolerState;
    return s;
}

bool make_directories(const std::string& path) {
    // Starting at 1 skips the leading slash: "/a/b" makes "/a" and then "/a/b". A part that
    // already exists counts as made.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        // Spooled jobs are the user's own: a directory made for them is private.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A document name as a file name: printable, short, never a path.
std::string file_name_part(std::string_view document) {
    std::string out;
    // Each byte outside the plain set becomes an underscore and at most 48 are kept. Leading dots
    // go last, so that the file is not hidden: ".My Report/1" becomes "My_Report_1", and "..."
    // leaves nothing and becomes "job".
    for (char c : document) {
        if (out.size() >= 48) break;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        out += plain ? c : '_';
    }
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    return out.empty() ? "job" : out;
}

std::string spool_directory(const PrinterConfig& printer) {
    // A file printer spools in its own output directory, so that the finished file can be linked
    // or renamed into place there; neither works across file systems.
    return printer.kind == PrinterKind::file ? printer.output_dir : root_dir() + "/spool";
}

constexpr size_t job_buffer_size = 64 * 1024;

// The whole of `count` bytes to the job's file; false with the last error set when it failed.
bool write_all(int fd, const char* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
        // interrupted call is repeated, and one that takes nothing is reported as a full disk.
        ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            kvt::set_last_error_from_errno(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool write_unwritten(Job& job) {
    bool written = write_all(job.fd, job.unwritten.data(), job.unwritten.size());
    job.unwritten.clear();
    return written;
}

// Drops the document along with its buffer, descriptor and temporary file. It may be called at any
// stage: a descriptor of -1 and an empty temp_path mean that part has already been closed,
// delivered or removed.
void discard(Job& job) {
    job.unwritten.clear();
    if (job.fd >= 0) close(job.fd);
    job.fd = -1;
    if (!job.temp_path.empty()) unlink(job.temp_path.c_str());
    job.temp_path.clear();
}

constexpr std::string_view temp_prefix = ".~kvtjob-";
constexpr std::string_view temp_suffix = ".part";

// A job file is locked by its writer for as long as the writer lives: one nobody holds is the
// half-written document of a process that ended without ending it (killed, say), which would
// lie beside the output for ever. Only regular files are looked at, never through a link.
void sweep_abandoned(const std::string& directory) {
    // Each directory is swept once per process, when the first document is started there. The set
    // is changed here without a lock of its own, so the caller must hold spooler_mutex.
    if (!state().swept.insert(directory).second) return;
    DIR* listing = opendir(directory.c_str());
    if (!listing) return;
    const int at = dirfd(listing);
    while (dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(temp_prefix) || !name.ends_with(temp_suffix)) continue;
        // O_NONBLOCK keeps a FIFO that happens to bear such a name from hanging the open, and
        // O_NOFOLLOW refuses a symbolic link.
        int fd = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        // The lock attempt fails while a writer holds the file, this process's own jobs included,
        // since flock belongs to the open file and not to the process. Device and inode are
        // compared once the lock is held, so that the name is removed only if it still leads to
        // the file that was locked.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            unlinkat(at, entry->d_name, 0);
        close(fd);
    }
    closedir(listing);
}

// Makes the job's file under a fresh name and locks it; a name swept away by another process
// between the two is given up for another.
int make_job_file(std::string& path, const std::string& pattern) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // mkostemps overwrites the X characters in place, so each attempt has to start from the
        // untouched pattern.
        path = pattern;
        int fd = mkostemps(path.data(), int(temp_suffix.size()), O_CLOEXEC);
        if (fd < 0) return fd;
        struct stat opened {
        }, named{};
        // Between creation and locking, another process's sweep may lock the new file and unlink
        // it. The descriptor would still work, but the document would have no name left to
        // deliver, so the name must lead to the same inode before the file is used.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 &&
            lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            return fd;
        close(fd);
    }
    // Set explicitly because the caller reads errno, and the calls in the loop may have left any
    // value there. ENOENT in particular would make StartDocPrinterA create directories and try
    // again.
    errno = EAGAIN;
    return -1;
}

// The argument must not refer to an element of the list itself, since std::remove compares against
// it while moving elements. Callers pass the handle's pointer or a copy of their own.
void forget(const std::shared_ptr<Job>& job) {
    auto& jobs = state().jobs;
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
}

// Gives the finished spool file its final name without replacing anything already there; a
// document that named its output replaces its own output of that name.
bool publish_file(Job& job, const std::string& directory, const std::string& exact_path) {
    // The process and job numbers keep equal document names apart: "Report 1" as job 7 of process
    // 4321 becomes "Report_1-4321-7.prn", or ".pdf" when the job was drawn.
    std::string base = file_name_part(job.document) + "-" + std::to_string(getpid()) + "-" +
                       std::to_string(job.id);
    std::string extension = job.drawn ? ".pdf" : ".prn";
    if (!job.output_name.empty() && exact_path.empty()) {
        const std::string target = directory + "/" + job.output_name + extension;
        if (rename(job.temp_path.c_str(), target.c_str()) != 0) {
            set_last_error_from_errno();
            return false;
        }
        // An empty temp_path says the file has been delivered, so a later discard has nothing to
        // unlink.
        job.temp_path.clear();
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string target =
            !exact_path.empty() ? exact_path
            : attempt == 0      ? directory + "/" + base + extension
                           : directory + "/" + base + "~" + std::to_string(attempt) + extension;
        // A full path given by the program is used as it stands, and rename replaces a file
        // already there.
        if (!exact_path.empty()) {
            if (rename(job.temp_path.c_str(), target.c_str()) == 0) break;
            set_last_error_from_errno();
            return false;
        }
        // link fails with EEXIST where rename would replace the other file. The next attempt then
        // tries "~1" before the extension, while any other error ends the search. The temporary
        // name is dropped once the final one exists.
        if (link(job.temp_path.c_str(), target.c_str()) == 0) {
            unlink(job.temp_path.c_str());
            break;
        }
        if (errno != EEXIST) {
            set_last_error_from_errno();
            return false;
        }
    }
    job.temp_path.clear();
    return true;
}

bool hand_to_cups(Job& job, const std::string& queue) {
    std::vector<std::string> args{"lp", "-s", "-d", queue, "-t", job.document};
    // Bytes the program wrote itself are already in the printer's language, and "raw" makes CUPS
    // pass them on without filtering. A drawn job is a PDF and needs the filters.
    if (!job.drawn) args.insert(args.end(), {"-o", "raw"});
    args.push_back(job.temp_path);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the child has
    // been started.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    bool ok = posix_spawnp(&child, "lp", nullptr, nullptr, argv.data(), environ) == 0;
    if (ok) {
        pid_t waited;
        do waited = waitpid(child, &status, 0);
        while (waited < 0 &&
               errno == EINTR); // a signal must not turn a delivered job into a failure
        // Only a normal exit with status 0 counts as delivered; an lp that was killed or reported
        // an error does not.
        ok = waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // lp reads the file by name, so it is removed only after lp has exited. It goes on failure
    // too, and the document is then lost.
    unlink(job.temp_path.c_str());
    job.temp_path.clear();
    if (!ok) SetLastError(ERROR_NOT_READY);
    return ok;
}

// Runs fn on a local handle under spooler_mutex, or returns FALSE with ERROR_INVALID_HANDLE. The
// shared pointer keeps the handle's data alive if another thread closes it meanwhile. fn must not
// call anything that takes the mutex again, or the thread would wait for itself. Job numbers pass
// through the BOOL result unchanged, as it is an int.
template <typename Fn> BOOL with_handle(HANDLE handle, Fn&& fn) {
    auto printer = find_printer_handle(handle);
    if (!printer) return FALSE;
    std::lock_guard lock(spooler_mutex());
    return fn(*printer);
}

} // namespace

std::mutex& spooler_mutex() {
    static auto& m = *new std::mutex;
    return m;
}

std::shared_ptr<PrinterHandle> find_printer_handle(HANDLE handle) {
    auto printer = state().handles.get(handle_value(handle));
    if (!printer) SetLastError(ERROR_INVALID_HANDLE);
    return printer;
}

// Gives the handle only if it belongs to a print provider. A null result sets no error, because
// callers go on to the local path, which reports a bad handle itself.
std::shared_ptr<PrinterHandle> provided_printer(HANDLE handle) {
    auto printer = state().handles.get(handle_value(handle));
    return printer && printer->providor ? printer : nullptr;
}

HANDLE insert_printer_handle(std::shared_ptr<PrinterHandle> printer) {
    return kvt::handle_from_value<HANDLE>(state().handles.insert(std::move(printer)));
}

// Takes no lock, so the caller must hold spooler_mutex while the list is walked. The returned
// pointers keep their jobs alive even after they leave the list.
std::vector<std::shared_ptr<Job>> jobs_of(std::string_view printer) {
    std::vector<std::shared_ptr<Job>> out;
    for (auto& job : state().jobs)
        if (strcasecmp(job->printer.c_str(), std::string(printer).c_str()) == 0) out.push_back(job);
    return out;
}

// Marks the open document as drawn, which later gives it the ".pdf" extension and keeps "raw" out
// of the lp call. A bad handle, or one without a document, is ignored.
void mark_job_drawn(HANDLE handle) {
    auto printer = state().handles.get(handle_value(handle));
    std::lock_guard lock(spooler_mutex());
    if (printer && printer->job) printer->job->drawn = true;
}

DEVMODEA default_devmode(std::string_view printer) {
    DEVMODEA dm{};
    // The name is cut to leave room for the terminator, which is already there because the
    // structure starts zeroed.
    size_t n = std::min(printer.size(), size_t(CCHDEVICENAME - 1));
    std::copy_n(printer.begin(), n, dm.dmDeviceName);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_LETTER;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmPrintQuality = 300;
    dm.dmYResolution = 300;
    return dm;
}

} // namespace kvt::print

using namespace kvt::print;

extern "C" {

KVT_API BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter,
                                 LPPRINTER_DEFAULTSA pDefault) {
    if (!phPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phPrinter = nullptr;
    auto printer = pPrinterName ? find_printer(pPrinterName) : std::nullopt;
    if (!printer && pPrinterName) {
        // Names the local spooler does not know may belong to a print provider.
        if (auto routed = open_through_providors(pPrinterName, phPrinter, pDefault)) return *routed;
        return FALSE;
    }
    if (!printer) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    // Only the datatype of the defaults is looked at for a local printer. RAW is the one accepted,
    // in any case, and leaving it out means the same.
    if (pDefault && pDefault->pDatatype && strcasecmp(pDefault->pDatatype, "RAW") != 0) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return FALSE;
    }
    auto handle = std::make_shared<PrinterHandle>();
    handle->printer = std::move(*printer);
    uint32_t id = state().handles.insert(std::move(handle));
    // An id of 0 means the table took no entry; it could not be told from a null handle either.
    if (!id) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *phPrinter = kvt::handle_from_value<HANDLE>(id);
    return TRUE;
}

KVT_API BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    // The handle leaves the table first, so no new call can find it while its document is being
    // dropped. Calls already under way hold their own reference.
    auto printer = state().handles.remove(kvt::handle_value(hPrinter));
    if (!printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (printer->providor)
        return call_slot(printer->providor->fpClosePrinter, printer->providor_handle);
    std::lock_guard lock(spooler_mutex());
    // A document never ended is abandoned, not delivered half-written.
    if (printer->job) {
        discard(*printer->job);
        forget(printer->job);
        printer->job.reset();
    }
    return TRUE;
}

KVT_API DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    // Provider handles are sorted out before the local checks and without spooler_mutex, so a
    // provider may call the spooler again.
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpStartDocPrinter, routed->providor_handle, Level,
                         pDocInfo);
    // A port printer refuses a document at once when its port leads nowhere, so the program
    // stops before it draws a page.
    if (auto local = find_printer_handle(hPrinter); local &&
                                                    local->printer.kind == PrinterKind::port &&
                                                    !port_connected(local->printer.target)) {
        refuse_unconnected(local->printer);
        return 0;
    }
    return with_handle(hPrinter, [&](PrinterHandle& printer) -> DWORD {
        if (Level != 1) {
            SetLastError(ERROR_INVALID_LEVEL);
            return 0;
        }
        if (!pDocInfo) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // A handle carries one document at a time; the previous one must be ended or aborted
        // first.
        if (printer.job) {
            SetLastError(ERROR_INVALID_PRINTER_STATE);
            return 0;
        }
        auto* info = reinterpret_cast<const DOC_INFO_1A*>(pDocInfo);
        if (info->pDatatype && strcasecmp(info->pDatatype, "RAW") != 0) {
            SetLastError(ERROR_INVALID_DATATYPE);
            return 0;
        }
        auto job = std::make_shared<Job>();
        job->printer = printer.printer.name;
        job->document = info->pDocName ? info->pDocName : "";
        job->datatype = "RAW";
        GetLocalTime(&job->submitted);
        std::string directory = spool_directory(printer.printer);
        const std::string_view output = info->pOutputFile ? info->pOutputFile : "";
        if (!output.empty() && output.find_first_of(":\\/") == std::string_view::npos) {
            // A bare name is the output's name in the printer's own place: a file printer's
            // directory (a CUPS queue has no names to give).
            if (printer.printer.kind == PrinterKind::file)
                job->output_name = file_name_part(output);
        } else if (!output.empty()) {
            auto exact = kvt::linux_path_from_dos(info->pOutputFile);
            if (!exact) return 0;
            // The temporary file goes beside the requested one, so the final rename stays within
            // one file system: "/home/u/out.prn" spools in "/home/u".
            directory = exact->substr(0, exact->rfind('/'));
            job->output_path = *exact;
        }
        // An unpredictable name, made fresh: a name planted beside the output (a link to a
        // file of ours) is never written through. The directory is made when it is missing.
        const std::string temp_pattern =
            directory + "/" + std::string(temp_prefix) + "XXXXXX" + std::string(temp_suffix);
        sweep_abandoned(directory);
        job->fd = make_job_file(job->temp_path, temp_pattern);
        // Directories are made only after a first attempt has failed for want of one. If making
        // them fails, errno still holds that reason for the report below.
        if (job->fd < 0 && errno == ENOENT && make_directories(directory))
            job->fd = make_job_file(job->temp_path, temp_pattern);
        job->id = state().next_job_number++;
        if (job->fd < 0) {
            job->temp_path.clear();
            kvt::set_last_error_from_errno();
            return 0;
        }
        // The job becomes visible to other calls only now, with its file open and locked. A failed
        // start leaves the handle free for another try.
        printer.job = job;
        state().jobs.push_back(job);
        return job->id;
    });
}

KVT_API BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpStartPagePrinter, routed->providor_handle);
    return with_handle(hPrinter, [](PrinterHandle& printer) -> BOOL {
        if (!printer.job) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return FALSE;
        }
        if (printer.job->cancelled) {
            SetLastError(ERROR_PRINT_CANCELLED);
            return FALSE;
        }
        printer.job->page_open = true;
        ++printer.job->pages;
        return TRUE;
    });
}

KVT_API BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpEndPagePrinter, routed->providor_handle);
    return with_handle(hPrinter, [](PrinterHandle& printer) -> BOOL {
        if (!printer.job) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return FALSE;
        }
        // The page is closed before the cancelled check, so a cancelled document is not left with
        // a page open.
        printer.job->page_open = false;
        if (printer.job->cancelled) {
            SetLastError(ERROR_PRINT_CANCELLED);
            return FALSE;
        }
        return TRUE;
    });
}

KVT_API BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpWritePrinter, routed->providor_handle, pBuf, cbBuf,
                         pcWritten);
    // Failures below then report nothing written; a provider fills in the count itself.
    if (pcWritten) *pcWritten = 0;
    return with_handle(hPrinter, [&](PrinterHandle& printer) -> BOOL {
        Job* job = printer.job.get();
        if (!job) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return FALSE;
        }
        if (job->cancelled) {
            SetLastError(ERROR_PRINT_CANCELLED);
            return FALSE;
        }
        if (!pBuf && cbBuf) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Bytes already waiting must reach the file before newer ones. With 60000 waiting and
        // 10000 arriving, 70000 exceeds 65536, so the buffer is written out first and then holds
        // just the 10000. A block of 65536 or more skips the buffer, which is empty by then.
        if (job->unwritten.size() + cbBuf > job_buffer_size && !write_unwritten(*job)) return FALSE;
        if (cbBuf >= job_buffer_size) {
            if (!write_all(job->fd, static_cast<const char*>(pBuf), cbBuf)) return FALSE;
        } else {
            job->unwritten.append(static_cast<const char*>(pBuf), cbBuf);
        }
        // Counts bytes accepted, including those still waiting in the buffer.
        job->bytes += cbBuf;
        if (pcWritten) *pcWritten = cbBuf;
        return TRUE;
    });
}

KVT_API BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpEndDocPrinter, routed->providor_handle);
    // A port printer's finished document goes to its port after the lock is left: the provider
    // keeps the thread's windows alive while it sends, and they may call the spooler.
    std::shared_ptr<Job> for_port;
    PrinterConfig port_printer;
    BOOL ended = with_handle(hPrinter, [&](PrinterHandle& printer) -> BOOL {
        auto job = printer.job;
        if (!job) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return FALSE;
        }
        // The document is detached before anything can fail, so the handle can start another one
        // whatever becomes of this one.
        printer.job.reset();
        forget(job);
        if (job->cancelled) {
            discard(*job);
            SetLastError(ERROR_PRINT_CANCELLED);
            return FALSE;
        }
        if (!write_unwritten(*job)) {
            discard(*job);
            return FALSE;
        }
        // EINVAL means the file does not support syncing, which is no write failure. The close is
        // made either way, and its own error counts too, as some file systems report a failed
        // write only then.
        bool flushed = fsync(job->fd) == 0 || errno == EINVAL;
        flushed = close(job->fd) == 0 && flushed;
        // Keeps discard from closing the same number again, which by then could belong to another
        // file.
        job->fd = -1;
        if (!flushed) {
            kvt::set_last_error_from_errno();
            discard(*job);
            return FALSE;
        }
        // A document given an explicit output path goes to that file even on a port printer.
        if (printer.printer.kind == PrinterKind::port && job->output_path.empty()) {
            for_port = job;
            port_printer = printer.printer;
            return TRUE;
        }
        // An explicit path likewise overrides a CUPS queue. The output directory is empty for
        // printers other than file printers, but those get here only with an exact path, which
        // publish_file uses alone.
        bool delivered = printer.printer.kind == PrinterKind::cups && job->output_path.empty()
                             ? hand_to_cups(*job, printer.printer.target)
                             : publish_file(*job, printer.printer.output_dir, job->output_path);
        if (!delivered) discard(*job);
        return delivered;
    });
    if (!ended || !for_port) return ended;
    return send_to_port(port_printer, *for_port);
}

KVT_API BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpAbortPrinter, routed->providor_handle);
    return with_handle(hPrinter, [](PrinterHandle& printer) -> BOOL {
        if (!printer.job) {
            SetLastError(ERROR_SPL_NO_STARTDOC);
            return FALSE;
        }
        // Works for a cancelled document as well. The handle's pointer is reset last because the
        // two calls before it still use it.
        discard(*printer.job);
        forget(printer.job);
        printer.job.reset();
        return TRUE;
    });
}

KVT_API BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    // When PortQueue yields a handle, the same request is made again on that one. This happens
    // before with_handle, as the nested call may need the mutex itself.
    if (PortQueue port(hPrinter); port) return SetJobA(port.get(), JobId, Level, pJob, Command);
    if (auto routed = provided_printer(hPrinter))
        return call_slot(routed->providor->fpSetJob, routed->providor_handle, JobId, Level, pJob,
                         Command);
    return with_handle(hPrinter, [&](PrinterHandle& printer) -> BOOL {
        if (Level != 0) {
            SetLastError(ERROR_INVALID_LEVEL);
            return FALSE;
        }
        for (auto& job : jobs_of(printer.printer.name)) {
            if (job->id != JobId) continue;
            switch (Command) {
            case JOB_CONTROL_CANCEL:
            case JOB_CONTROL_DELETE:
                // Cancelling only marks the job, because its handle is still writing to it. Later
                // page and write calls fail with ERROR_PRINT_CANCELLED, and the file is removed
                // when the document is ended, aborted or its handle closed.
                job->cancelled = true;
                job->status |= JOB_STATUS_DELETING;
                return TRUE;
            case JOB_CONTROL_PAUSE:
                job->status |= JOB_STATUS_PAUSED;
                return TRUE;
            case JOB_CONTROL_RESUME:
                job->status &= ~DWORD(JOB_STATUS_PAUSED);
                return TRUE;
            case JOB_CONTROL_RESTART:
                return TRUE;
            default:
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    });
}

KVT_API BOOL WINAPI GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer) {
    if (!pcchBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = default_printer_name();
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The count includes the terminator, so "LPT1 Printer" with its 12 characters needs 13. A
    // missing or short buffer gets that count back, which lets a caller ask for the size first.
    DWORD needed = DWORD(name.size() + 1);
    if (!pszBuffer || *pcchBuffer < needed) {
        *pcchBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy_n(name.c_str(), needed, pszBuffer);
    *pcchBuffer = needed;
    return TRUE;
}

} // extern "C"
