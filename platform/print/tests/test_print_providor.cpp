// A print provider for the router tests: it owns the printers whose names begin with "TESTQ",
// writes every call it gets into a log the test reads, and fails every call on "TESTQ-FAIL"
// with a code of its own so that the test sees the codes come back.
#include "win/kernel.h"
#include "win/spool.h"

#include <cstring>
#include <string>

namespace {

// One log for the whole module, never cleared or destroyed, so entries from earlier tests stay in
// front of newer ones.
std::string& log() {
    static auto& s = *new std::string;
    return s;
}

constexpr DWORD fail_code = 0x2F00; // a code no layer sets by itself
// Made-up values that are only compared and never followed. Nothing is kept per open, so all
// working printers share one handle value.
HANDLE failing = reinterpret_cast<HANDLE>(uintptr_t(0x7770));
HANDLE working = reinterpret_cast<HANDLE>(uintptr_t(0x7700));

// Logs the call before judging the handle, so failing calls are recorded as well. A handle that is
// neither of the two is refused without a code.
BOOL answer(HANDLE h, const char* call) {
    log() += call;
    log() += ';';
    if (h == failing) {
        SetLastError(fail_code);
        return FALSE;
    }
    return h == working;
}

BOOL WINAPI open_printer(LPSTR name, LPHANDLE out, LPPRINTER_DEFAULTSA) {
    if (strncmp(name, "TESTQ", 5) != 0) return FALSE; // not ours: no code
    // Refused names return before the log line, so an "Open" entry stands only for a printer that
    // was really opened.
    if (strcmp(name, "TESTQ-DENIED") == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    log() += "Open " + std::string(name) + ';';
    *out = strcmp(name, "TESTQ-FAIL") == 0 ? failing : working;
    return TRUE;
}
BOOL WINAPI set_job(HANDLE h, DWORD job, DWORD, LPBYTE, DWORD command) {
    // Details go in ahead of the call's name, which answer() adds with the semicolon: job 7 with
    // command 3 reads "job 7 command 3 SetJob;".
    log() += "job " + std::to_string(job) + " command " + std::to_string(command) + ' ';
    return answer(h, "SetJob");
}
BOOL WINAPI get_job(HANDLE h, DWORD, DWORD, LPBYTE, DWORD, LPDWORD needed) {
    *needed = 104;
    return answer(h, "GetJob");
}
BOOL WINAPI enum_jobs(HANDLE h, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD needed,
                      LPDWORD returned) {
    *needed = 0;
    *returned = 0;
    return answer(h, "EnumJobs");
}
// As in get_job and write_printer, the output value is stored before answer() decides, so the test
// can see it arrive even with a failure.
BOOL WINAPI get_printer(HANDLE h, DWORD, LPBYTE, DWORD, LPDWORD needed) {
    *needed = 84;
    return answer(h, "GetPrinter");
}
BOOL WINAPI enum_printers(DWORD, LPSTR name, DWORD, LPBYTE, DWORD, LPDWORD needed,
                          LPDWORD returned) {
    if (strncmp(name, "TESTQ", 5) != 0) return FALSE;
    *needed = 0;
    *returned = 7;
    // Logged here directly because enumeration by name has no handle for answer() to judge.
    log() += "EnumPrinters;";
    return TRUE;
}
// Reads info as a DOC_INFO_1A whatever the level says. The 42 is the job number that the test
// expects back.
DWORD WINAPI start_doc(HANDLE h, DWORD, LPBYTE info) {
    log() += std::string("doc ") + reinterpret_cast<DOC_INFO_1A*>(info)->pDocName + ' ';
    return answer(h, "StartDocPrinter") ? 42 : 0;
}
BOOL WINAPI start_page(HANDLE h) {
    return answer(h, "StartPagePrinter");
}
BOOL WINAPI write_printer(HANDLE h, LPVOID data, DWORD count, LPDWORD written) {
    // The data has no terminator to rely on, so the text is built from the count.
    log() += std::string(static_cast<const char*>(data), count) + ' ';
    *written = count;
    return answer(h, "WritePrinter");
}
BOOL WINAPI end_page(HANDLE h) {
    return answer(h, "EndPagePrinter");
}
BOOL WINAPI abort_printer(HANDLE h) {
    return answer(h, "AbortPrinter");
}
BOOL WINAPI read_printer(HANDLE h, LPVOID, DWORD, LPDWORD read) {
    *read = 0;
    return answer(h, "ReadPrinter");
}
BOOL WINAPI end_doc(HANDLE h) {
    return answer(h, "EndDocPrinter");
}
BOOL WINAPI close_printer(HANDLE h) {
    return answer(h, "ClosePrinter");
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI InitializePrintProvidor(LPPRINTPROVIDOR table, DWORD size, LPSTR path) {
    // Starts as all zeros, so any entry not filled in below reaches the router as null.
    PRINTPROVIDOR own{};
    own.fpOpenPrinter = open_printer;
    own.fpSetJob = set_job;
    own.fpGetJob = get_job;
    own.fpEnumJobs = enum_jobs;
    own.fpGetPrinter = get_printer;
    own.fpEnumPrinters = enum_printers;
    own.fpStartDocPrinter = start_doc;
    own.fpStartPagePrinter = start_page;
    own.fpWritePrinter = write_printer;
    own.fpEndPagePrinter = end_page;
    own.fpAbortPrinter = abort_printer;
    own.fpReadPrinter = read_printer;
    own.fpEndDocPrinter = end_doc;
    own.fpClosePrinter = close_printer;
    // Copies the smaller of the two sizes: a router with a shorter table is not overrun, and one
    // with a longer table keeps its own extra entries.
    memcpy(table, &own, size < sizeof(own) ? size : sizeof(own));
    log() += "Init " + std::string(path) + ';';
    return TRUE;
}

// The pointer leads into the live log, and the next logged call may move or change the text, so
// callers copy it at once.
KVT_API const char* WINAPI TestProvidorLog() {
    return log().c_str();
}
}
