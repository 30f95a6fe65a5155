// The panel's main frame: an MDI frame that starts the command processor, opens a window per
// queue, hears the workers' and the command processor's notifications, keeps the server log,
// and stops every server process when it ends.
#pragma once

#include "afx/control_bars.h"
#include "afx/frame.h"
#include "server_log.h"
#include "server_watch.h"

#include <string>

namespace lpdpanel {

class QueueWindow;

class MainFrame : public afx::Mapped<MainFrame, afx::MdiFrame> {
  public:
    static std::span<const afx::MapEntry<MainFrame>> message_map();

    // Makes the frame (starting the command processor); false, after a message box, when the
    // command processor could not be started.
    bool create();
    // The start-up after the frame is shown: the log and one window per queue.
    void open_windows();

    ServerLog& log() { return log_; }
    // The queue's window, made the active one; null when no window has that title.
    QueueWindow* find_queue(const std::string& queue);
    QueueWindow* open_queue(const std::string& queue, const RECT* place, int index);
    // Opens or closes the server log window as the screen flag says.
    void show_log_window(bool show);

    LRESULT on_job_entered(WPARAM wparam, LPARAM lparam);
    LRESULT on_printing_job(WPARAM wparam, LPARAM lparam);
    LRESULT on_job_removed(WPARAM wparam, LPARAM lparam);
    LRESULT on_leftover_jobs(WPARAM wparam, LPARAM lparam);
    LRESULT on_server_error(WPARAM wparam, LPARAM lparam);
    LRESULT on_job_too_large(WPARAM wparam, LPARAM lparam);
    LRESULT on_job_unknown_queue(WPARAM wparam, LPARAM lparam);
    LRESULT on_job_incomplete(WPARAM wparam, LPARAM lparam);
    LRESULT on_query_end_session(WPARAM wparam, LPARAM lparam);
    void on_new_queue();
    void on_startup();
    void on_logging();
    void on_about();
    void on_help();

  protected:
    bool create_parts(const CREATESTRUCTA& cs) override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    // Starts the command processor; false, after a message box, when it could not be started.
    bool start_command_processor();
    // Starts again a server that ended without being asked, and watches the ones not yet
    // watched.
    void check_servers();
    void shut_down();
    void save_queue_placements();

    WatchedServer command_processor_;

    afx::ToolBar toolbar_;
    afx::StatusBar status_bar_;
    ServerLog log_;
};

} // namespace lpdpanel
