// The server log: lines with the time, written to the log file and shown in the "Server
// Logging" window, an MDI child holding one list box.
#pragma once

#include "afx/frame.h"

#include <string>

namespace lpdpanel {

class LogWindow;

struct LogSettings {
    bool to_screen = false;
    bool to_file = false;
    bool append = false;
    std::string file_name;
};

// The logging keys of the server's section, with LogFileName's defaults.
LogSettings read_log_settings();
// PRTLOG.TXT in the first writable configuration directory, else in the root directory.
std::string default_log_file();

class ServerLog {
  public:
    LogSettings& settings() { return settings_; }
    // One line (at most 255 characters) to the file and the window, as the settings say.
    void write(const std::string& line);
    // Creates the log file anew, empty.
    void start_new_file() const;

    void set_window(LogWindow* window) { window_ = window; }
    LogWindow* window() const { return window_; }

  private:
    LogSettings settings_;
    LogWindow* window_ = nullptr;
};

class LogWindow : public afx::Mapped<LogWindow, afx::MdiChild> {
  public:
    explicit LogWindow(ServerLog& log) : log_(log) {}
    static std::span<const afx::MapEntry<LogWindow>> message_map();

    // Made in the frame at its saved place; null when it could not be made.
    static LogWindow* open(afx::MdiFrame& frame, ServerLog& log);

    void add_line(const std::string& line);
    HWND list() const { return list_; }
    int line_count() const;
    int selected_count() const;

    void on_copy();
    void on_clear();
    void on_update_copy(afx::CmdUI& ui);
    void on_update_clear(afx::CmdUI& ui);

  protected:
    bool create_parts(const CREATESTRUCTA& cs) override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    ServerLog& log_;
    HWND list_ = nullptr;
};

// Where a child window lies within the frame's client area, and its WinState.
void save_child_placement(HWND child, const std::string& section);

} // namespace lpdpanel
