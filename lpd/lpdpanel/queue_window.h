// A queue's window in the panel: the printer and state labels and the job list (a form), the
// queue's print worker started with it and stopped with it, and the queue and job commands
// carried out as requests to that worker.
#pragma once

#include "afx/dialog.h"
#include "afx/frame.h"
#include "lpdcom32.h"
#include "server_watch.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace lpdpanel {

class ServerLog;

// The text of a job's line: the short listing line with rank 0, without its line end.
std::string job_line_text(const PRINT_CONTROL_BLOCK& job);

class JobForm : public afx::FormView {
  public:
    JobForm();
    HWND list() const { return item(IDC_JOB_LIST_ID); }
    void show_state(unsigned flags);
    void show_printer(const std::string& printer);
    // The list's horizontal extent follows its widest line: measured again over every line,
    // or widened for one new line (a job entering measures only its own line).
    void update_extent();
    void widen_for(const std::string& line);
    bool is_widest(const std::string& line) const;
    int extent() const { return extent_; }

  protected:
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    static constexpr int IDC_JOB_LIST_ID = 1053;
    void lay_out(int width, int height);
    int line_width(HDC dc, const std::string& line) const;
    int extent_ = 0;
};

class QueueWindow : public afx::Mapped<QueueWindow, afx::MdiChild> {
  public:
    // Queue flags.
    static constexpr unsigned paused = 1u << 1;
    static constexpr unsigned not_accepting = 1u << 2;

    QueueWindow(std::string queue, ServerLog& log) : queue_(std::move(queue)), log_(log) {}
    static std::span<const afx::MapEntry<QueueWindow>> message_map();

    // Opens the window (the n-th queue's default place unless one is saved) and starts its
    // worker, back once the worker serves the queue (or after a bound); null, after a message
    // box, when the worker could not be started.
    static QueueWindow* open(afx::MdiFrame& frame, const std::string& queue, ServerLog& log,
                             const RECT* default_place, int index);

    const std::string& queue() const { return queue_; }
    unsigned flags() const { return flags_; }
    JobForm* form() const { return static_cast<JobForm*>(view()); }
    HWND worker() const;

    void add_job(const PRINT_CONTROL_BLOCK& job);
    void mark_printing(int job_number);
    void remove_job(int job_number);
    // The client's number of the listed job that the worker numbers `job_number` (that number
    // when the job is not listed).
    int client_number(int job_number) const;
    // Index of the job's line, -1 when it has none.
    int line_of(int job_number) const;
    std::vector<int> selected_lines() const;
    int line_state(int line) const;

    // Watches the worker once its window is there; one that ended without being asked is
    // started again with the queue's jobs, holds and flags as the window shows them.
    void check_worker();

    // After the queue was renamed or its printer changed.
    void retitle(const std::string& queue);
    void refresh_printer();

    void on_toggle_accepting();
    void on_toggle_printing();
    void on_hold_jobs();
    void on_continue_jobs();
    void on_delete_jobs();
    void on_delete_queue();
    void on_queue_setup();
    void on_spool_directory();
    void on_access();
    void on_disk_allocation();
    void on_update_accept(afx::CmdUI& ui);
    void on_update_stop_accepting(afx::CmdUI& ui);
    void on_update_print(afx::CmdUI& ui);
    void on_update_stop_printing(afx::CmdUI& ui);
    void on_update_hold(afx::CmdUI& ui);
    void on_update_continue(afx::CmdUI& ui);
    void on_update_delete_jobs(afx::CmdUI& ui);

  protected:
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    LRESULT send_worker(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
    void set_line(int line, const std::string& text, int job_number, int state);
    std::string line_text(int line) const;
    void restart_worker();
    void hold_line(int line, int job_number);

    std::string queue_;
    ServerLog& log_;
    unsigned flags_ = 0;
    bool closing_logged_ = false;
    std::map<int, int> client_numbers_; // the worker's job number to the client's
    WatchedServer worker_process_;
    // Jobs held when the worker ended, held again as the new worker lists them.
    std::set<int> held_before_restart_;
};

} // namespace lpdpanel
