// The survey log: opening it with a backup of the last one, committing it by reopening, and
// writing lines with every LF as CR LF, one byte per write.
#include "survey_state.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace sysprobe {
namespace {

// Keeps the survey log, one open file whose handle and path are in the shared state. log_note
// formats into the note buffer and passes it to log_print, which builds the full line in the line
// buffer and hands it to write_log_text. The two buffers must stay separate, as one is read while
// the other is filled. OpenLogFile has to come first: without an open log nothing is written and
// the result is 0. Formatting cuts a text to 511 characters and a terminator.
void format_into(std::array<char, text_buffer_size>& buffer, const char* format, va_list args) {
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
}

// Writes text to the open log; 0 with no log, -1 at the first failed write.
int write_log_text(std::string_view text) {
    auto& s = state();
    if (s.log == HFILE_ERROR) return 0;
    int written = 0;
    for (char c : text) {
        if (c == '\n') {
            if (_lwrite(s.log, "\r", 1) != 1) return -1;
            // The added CR counts as well, so "ok\n" returns 4.
            ++written;
        }
        if (_lwrite(s.log, &c, 1) != 1) return -1;
        ++written;
    }
    return written;
}

} // namespace

int log_print(const char* format, ...) {
    auto& s = state();
    if (s.log == HFILE_ERROR) return 0;
    va_list args;
    va_start(args, format);
    format_into(s.line, format, args);
    va_end(args);
    return write_log_text(s.line.data());
}

// Fills the note buffer even when no log is open, replacing the text of an earlier warning or
// error.
int log_note(const char* format, ...) {
    auto& s = state();
    va_list args;
    va_start(args, format);
    format_into(s.note, format, args);
    va_end(args);
    return log_print("    %s\n", s.note.data());
}

std::string survey_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // Weekdays and months count from 0, as the arrays do, and years from 1900: 96 gives 1996.
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", days[local.tm_wday],
                  months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

} // namespace sysprobe

using sysprobe::state;

extern "C" {

SYSPROBE_API HFILE WINAPI OpenLogFile(LPCSTR path) {
    auto& s = state();
    // An open log stays in use and the new path is ignored.
    if (s.log != HFILE_ERROR) return s.log;
    if (!path) return HFILE_ERROR;
    s.error_count = 0;
    // UpdateLogFile needs the path to open the file again.
    s.log_path = path;
    if (s.log_path.size() > 3) {
        // The last three characters give way to 001: "survey.log" becomes "survey.001". A path of
        // three characters or fewer gets no backup.
        std::string backup = s.log_path.substr(0, s.log_path.size() - 3) + "001";
        // MoveFileA fails when its target exists, so the older backup has to go first.
        DeleteFileA(backup.c_str());
        MoveFileA(path, backup.c_str());
    }
    s.log = _lcreat(path, 0);
    if (s.log == HFILE_ERROR) {
        char message[sysprobe::text_buffer_size];
        std::snprintf(message, sizeof message, "Could not open log file %s\n", path);
        MessageBoxA(nullptr, message, sysprobe::survey_title, MB_OK | MB_ICONERROR);
    }
    return s.log;
}

SYSPROBE_API void WINAPI CloseLogFile(HFILE handle) {
    // HFILE_ERROR is -1, so closing a log that never opened does nothing.
    if (handle < 0) return;
    _lclose(handle);
    auto& s = state();
    s.log = HFILE_ERROR;
}

SYSPROBE_API LONG WINAPI UpdateLogFile(void) {
    auto& s = state();
    if (s.log == HFILE_ERROR) return -1;
    _lclose(s.log);
    s.log = _lopen(s.log_path.c_str(), OF_READWRITE);
    // The state now holds no log, and later lines are dropped.
    if (s.log == HFILE_ERROR) return -1;
    // A reopened file starts at position 0, where the next line would overwrite the beginning. The
    // result is the length of the log.
    return _llseek(s.log, 0, 2);
}

SYSPROBE_API int WINAPI fPrint(LPCSTR text) {
    return sysprobe::log_print("%s", text ? text : "");
}

SYSPROBE_API int WINAPI fNote(LPCSTR text) {
    return sysprobe::log_note("%s", text ? text : "");
}

SYSPROBE_API int WINAPI GetErrorCount(void) {
    return state().error_count;
}

} // extern "C"
