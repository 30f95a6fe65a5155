// The queue window: its form, its worker's life, its job lines and the commands of the
// panel's Queue and Job menus.
#include "queue_window.h"

#include "kvtut32.h"
#include "main_frame.h"
#include "lpdpanel_ids.h"
#include "panel_dialogs.h"
#include "panel_texts.h"
#include "queue_list.h"
#include "server_log.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>

namespace lpdpanel {

namespace {

// A worker comes up in a fraction of a second; one that takes longer than this is not waited
// for, and the server answers "printer unknown" until it is there.
constexpr DWORD worker_start_limit_ms = 10000;

// The server serves a queue only once its worker's window exists: waits (bounded) for it, so
// that the queue takes jobs from the moment its window shows. Messages the worker sends while
// it starts (a question about left-over jobs) are answered meanwhile.
void wait_for_worker_window(const std::string& queue) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 512 ms.
    const DWORD started = GetTickCount();
    while (!FindWindowA(LPD_WORKER_CLASS, queue.c_str()) &&
           GetTickCount() - started < worker_start_limit_ms) {
        // No event announces the worker's window, so the search is repeated after 10 ms at the
        // latest, or sooner when a sent message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG unused;
        // PM_NOREMOVE leaves posted messages, such as clicks, in the queue for the normal message
        // loop.
        PeekMessageA(&unused, nullptr, 0, 0, PM_NOREMOVE); // serves the sent messages
    }
}

} // namespace

std::string job_line_text(const PRINT_CONTROL_BLOCK& job) {
    // The number shown is the client's, the one lpq lists and lprm takes; the worker's own
    // number stays in the line's item data for the requests made of the worker.
    PRINT_CONTROL_BLOCK shown = job;
    // Changed in a copy, so the caller's block keeps the worker's number, which add_job stores
    // beside the line.
    shown.server_job_number = job.client_job_number;
    std::array<char, 512> line{};
    BuildShortMessage(line.data(), 0, &shown, FALSE);
    std::string text = line.data();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

JobForm::JobForm() : afx::FormView(IDD_QUEUE_FORM) {}

LRESULT JobForm::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SIZE) lay_out(LOWORD(lparam), HIWORD(lparam));
    return afx::FormView::window_proc(message, wparam, lparam);
}

// Puts the printer and state labels side by side above the list. With width 400 and a state 60
// wide the divider goes to max(200, 332) = 332, leaving the state exactly 60; a state 300 wide
// gets the right half, from 200.
void JobForm::lay_out(int width, int height) {
    HWND printer = item(IDC_FORM_PRINTER), divider = item(IDC_FORM_DIVIDER),
         state = item(IDC_FORM_STATE);
    // A size message can arrive before the form's controls exist.
    if (!printer || !state || !list()) return;
    RECT label{};
    GetWindowRect(printer, &label);
    int line = std::max<int>(16, label.bottom - label.top);
    // The state is a word or three; the printer name is what needs the room.
    std::array<char, 64> state_text{};
    GetWindowTextA(state, state_text.data(), int(state_text.size()));
    HDC dc = GetDC(state);
    // A fresh DC holds the system font, so the label's own font is selected for measuring.
    // WM_GETFONT answers null when the control uses the system font, and the DC then keeps the one
    // it has.
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(state, WM_GETFONT, 0, 0)));
    const int state_width = line_width(dc, state_text.data());
    SelectObject(dc, old);
    ReleaseDC(state, dc);
    int divide = std::max(width / 2, width - state_width - 8);
    MoveWindow(printer, 4, 2, std::max(0, divide - 8), line, TRUE);
    if (divider) MoveWindow(divider, divide, 0, 1, line + 4, TRUE);
    MoveWindow(state, divide + 4, 2, std::max(0, width - divide - 8), line, TRUE);
    MoveWindow(list(), 0, line + 4, width, std::max(0, height - line - 4), TRUE);
}

// Joins the two flags into one text: stopped, paused, stopped and paused, or ready when neither is
// set.
void JobForm::show_state(unsigned flags) {
    std::string state;
    if (flags & QueueWindow::not_accepting) state = text(IDS_STOPPED);
    if (flags & QueueWindow::paused) state += text(state.empty() ? IDS_PAUSED : IDS_AND_PAUSED);
    if (state.empty()) state = text(IDS_READY);
    SetDlgItemTextA(hwnd(), IDC_FORM_STATE, state.c_str());
    RECT client{};
    GetClientRect(hwnd(), &client);
    // The divider's place depends on the width of the state text, so new text needs a new layout
    // even though the window's size is unchanged.
    lay_out(client.right, client.bottom);
}

void JobForm::show_printer(const std::string& printer) {
    SetDlgItemTextA(hwnd(), IDC_FORM_PRINTER, printer.empty() ? "None" : printer.c_str());
}

// Adds 4 pixels of margin, so text 100 wide counts as 104. The caller must have selected the
// control's font into the DC.
int JobForm::line_width(HDC dc, const std::string& line) const {
    SIZE size{};
    GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
    return size.cx + 4;
}

// Measures every line again, which is the one way the scroll range can shrink; widen_for only lets
// it grow. An empty list gets extent 0.
void JobForm::update_extent() {
    int count = int(SendMessageA(list(), LB_GETCOUNT, 0, 0));
    int widest = 0;
    if (count > 0) {
        HDC dc = GetDC(list());
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(list(), WM_GETFONT, 0, 0)));
        for (int i = 0; i < count; ++i) {
            LRESULT length = SendMessageA(list(), LB_GETTEXTLEN, WPARAM(i), 0);
            // A failed length query is negative and is treated as 0, which still leaves room for
            // the closing null.
            std::string line(size_t(std::max<LRESULT>(length, 0)) + 1, '\0');
            SendMessageA(list(), LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line.data()));
            line.resize(size_t(std::max<LRESULT>(length, 0)));
            widest = std::max(widest, line_width(dc, line));
        }
        SelectObject(dc, old);
        ReleaseDC(list(), dc);
    }
    extent_ = widest;
    SendMessageA(list(), LB_SETHORIZONTALEXTENT, WPARAM(extent_), 0);
}

// Tells whether taking this line away could narrow the list, so it has to be asked while extent_
// still covers the line. Lines that tie for widest all answer true, which costs no more than a
// needless new measurement.
bool JobForm::is_widest(const std::string& line) const {
    HDC dc = GetDC(list());
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(list(), WM_GETFONT, 0, 0)));
    int width = line_width(dc, line);
    SelectObject(dc, old);
    ReleaseDC(list(), dc);
    return width >= extent_;
}

// The cheap path for a line added or lengthened: one measurement instead of a pass over the whole
// list.
void JobForm::widen_for(const std::string& line) {
    HDC dc = GetDC(list());
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(list(), WM_GETFONT, 0, 0)));
    int width = line_width(dc, line);
    SelectObject(dc, old);
    ReleaseDC(list(), dc);
    if (width <= extent_) return;
    extent_ = width;
    SendMessageA(list(), LB_SETHORIZONTALEXTENT, WPARAM(extent_), 0);
}

// Both items of a pair, such as accept and stop accepting, run the same toggle. The update
// handlers enable just one of the two at a time, and that keeps the toggle in step with the item's
// meaning.
std::span<const afx::MapEntry<QueueWindow>> QueueWindow::message_map() {
    // Static, because the returned span points into this array after the call has ended.
    static constexpr std::array map{
        afx::on_command(IDM_ACCEPT_JOBS, &QueueWindow::on_toggle_accepting),
        afx::on_command(IDM_STOP_ACCEPTING, &QueueWindow::on_toggle_accepting),
        afx::on_command(IDM_PRINT_QUEUED, &QueueWindow::on_toggle_printing),
        afx::on_command(IDM_STOP_PRINTING, &QueueWindow::on_toggle_printing),
        afx::on_command(IDM_HOLD_JOBS, &QueueWindow::on_hold_jobs),
        afx::on_command(IDM_CONTINUE_JOBS, &QueueWindow::on_continue_jobs),
        afx::on_command(IDM_DELETE_JOBS, &QueueWindow::on_delete_jobs),
        afx::on_command(IDM_DELETE_QUEUE, &QueueWindow::on_delete_queue),
        afx::on_command(IDM_QUEUE_SETUP, &QueueWindow::on_queue_setup),
        afx::on_command(IDM_SPOOL_DIRECTORY, &QueueWindow::on_spool_directory),
        afx::on_command(IDM_ACCESS, &QueueWindow::on_access),
        afx::on_command(IDM_DISK_ALLOCATION, &QueueWindow::on_disk_allocation),
        afx::on_update(IDM_ACCEPT_JOBS, &QueueWindow::on_update_accept),
        afx::on_update(IDM_STOP_ACCEPTING, &QueueWindow::on_update_stop_accepting),
        afx::on_update(IDM_PRINT_QUEUED, &QueueWindow::on_update_print),
        afx::on_update(IDM_STOP_PRINTING, &QueueWindow::on_update_stop_printing),
        afx::on_update(IDM_HOLD_JOBS, &QueueWindow::on_update_hold),
        afx::on_update(IDM_CONTINUE_JOBS, &QueueWindow::on_update_continue),
        afx::on_update(IDM_DELETE_JOBS, &QueueWindow::on_update_delete_jobs),
    };
    return map;
}

// Builds the window, then its form, then starts the worker and waits for it, and last restores the
// minimised or maximised state. Returns null when the window, the form or the worker's program
// cannot be brought up; a worker that is merely slow does not count as a failure.
QueueWindow* QueueWindow::open(afx::MdiFrame& frame, const std::string& queue, ServerLog& log,
                               const RECT* default_place, int index) {
    // Without a given place the windows are staggered by 20 pixels: index 2 gives left and top 40,
    // right 380, bottom 340.
    RECT place = default_place ? *default_place
                               : RECT{20 * index, 20 * index, 20 * index + 340, 20 * index + 300};
    RECT saved{};
    // A saved place wins over the default, but only when it has a positive width and height.
    if (GetAppWindowSizeKVT(queue.c_str(), &saved) > 0 && saved.right > saved.left &&
        saved.bottom > saved.top)
        place = saved;
    auto* window = static_cast<QueueWindow*>(
        frame.create_child(std::make_unique<QueueWindow>(queue, log), queue, &place));
    if (!window) return nullptr;
    window->activate();

    auto form = std::make_unique<JobForm>();
    // The plain pointer is kept because the form's ownership passes to the window in set_view.
    JobForm* view = form.get();
    if (!view->create(window->hwnd())) {
        window->destroy();
        return nullptr;
    }
    window->set_view(std::move(form));
    log.write(formatted(IDS_QUEUE_STARTED, queue.c_str(), clock_text().c_str()));
    view->show_printer(queue_setting(queue, "Printer"));
    view->show_state(0);
    // Set before the worker starts and can report jobs, since extent_ is measured in the list's
    // current font.
    SendMessageA(view->list(), WM_SETFONT, WPARAM(GetStockObject(ANSI_FIXED_FONT)), TRUE);

    std::string command = "LPDPRT32.exe " + queue;
    UINT started = WinExec(command.c_str(), SW_HIDE);
    // WinExec reports success with a value above 31; lower values are error codes.
    if (started <= 31) {
        bool missing = started == ERROR_FILE_NOT_FOUND || started == ERROR_PATH_NOT_FOUND;
        show_message(frame.hwnd(), text(missing ? IDS_NO_WORKER_MODULE : IDS_NO_WORKER_LOAD),
                     MB_OK | MB_ICONSTOP);
        window->closing_logged_ = true; // it never ran: nothing to end or save
        window->destroy();
        return nullptr;
    }
    wait_for_worker_window(queue);
    // When the wait ran out there may be no window to watch yet; check_worker looks for it again.
    window->worker_process_.watch(window->worker());
    // With FALSE this returns the window's own copy of the menu, so the changes touch no other
    // window.
    if (HMENU system = GetSystemMenu(window->hwnd(), FALSE)) {
        // The Close item and the separator after it: a queue ends by Delete LPD Queue.
        int count = GetMenuItemCount(system);
        for (int i = 0; i < count; ++i) {
            if (GetMenuItemID(system, i) != SC_CLOSE) continue;
            DeleteMenu(system, UINT(i), MF_BYPOSITION);
            // After the first deletion the separator has moved up to position i, so the same index
            // removes it. The count is read again in case Close was the last item.
            if (i < GetMenuItemCount(system)) DeleteMenu(system, UINT(i), MF_BYPOSITION);
            // The loop must end here, as count no longer matches the shortened menu.
            break;
        }
        // Neither moves nor resizes the window; SWP_FRAMECHANGED makes it work out its frame
        // afresh after the menu change.
        SetWindowPos(window->hwnd(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // 1 means minimised and 2 maximised; other values leave the window at the place chosen above.
    int state = GetProfileIntKVT(queue.c_str(), "WinState", 0, 0, 0);
    if (state == 1) ShowWindow(window->hwnd(), SW_MINIMIZE);
    // An MDI child is maximised through its client window, which keeps track of the maximised
    // child.
    if (state == 2) SendMessageA(frame.client(), WM_MDIMAXIMIZE, WPARAM(window->hwnd()), 0);
    return window;
}

LRESULT QueueWindow::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    // closing_logged_ lets this block run once at most, and open() sets it beforehand to skip the
    // block when the worker could not be started.
    if (message == WM_DESTROY && !closing_logged_) {
        closing_logged_ = true;
        log_.write(formatted(IDS_QUEUE_ENDED, queue_.c_str(), clock_text().c_str()));
        worker_process_.forget(); // asked to end: not to be started again
        send_worker(LPD_STOP, 0, 0);
        // The window still exists during WM_DESTROY, so its placement can still be read.
        save_child_placement(hwnd(), queue_);
    }
    return afx::MdiChild::window_proc(message, wparam, lparam);
}

// Does one of three things: looks for a worker window when none is being watched, restarts a
// watched worker that has ended, or leaves a running one alone.
void QueueWindow::check_worker() {
    if (!worker_process_.watching())
        worker_process_.watch(worker());
    else if (worker_process_.ended())
        restart_worker();
}

// The new worker restores the queue's jobs from the spool without asking (they are this
// session's), starting paused so that nothing prints before the holds are back; then it is
// told the window's flags.
void QueueWindow::restart_worker() {
    // Forgotten before anything else. If the start below fails, the queue stays unwatched, so
    // check_worker does not repeat the start and its error message on every call.
    worker_process_.forget();
    log_.write(formatted(IDS_WORKER_ENDED, queue_.c_str(), clock_text().c_str()));
    HWND list = form()->list();
    // Gathers the numbers of the held jobs before the list is emptied. add_job takes each one out
    // again as the new worker reports that job, which relies on the job keeping its number.
    held_before_restart_.clear();
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int line = 0; line < count; ++line)
        if (line_state(line) == LPD_JOB_HELD)
            held_before_restart_.insert(
                int(SendMessageA(list, LB_GETITEMDATA, WPARAM(line), 0) & 0xFFFF));
    // The new worker reports its jobs afresh, so lines left here would show them twice.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    client_numbers_.clear();
    form()->update_extent();
    const std::string command = "LPDPRT32.exe " + queue_ + " " + LPD_WORKER_RESTART;
    UINT started = WinExec(command.c_str(), SW_HIDE);
    if (started <= 31) {
        bool missing = started == ERROR_FILE_NOT_FOUND || started == ERROR_PATH_NOT_FOUND;
        std::string message = text(missing ? IDS_NO_WORKER_MODULE : IDS_NO_WORKER_LOAD);
        log_.write(message);
        show_message(frame()->hwnd(), message, MB_OK | MB_ICONSTOP);
        return;
    }
    wait_for_worker_window(queue_);
    worker_process_.watch(worker());
    // Only a refusal to accept has to be passed on, while printing has to be released unless the
    // window is paused, because this worker starts paused.
    if (flags_ & not_accepting) send_worker(LPD_STOP_ACCEPTING, 1, 0);
    if (!(flags_ & paused)) send_worker(LPD_PRINT_QUEUED, 1, 0);
}

// Searches by window class and by title, which is the queue's name, on every call. A restarted
// worker is thus found without any update here, but the worker's title and queue_ must stay equal.
HWND QueueWindow::worker() const {
    return FindWindowA(LPD_WORKER_CLASS, queue_.c_str());
}

// Waits until the worker has handled the message. The result 0 can mean either that there is no
// worker or that it answered 0.
LRESULT QueueWindow::send_worker(UINT message, WPARAM wparam, LPARAM lparam) const {
    HWND w = worker();
    return w ? SendMessageA(w, message, wparam, lparam) : 0;
}

// A list box cannot change a line's text, so the line is deleted and inserted at the same index.
// That loses its selection and item data, and both are put back.
void QueueWindow::set_line(int line, const std::string& line_text_value, int job_number,
                           int state) {
    HWND list = form()->list();
    // Has to be compared before the old text is deleted. The list uses a fixed-pitch font, so
    // fewer characters mean a narrower line.
    bool shorter = line_text_value.size() < line_text(line).size();
    int selected = int(SendMessageA(list, LB_GETSEL, WPARAM(line), 0));
    SendMessageA(list, LB_DELETESTRING, WPARAM(line), 0);
    SendMessageA(list, LB_INSERTSTRING, WPARAM(line),
                 reinterpret_cast<LPARAM>(line_text_value.c_str()));
    // The state goes in the high word and the worker's job number in the low one: state 2 with job
    // 5 is stored as 0x00020005.
    SendMessageA(list, LB_SETITEMDATA, WPARAM(line),
                 LPARAM((DWORD(state) << 16) | DWORD(job_number & 0xFFFF)));
    if (selected > 0) SendMessageA(list, LB_SETSEL, TRUE, LPARAM(line));
    // A shorter line may have been the widest, so the whole list is measured; otherwise checking
    // the new line is enough.
    if (shorter)
        form()->update_extent();
    else
        form()->widen_for(line_text_value);
}

std::string QueueWindow::line_text(int line) const {
    HWND list = form()->list();
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, WPARAM(line), 0);
    if (length < 0) return {};
    std::string result(size_t(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(line), reinterpret_cast<LPARAM>(result.data()));
    result.resize(size_t(length));
    return result;
}

// Adds the line and records the job's two numbers: the worker's as item data, and the client's in
// client_numbers_ under the worker's.
void QueueWindow::add_job(const PRINT_CONTROL_BLOCK& job) {
    HWND list = form()->list();
    std::string line = job_line_text(job);
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // A negative result means the list took no line, so there is nothing to attach a number to.
    if (at < 0) return;
    SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(DWORD(job.server_job_number) & 0xFFFF));
    client_numbers_[int(job.server_job_number)] = int(job.client_job_number);
    form()->widen_for(line);
    // Told while the worker waits for the answer, so the hold reaches it before it prints.
    if (held_before_restart_.erase(int(job.server_job_number)))
        hold_line(int(at), int(job.server_job_number));
}

// A job without an entry is shown under the number passed in.
int QueueWindow::client_number(int job_number) const {
    auto found = client_numbers_.find(job_number);
    return found == client_numbers_.end() ? job_number : found->second;
}

// Lines move as jobs come and go, so a job is found by the number in its item data and not by a
// remembered index. Returns -1 when it is not listed.
int QueueWindow::line_of(int job_number) const {
    HWND list = form()->list();
    int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (int(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) & 0xFFFF) == job_number) return i;
    return -1;
}

// Takes the high word that set_line stored: 0x00020005 gives state 2.
int QueueWindow::line_state(int line) const {
    return int((DWORD(SendMessageA(form()->list(), LB_GETITEMDATA, WPARAM(line), 0)) >> 16) &
               0xFFFF);
}

void QueueWindow::mark_printing(int job_number) {
    int line = line_of(job_number);
    // The job may have left the list already; then there is nothing to mark.
    if (line < 0) return;
    set_line(line, line_text(line) + text(IDS_PRINTING), job_number, LPD_JOB_PRINTING);
}

void QueueWindow::remove_job(int job_number) {
    int line = line_of(job_number);
    if (line < 0) return;
    // Measured before the deletion, while the line's text can still be read.
    bool widest = form()->is_widest(line_text(line));
    SendMessageA(form()->list(), LB_DELETESTRING, WPARAM(line), 0);
    client_numbers_.erase(job_number);
    // Only the widest line's going can narrow the list; an empty list has no extent.
    if (widest || SendMessageA(form()->list(), LB_GETCOUNT, 0, 0) == 0) form()->update_extent();
}

std::vector<int> QueueWindow::selected_lines() const {
    HWND list = form()->list();
    LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return {};
    std::vector<int> lines(static_cast<size_t>(count));
    LRESULT n =
        SendMessageA(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(lines.data()));
    // Trims the result to the number of indices actually copied; an error leaves it empty.
    lines.resize(size_t(std::max<LRESULT>(n, 0)));
    // Ascending order is what lets hold and delete walk the lines from the bottom up.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Later settings, log lines and the search for the worker all use the new name, so the worker must
// have taken it first. The setup dialog calls this only after the worker's agreement.
void QueueWindow::retitle(const std::string& queue) {
    queue_ = queue;
    SetWindowTextA(hwnd(), queue.c_str());
}

void QueueWindow::refresh_printer() {
    form()->show_printer(queue_setting(queue_, "Printer"));
}

void QueueWindow::on_toggle_accepting() {
    // Read before the flag flips, since the log text depends on the state being left.
    bool was_stopped = flags_ & not_accepting;
    flags_ ^= not_accepting;
    log_.write(formatted(was_stopped ? IDS_QUEUE_RESTARTED : IDS_QUEUE_STOPPED, queue_.c_str(),
                         clock_text().c_str()));
    // Here 1 stops the queue and 0 lets it accept again, the reverse of LPD_PRINT_QUEUED, where 1
    // lets printing go on.
    send_worker(LPD_STOP_ACCEPTING, (flags_ & not_accepting) ? 1 : 0, 0);
    form()->show_state(flags_);
}

void QueueWindow::on_toggle_printing() {
    bool was_paused = flags_ & paused;
    send_worker(LPD_PRINT_QUEUED, was_paused ? 1 : 0, 0);
    flags_ ^= paused;
    log_.write(formatted(was_paused ? IDS_QUEUE_UNPAUSED : IDS_QUEUE_PAUSED, queue_.c_str(),
                         clock_text().c_str()));
    form()->show_state(flags_);
}

void QueueWindow::on_hold_jobs() {
    auto lines = selected_lines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // Skipped so that a second hold does not append another mark to the line.
        if (line_state(*line) == LPD_JOB_HELD) continue;
        int job = int(SendMessageA(form()->list(), LB_GETITEMDATA, WPARAM(*line), 0) & 0xFFFF);
        hold_line(*line, job);
    }
}

// Shared by the Hold command and by add_job after a restart. The 1 asks for a hold;
// on_continue_jobs sends 0 to lift it.
void QueueWindow::hold_line(int line, int job_number) {
    set_line(line, line_text(line) + text(IDS_PAUSED_MARK), job_number, LPD_JOB_HELD);
    send_worker(LPD_HOLD_JOB, WPARAM(job_number), 1);
}

void QueueWindow::on_continue_jobs() {
    // set_line keeps each line at its index, so the indices collected at the start stay good
    // throughout.
    for (int line : selected_lines()) {
        if (line_state(line) != LPD_JOB_HELD) continue;
        int job = int(SendMessageA(form()->list(), LB_GETITEMDATA, WPARAM(line), 0) & 0xFFFF);
        std::string kept = line_text(line);
        // Keeps the text in front of the first '*'. Without one, find gives npos and the whole
        // line is kept.
        kept = kept.substr(0, kept.find('*'));
        set_line(line, kept, job, LPD_JOB_QUEUED);
        send_worker(LPD_HOLD_JOB, WPARAM(job), 0);
    }
}

// Asks the worker to drop the jobs and leaves the lines themselves alone here.
void QueueWindow::on_delete_jobs() {
    auto lines = selected_lines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        int job = int(SendMessageA(form()->list(), LB_GETITEMDATA, WPARAM(*line), 0) & 0xFFFF);
        if (line_state(*line) == LPD_JOB_PRINTING)
            send_worker(LPD_ABORT_PRINT, 0, 0);
        else
            send_worker(LPD_REMOVE_JOB, WPARAM(job), 0);
    }
}

void QueueWindow::on_delete_queue() {
    // Does nothing while jobs are selected.
    if (!selected_lines().empty()) return;
    if (show_message(frame()->hwnd(), formatted(IDS_DELETE_QUEUE, queue_.c_str()),
                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Copied because queue_ is gone once the window is destroyed.
    std::string name = queue_;
    destroy(); // stops the worker; this object goes with the window
    // Has to follow destroy(): closing the window saves its placement under the queue's name,
    // which would put entries back into a section already deleted.
    delete_queue(name);
}

void QueueWindow::on_queue_setup() {
    // The cast is unchecked, so queue windows must be created inside a MainFrame. Passing this
    // window makes the dialog change the queue instead of adding one.
    run_queue_setup(*static_cast<MainFrame*>(frame()), this);
}

void QueueWindow::on_spool_directory() {
    run_spool_directory(queue_, frame()->hwnd());
}

void QueueWindow::on_access() {
    run_queue_access(queue_, frame()->hwnd());
}

void QueueWindow::on_disk_allocation() {
    run_disk_allocation(queue_, frame()->hwnd());
}

void QueueWindow::on_update_accept(afx::CmdUI& ui) {
    // Enabled only while the queue is stopped, so that choosing it can only switch accepting on.
    ui.enable(flags_ & not_accepting);
}

void QueueWindow::on_update_stop_accepting(afx::CmdUI& ui) {
    ui.enable(!(flags_ & not_accepting));
}

void QueueWindow::on_update_print(afx::CmdUI& ui) {
    ui.enable(flags_ & paused);
}

void QueueWindow::on_update_stop_printing(afx::CmdUI& ui) {
    ui.enable(!(flags_ & paused));
}

// One selected job that is not held is enough. In a mixed selection both Hold and Continue are
// enabled, and each handler skips the lines it does not apply to; with nothing selected both are
// disabled.
void QueueWindow::on_update_hold(afx::CmdUI& ui) {
    auto lines = selected_lines();
    ui.enable(std::any_of(lines.begin(), lines.end(),
                          [&](int line) { return line_state(line) != LPD_JOB_HELD; }));
}

void QueueWindow::on_update_continue(afx::CmdUI& ui) {
    auto lines = selected_lines();
    ui.enable(std::any_of(lines.begin(), lines.end(),
                          [&](int line) { return line_state(line) == LPD_JOB_HELD; }));
}

void QueueWindow::on_update_delete_jobs(afx::CmdUI& ui) {
    // The opposite condition to on_delete_queue, which acts only when no job is selected.
    ui.enable(!selected_lines().empty());
}

} // namespace lpdpanel
