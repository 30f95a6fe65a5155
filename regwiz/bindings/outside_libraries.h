// The outside libraries as the wizard calls them: the communications library (sessions,
// printing, graphics, file helpers), the archive library and the slide-show wait routine.
// The wizard reaches them only through these interfaces; the libraries themselves are
// loaded and bound elsewhere.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace regwiz {

// Session results the communications library reports.
enum class SessionResult : int {
    success = 0,
    success_with_archive = 264,
    success_other = 265,
    cancelled = 257,
    already_registered = 258,
    go_back = 272,
    no_phone_line = 274,
    aborted = -1,
};

inline constexpr std::uint16_t app_flags_plain = 0xCA00;
inline constexpr std::uint16_t app_flags_with_system_info = 0xCA90;

class CommsLibrary {
  public:
    virtual ~CommsLibrary() = default;

    virtual void register_application(const std::string& wizard_ini,
                                      bool with_system_info) = 0;       // 38, 100
    virtual bool file_exists(const std::string& path) = 0;              // 65
    virtual std::string resolve_path(const std::string& path) = 0;      // 200
    virtual std::string comms_ini_file() = 0;                           // 117
    virtual void write_system_information(const std::string& path) = 0; // 218
    virtual void show_graphic(HWND owner, const std::string& path) = 0; // 86
    virtual int print_form(HWND owner, const std::string& answers, const std::string& form,
                           int kind) = 0;                                             // 120
    virtual bool print_was_cancelled(const std::string& answers) = 0;                 // 207
    virtual void set_screen_option(int option) = 0;                                   // 172
    virtual std::uintptr_t begin_session(HWND owner, const std::string& answers) = 0; // 173
    virtual void end_session() = 0;                                                   // 174
    virtual void abort_session() = 0;                                                 // 210
    virtual void send_registration(HWND owner) = 0;                                   // 226
    virtual void send_feedback(HWND owner, const std::string& bucket) = 0;            // 238
    virtual void run_modem_diagnostics(HWND owner) = 0;                               // 229
    virtual int session_result() = 0;                                                 // 227
    virtual void store_pin_id(const std::string& pin) = 0;                            // 232
    // Status messages go to the window as `message`; (nullptr, 0) stops them.          // 185
    virtual void status_window(HWND window, UINT message) {}
    virtual void screen_opened(HWND dialog) {} // 61, plain mode
    // The access-number lists: mode 0 fills, 1 the country changed, 2 the city changed. // 217
    virtual void fill_access_numbers(int mode, HWND countries, HWND cities, DWORD* state) {}
    virtual void store_access_number(const std::string& country, const std::string& city) {} // 219
};

// One member of an archive as the archive library lists it.
struct ArchiveMember {
    std::string name;
};

class ArchiveLibrary {
  public:
    virtual ~ArchiveLibrary() = default;
    // None when the archive cannot be read.
    virtual std::optional<std::vector<ArchiveMember>> list(const std::string& archive) = 0;
    // Extracts the named members into `directory`; false on failure.
    virtual bool extract(const std::string& archive, const std::vector<std::string>& names,
                         const std::string& directory) = 0;
};

// The wait routine of a session: a slide-show library's ScriptWait, or the screen itself.
class SessionWait {
  public:
    virtual ~SessionWait() = default;
    virtual int wait(HWND owner) = 0; // the session result, -1 to abort
};

} // namespace regwiz
