// The library-wide state of the survey (one copy per process) and the internal, formatting
// forms of the log and note routines that the tests and probes use.
#pragma once

#include "sysprobe.h"

#include <array>
#include <string>

namespace sysprobe {

inline constexpr const char* survey_title = "PC-Ombrix Configuration Survey";
inline constexpr size_t text_buffer_size = 512;

struct SurveyState {
    int survey_state = SURVEY_PASSED;
    HFILE log = HFILE_ERROR;
    std::string log_path;
    int error_count = 0;
    std::string version_word;
    HINSTANCE module = nullptr;
    std::array<char, text_buffer_size> note{};
    std::array<char, text_buffer_size> line{};
};

SurveyState& state();

// printf-style forms; texts longer than the 512-byte buffers are cut.
int log_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int log_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
int note_warning(HWND parent, const char* title, const char* hint, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int note_error(HWND parent, const char* title, const char* hint, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The local time as "Thu May 16 10:01:42 1996".
std::string survey_date();

// The three tests of SystemTest; each is skipped by its caller once the state is failed.
void operating_system_test(HWND parent);
void resources_test(HWND parent);
void installed_software_test(HWND parent, bool expect_installed);

} // namespace sysprobe
