// The main frame's creation, notifications, commands and shutdown.
#include "main_frame.h"

#include "afx/app.h"
#include "afx/command_ids.h"
#include "kvtut32.h"
#include "lpdcom32.h"
#include "lpdpanel_ids.h"
#include "panel_dialogs.h"
#include "panel_texts.h"
#include "queue_list.h"
#include "queue_window.h"
#include "win/kernel.h"

#include <array>
#include <cstring>
#include <strings.h>
#include <string_view>
#include <thread>

namespace lpdpanel {
namespace {

// Runs the panel's main window from creation to shutdown. create_parts() builds the bars, starts
// the command processor and sets the timer; open_windows() later reads the log settings and opens
// a window per queue name. Notifications come in through message_map(), and the job handlers share
// a path: get the queue's name from an atom, a shared block or a window title, write a log line,
// and pass job changes to the matching QueueWindow. The timer drives check_servers(), and
// WM_DESTROY leads to shut_down(), which stops the servers before it saves placements.
constexpr UINT_PTR server_watch_timer = 1;

// The servers find the frame by its class, which the framework gives it.
static_assert(std::string_view(LPD_PANEL_CLASS) == afx::frame_window_class);

// Entries stand in the order of the bar. Only the first toolbar_button_count are handed to
// set_buttons(), so the sixteenth, ID_CONTEXT_HELP, is the last one used, and an entry appended
// here has no effect until that count grows.
constexpr std::array<UINT, 18> toolbar_buttons{
    IDM_ACCEPT_JOBS,   IDM_STOP_ACCEPTING, afx::ID_SEPARATOR, IDM_PRINT_QUEUED,
    IDM_STOP_PRINTING, afx::ID_SEPARATOR,  IDM_DELETE_QUEUE,  afx::ID_SEPARATOR,
    afx::ID_SEPARATOR, IDM_CONTINUE_JOBS,  IDM_HOLD_JOBS,     afx::ID_SEPARATOR,
    IDM_DELETE_JOBS,   afx::ID_SEPARATOR,  afx::ID_SEPARATOR, afx::ID_CONTEXT_HELP,
    afx::ID_SEPARATOR, afx::ID_SEPARATOR};
constexpr size_t toolbar_button_count = 16; // the last two entries are not used

constexpr std::array<UINT, 4> indicators{afx::ID_SEPARATOR, afx::ID_INDICATOR_CAPS,
                                         afx::ID_INDICATOR_NUM, afx::ID_INDICATOR_SCRL};

// A null handle, a window that is gone and an untitled window all give an empty string. Longer
// titles are cut to 127 characters by the buffer.
std::string window_title(HWND hwnd) {
    std::array<char, 128> title{};
    if (!hwnd || GetWindowTextA(hwnd, title.data(), int(title.size())) <= 0) return {};
    return title.data();
}

// Every window of the server's processes: the command processor and the workers. Only they
// hear the panel's stop; other programs' windows never see the private message.
std::vector<HWND> server_windows() {
    std::vector<HWND> found;
    // The callback captures nothing, since it must convert to a plain function pointer; the vector
    // reaches it through the LPARAM instead.
    EnumWindows(
        [](HWND hwnd, LPARAM into) -> BOOL {
            std::array<char, 64> name{};
            GetClassNameA(hwnd, name.data(), int(name.size()));
            if (strcasecmp(name.data(), LPD_SERVER_CLASS) == 0 ||
                strcasecmp(name.data(), LPD_WORKER_CLASS) == 0)
                reinterpret_cast<std::vector<HWND>*>(into)->push_back(hwnd);
            // TRUE keeps the enumeration going after a match, because several workers may be
            // running.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

std::span<const afx::MapEntry<MainFrame>> MainFrame::message_map() {
    // The map is static because the returned span only points at it; an automatic array would be
    // gone when the caller reads it.
    static constexpr std::array map{
        afx::on_message(LPD_JOB_ENTERED, &MainFrame::on_job_entered),
        afx::on_message(LPD_PRINTING_JOB, &MainFrame::on_printing_job),
        afx::on_message(LPD_JOB_REMOVED, &MainFrame::on_job_removed),
        afx::on_message(LPD_LEFTOVER_JOBS, &MainFrame::on_leftover_jobs),
        afx::on_message(LPD_SERVER_ERROR, &MainFrame::on_server_error),
        afx::on_message(LPD_JOB_TOO_LARGE, &MainFrame::on_job_too_large),
        afx::on_message(LPD_JOB_UNKNOWN_QUEUE, &MainFrame::on_job_unknown_queue),
        afx::on_message(LPD_JOB_INCOMPLETE, &MainFrame::on_job_incomplete),
        afx::on_message(WM_QUERYENDSESSION, &MainFrame::on_query_end_session),
        afx::on_command(IDM_NEW_QUEUE, &MainFrame::on_new_queue),
        afx::on_command(IDM_STARTUP, &MainFrame::on_startup),
        afx::on_command(IDM_LOGGING, &MainFrame::on_logging),
        afx::on_command(afx::ID_APP_ABOUT, &MainFrame::on_about),
        afx::on_command(afx::ID_HELP_INDEX, &MainFrame::on_help),
    };
    return map;
}

bool MainFrame::create() {
    HINSTANCE resources = afx::resource_handle();
    // Used when no size was saved or the saved one is empty: a stored rectangle of 0,0,0,0 fails
    // the width and height tests and leaves 50,50 to 750,600.
    RECT place{50, 50, 750, 600};
    RECT saved{};
    if (GetAppWindowSizeKVT(LPD_PANEL_SECTION, &saved) > 0 && saved.right > saved.left &&
        saved.bottom > saved.top)
        place = saved;
    return create_frame(text(IDS_PANEL_TITLE),
                        LoadMenuA(resources, MAKEINTRESOURCEA(IDR_MAINFRAME)),
                        LoadAcceleratorsA(resources, MAKEINTRESOURCEA(IDR_MAINFRAME)),
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, &place);
}

bool MainFrame::create_parts(const CREATESTRUCTA& cs) {
    if (!afx::MdiFrame::create_parts(cs)) return false;
    if (!toolbar_.create(*this) ||
        !toolbar_.set_buttons(std::span(toolbar_buttons).first(toolbar_button_count),
                              IDR_MAINFRAME) ||
        !status_bar_.create(*this) || !status_bar_.set_indicators(indicators))
        return false;
    attach_bar(toolbar_);
    attach_bar(status_bar_);
    set_idle_message(text(IDS_READY));
    // A failure here makes the whole creation fail, and start_panel() then drops the frame. The
    // timer is set only after a successful start, so check_servers() has something to look for.
    if (!start_command_processor()) return false;
    SetTimer(hwnd(), server_watch_timer, server_watch_interval_ms, nullptr);
    return true;
}

void MainFrame::open_windows() {
    // The settings are read before anything else, as the next two steps and the log lines of the
    // queue windows depend on them.
    log_.settings() = read_log_settings();
    if (log_.settings().to_screen) show_log_window(true);
    if (log_.settings().to_file && !log_.settings().append) log_.start_new_file();
    int n = 0;
    // Each queue gets no saved rectangle but its index in the list, 0 for the first, 1 for the
    // second and so on.
    for (const std::string& queue : queue_names()) open_queue(queue, nullptr, n++);
}

QueueWindow* MainFrame::open_queue(const std::string& queue, const RECT* place, int index) {
    return QueueWindow::open(*this, queue, log_, place, index);
}

QueueWindow* MainFrame::find_queue(const std::string& queue) {
    for (afx::MdiChild* child : children()) {
        // Children that are not queue windows give null from the cast and are skipped. The title
        // comparison ignores case, as the queue list does.
        auto* window = dynamic_cast<QueueWindow*>(child);
        if (window && strcasecmp(window->queue().c_str(), queue.c_str()) == 0) {
            window->activate();
            return window;
        }
    }
    return nullptr;
}

void MainFrame::show_log_window(bool show) {
    if (show && !log_.window()) LogWindow::open(*this, log_);
    if (!show && log_.window()) {
        LogWindow* window = log_.window();
        // The flag is copied before destroy() and put back afterwards, so whatever the closing
        // window does to it does not change the user's setting.
        bool screen = log_.settings().to_screen;
        window->destroy();
        log_.settings().to_screen = screen; // closed by the panel: the flag is the dialog's
    }
}

// The atom names a file mapping that holds the job's control block. The answer is 1 once the block
// has been copied and logged, even when no window shows that queue, and 0 when there was nothing
// to read.
LRESULT MainFrame::on_job_entered(WPARAM wparam, LPARAM lparam) {
    std::array<char, 30> name{};
    GlobalGetAtomNameA(ATOM(wparam), name.data(), int(name.size()));
    // The atom is released before the first early return, so a zero lparam or a mapping that
    // cannot be opened does not leave it behind in the global table.
    GlobalDeleteAtom(ATOM(wparam));
    if (lparam == 0) return 0;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.data());
    if (!mapping) return 0;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(PRINT_CONTROL_BLOCK));
    if (!view) {
        CloseHandle(mapping);
        return 0;
    }
    PRINT_CONTROL_BLOCK job;
    // Working on a copy lets the view and the mapping be closed at once, before the log and the
    // window are touched.
    std::memcpy(&job, view, sizeof job);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    // The strings were filled in by another process. Ending each one here keeps the formatting and
    // the name search below inside their arrays.
    job.queue_name[sizeof job.queue_name - 1] = '\0';
    job.owner[sizeof job.owner - 1] = '\0';
    job.file_names[sizeof job.file_names - 1] = '\0';
    // Jobs are named by the client's number, as the queue window and lpq list them.
    log_.write(formatted(IDS_JOB_ENTERED, job.queue_name, int(job.client_job_number)));
    if (QueueWindow* window = find_queue(job.queue_name)) window->add_job(job);
    return 1;
}

LRESULT MainFrame::on_printing_job(WPARAM wparam, LPARAM lparam) {
    std::string queue = window_title(reinterpret_cast<HWND>(lparam));
    // The window is looked up before the log line is written, because it translates the job number
    // into the client's; without a window the number is logged as it came.
    QueueWindow* window = find_queue(queue);
    log_.write(formatted(IDS_PRINTING_JOB, queue.c_str(),
                         window ? window->client_number(int(wparam)) : int(wparam)));
    if (window) window->mark_printing(int(wparam));
    return 0;
}

LRESULT MainFrame::on_job_removed(WPARAM wparam, LPARAM lparam) {
    std::string queue = window_title(reinterpret_cast<HWND>(lparam));
    QueueWindow* window = find_queue(queue);
    // The log line must come before remove_job(), since client_number() is asked about the job
    // while the window still lists it.
    log_.write(formatted(IDS_JOB_REMOVED, queue.c_str(),
                         window ? window->client_number(int(wparam)) : int(wparam)));
    if (window) window->remove_job(int(wparam));
    return 0;
}

LRESULT MainFrame::on_leftover_jobs(WPARAM, LPARAM lparam) {
    // Only a choice made in the dialog deletes or prints; a dialog closed otherwise (Escape, or
    // none shown) answers 0, which keeps the worker's file and asks again.
    std::string queue = window_title(reinterpret_cast<HWND>(lparam));
    if (queue.empty()) return 0;
    switch (run_leftover(queue, hwnd())) {
    case IDC_LEFTOVER_PRINT:
        return 2;
    case IDC_LEFTOVER_DELETE:
        return 1;
    default:
        return 0;
    }
}

LRESULT MainFrame::on_server_error(WPARAM, LPARAM lparam) {
    // The code is an offset into a run of strings: 3 loads IDS_SERVER_ERROR_BASE + 3. Codes
    // outside 1 to 11 are ignored, and a new one needs both a string and a wider range.
    if (lparam < 1 || lparam > 11) return 0;
    std::string message = text(IDS_SERVER_ERROR_BASE + UINT(lparam));
    show_message(hwnd(), message, MB_OK | MB_ICONEXCLAMATION);
    log_.write(message);
    return 0;
}

namespace {

// The queue name a refusal carries; its atom is deleted.
std::string refused_queue(LPARAM lparam) {
    std::array<char, 256> name{};
    // Only the low word is the atom, so 0x1C005 gives 0xC005. A zero atom means no name was sent,
    // and the result is empty.
    if (ATOM atom = ATOM(lparam & 0xFFFF)) {
        GlobalGetAtomNameA(atom, name.data(), int(name.size()));
        GlobalDeleteAtom(atom);
    }
    return name.data();
}

} // namespace

LRESULT MainFrame::on_job_too_large(WPARAM wparam, LPARAM lparam) {
    // The cast and the conversion in the IDS_JOB_TOO_LARGE format must agree in width, as printf
    // arguments are not converted.
    log_.write(formatted(IDS_JOB_TOO_LARGE, refused_queue(lparam).c_str(),
                         static_cast<unsigned long long>(wparam)));
    return 0;
}

LRESULT MainFrame::on_job_unknown_queue(WPARAM, LPARAM lparam) {
    log_.write(formatted(IDS_JOB_UNKNOWN_QUEUE, refused_queue(lparam).c_str()));
    return 0;
}

LRESULT MainFrame::on_job_incomplete(WPARAM wparam, LPARAM lparam) {
    // Here lparam is a window whose title names the queue, not an atom as in the two handlers
    // above, so there is nothing to delete.
    log_.write(formatted(IDS_JOB_INCOMPLETE, window_title(reinterpret_cast<HWND>(lparam)).c_str(),
                         int(wparam)));
    return 0;
}

LRESULT MainFrame::on_query_end_session(WPARAM, LPARAM) {
    // Anything but OK answers FALSE, which tells Windows that the session should not end.
    if (show_message(hwnd(), text(IDS_END_SESSION), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return FALSE;
    if (IsIconic(hwnd())) ShowWindow(hwnd(), SW_RESTORE);
    // Placements are saved already at this point, because Windows may end the process after the
    // session closes without sending WM_DESTROY.
    save_queue_placements();
    return TRUE;
}

void MainFrame::on_new_queue() {
    run_queue_setup(*this, nullptr);
}

void MainFrame::on_startup() {
    run_startup(hwnd());
}

void MainFrame::on_logging() {
    run_logging(*this);
}

void MainFrame::on_about() {
    HMODULE modules[] = {GetModuleHandleA(nullptr)};
    ProAboutKVT(hwnd(), modules, 1, "LPDPANEL");
}

void MainFrame::on_help() {
    if (afx::App* app = afx::App::current(); app && !app->help_file().empty())
        WinHelpA(hwnd(), app->help_file().c_str(), HELP_CONTENTS, 0);
}

void MainFrame::save_queue_placements() {
    for (afx::MdiChild* child : children())
        if (auto* window = dynamic_cast<QueueWindow*>(child))
            save_child_placement(window->hwnd(), window->queue());
}

bool MainFrame::start_command_processor() {
    UINT started = WinExec("LPDCMD32.exe", SW_HIDE);
    // WinExec reports success with a value above 31; lower ones are error codes, of which file or
    // path not found choose the "no module" text.
    if (started > 31) return true;
    bool missing = started == ERROR_FILE_NOT_FOUND || started == ERROR_PATH_NOT_FOUND;
    std::string message = text(missing ? IDS_NO_COMMAND_MODULE : IDS_NO_COMMAND_LOAD);
    // During creation the frame is not visible yet, so the box has no owner; on a later restart
    // the frame owns it.
    show_message(hwnd() && IsWindowVisible(hwnd()) ? hwnd() : nullptr, message,
                 MB_OK | MB_ICONSTOP);
    log_.write(message);
    return false;
}

// The command processor is watched once its window is there (it makes it as it starts); a new
// one after a restart, at the next look.
void MainFrame::check_servers() {
    if (!command_processor_.watching()) {
        command_processor_.watch(FindWindowA(LPD_SERVER_CLASS, nullptr));
    } else if (command_processor_.ended()) {
        // The old watch is dropped before the restart, so that the next tick looks up the new
        // process's window.
        command_processor_.forget();
        log_.write(formatted(IDS_SERVER_ENDED, clock_text().c_str()));
        start_command_processor();
    }
    for (afx::MdiChild* child : children())
        if (auto* window = dynamic_cast<QueueWindow*>(child)) window->check_worker();
}

void MainFrame::shut_down() {
    // The timer and the watch go first. Otherwise the command processor's requested end could be
    // taken for an unexpected one and it would be started again.
    KillTimer(hwnd(), server_watch_timer);
    command_processor_.forget();
    for (HWND server : server_windows()) SendMessageA(server, LPD_STOP, 1, 0);
    // The command processor may be between two waits: ask until its window is gone.
    for (int i = 0; i < 500; ++i) {
        HWND server = FindWindowA(LPD_SERVER_CLASS, nullptr);
        if (!server) break;
        SendMessageA(server, LPD_STOP, 1, 0);
        // With 500 rounds of 10 ms the wait is about five seconds plus the time spent in the
        // sends; after that the shutdown goes on even if the window is still there.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    save_queue_placements();
    // start_panel() reads these values back: 1 shows the frame minimised, 2 maximised, 0 as the
    // program was asked to show it.
    int state = IsIconic(hwnd()) ? 1 : IsZoomed(hwnd()) ? 2 : 0;
    // The rectangle is stored only for a normal window, so a minimised or maximised end leaves the
    // last normal size for create() to use.
    if (state == 0) {
        RECT r{};
        GetWindowRect(hwnd(), &r);
        WriteAppWindowSizeKVT(LPD_PANEL_SECTION, r.left, r.top, r.right, r.bottom);
    }
    WriteProfileIntKVT(LPD_PANEL_SECTION, "WinState", state);
}

LRESULT MainFrame::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    // The shutdown runs before the base class sees WM_DESTROY, while the frame and its child
    // windows still exist and their placements can be read.
    if (message == WM_DESTROY) shut_down();
    if (message == WM_TIMER && wparam == server_watch_timer) {
        check_servers();
        return 0;
    }
    return afx::MdiFrame::window_proc(message, wparam, lparam);
}

} // namespace lpdpanel
