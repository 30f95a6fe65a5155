// The session log: a temporary "TFTPSV" file in the temporary directory, copied onto the end
// of the log file in 512-byte pieces when the copy ends.
#include "session_log.h"

#include <cstdarg>
#include <cstdio>

namespace tftp {

SessionLog::~SessionLog() {
    stop();
}

void SessionLog::start(const std::string& log_file, bool debug, bool verbose) {
    debug_ = debug;
    verbose_ = verbose;
    // Opened now rather than at the end: by then the copy may have given up the rights the
    // log file needs.
    log_ = CreateFileA(log_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void SessionLog::line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line(format, args);
    va_end(args);
}

void SessionLog::block_line(const char* format, ...) {
    if (!verbose()) return;
    va_list args;
    va_start(args, format);
    write_line(format, args);
    va_end(args);
}

void SessionLog::write_line(const char* format, va_list args) {
    if (!enabled()) return;
    if (temp_ == INVALID_HANDLE_VALUE) {
        char directory[MAX_PATH] = "";
        char name[MAX_PATH] = "";
        if (!GetTempPathA(sizeof directory, directory) ||
            !GetTempFileNameA(directory, "TFTPSV", 0, name)) {
            stop();
            return;
        }
        temp_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Removed from its directory at once while the handle keeps it: nothing is left
        // behind if the copy dies, and no rights are needed to remove it at the end.
        DeleteFileA(name);
        if (temp_ == INVALID_HANDLE_VALUE) {
            stop();
            return;
        }
    }
    char text[600];
    int length = std::vsnprintf(text, sizeof text - 2, format, args);
    if (length < 0) return;
    if (length > int(sizeof text) - 3) length = int(sizeof text) - 3;
    text[length++] = '\r';
    text[length++] = '\n';
    DWORD written = 0;
    WriteFile(temp_, text, DWORD(length), &written, nullptr);
}

void SessionLog::finish() {
    append_session();
    stop();
}

void SessionLog::append_session() {
    if (temp_ != INVALID_HANDLE_VALUE && enabled()) {
        SetFilePointer(temp_, 0, nullptr, FILE_BEGIN);
        // One copy appends at a time, so two sessions ending together stay whole.
        bool locked = false;
        for (int attempt = 0; attempt < 200 && !locked; ++attempt) {
            locked = LockFile(log_, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
            if (!locked) Sleep(10);
        }
        SetFilePointer(log_, 0, nullptr, FILE_END);
        char piece[512];
        DWORD got = 0;
        while (ReadFile(temp_, piece, sizeof piece, &got, nullptr) && got > 0) {
            DWORD written = 0;
            if (!WriteFile(log_, piece, got, &written, nullptr) || written != got) break;
        }
        if (locked) UnlockFile(log_, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
    if (temp_ != INVALID_HANDLE_VALUE) {
        CloseHandle(temp_);
        temp_ = INVALID_HANDLE_VALUE;
    }
}

void SessionLog::stop() {
    if (temp_ != INVALID_HANDLE_VALUE) {
        CloseHandle(temp_);
        temp_ = INVALID_HANDLE_VALUE;
    }
    if (log_ != INVALID_HANDLE_VALUE) {
        CloseHandle(log_);
        log_ = INVALID_HANDLE_VALUE;
    }
}

} // namespace tftp
