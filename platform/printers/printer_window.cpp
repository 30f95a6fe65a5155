// The printer window's procedure: the printer list (a connected port's documents are the
// remote host's queue), refreshed every few seconds and on F5, the first document selected
// when the list fills, and Document > Cancel (Del) removing the selected one after asking.
// A queue that cannot be read stops the timed refresh, so that an unreachable host is said
// once and not every few seconds; F5 asks again.
#include "printer_window.h"

#include "printer_choices.h"
#include "printer_queue.h"
#include "printers_ids.h"

#include "win/gdi.h"
#include "win/kernel.h"

#include <array>
#include <vector>

namespace kvt::printers {
namespace {

constexpr const char* caption = "Printers";
constexpr const char* cancel_caption = "Cancel Document";
constexpr UINT_PTR refresh_timer = 1;
constexpr UINT refresh_every_ms = 4000;
// The headings of the list's columns after the first, whose places give its tab stops.
constexpr std::array<int, 4> column_headings{IDC_HEAD_OWNER, IDC_HEAD_STATUS, IDC_HEAD_POSITION,
                                             IDC_HEAD_SIZE};

struct WindowState {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    HACCEL accelerators = nullptr;
    std::string wanted; // the printer the command line named
    std::vector<PrinterChoice> choices;
    std::vector<QueueJob> jobs; // as the list shows them
    bool busy = false;          // a request or a question is under way
    bool timed = false;
};

WindowState& state() {
    static WindowState s;
    return s;
}

HWND item(int id) {
    return GetDlgItem(state().window, id);
}

void set_status(const std::string& text) {
    SetDlgItemTextA(state().window, IDC_STATUS, text.c_str());
}

const PrinterChoice* chosen() {
    WindowState& s = state();
    LRESULT index = SendMessageA(item(IDC_PRINTER), CB_GETCURSEL, 0, 0);
    if (index < 0 || size_t(index) >= s.choices.size()) return nullptr;
    return &s.choices[size_t(index)];
}

void set_timed(bool on) {
    WindowState& s = state();
    if (on == s.timed) return;
    s.timed = on;
    if (on)
        SetTimer(s.window, refresh_timer, refresh_every_ms, nullptr);
    else
        KillTimer(s.window, refresh_timer);
}

// The list's tab stops under the headings: a list counts its stops in quarters of its font's
// average character width, from two pixels inside its edge.
void align_columns() {
    HWND list = item(IDC_JOBS);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(list, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    if (metrics.tmAveCharWidth <= 0) return;
    POINT origin{2, 0};
    ClientToScreen(list, &origin);
    std::array<INT, column_headings.size()> stops{};
    for (size_t i = 0; i < column_headings.size(); ++i) {
        RECT heading{};
        GetWindowRect(item(column_headings[i]), &heading);
        stops[i] = INT((heading.left - origin.x) * 4 / metrics.tmAveCharWidth);
    }
    SendMessageA(list, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
}

std::string job_line(const QueueJob& job) {
    return job.document + "\t" + job.owner + "\t" + job.status + "\t" +
           std::to_string(job.position) + "\t" + std::to_string(job.size) + " bytes";
}

// Shows the jobs, keeping the selected document selected while it is still queued; a list
// that fills selects its first.
void show_jobs(std::vector<QueueJob> jobs) {
    WindowState& s = state();
    HWND list = item(IDC_JOBS);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    DWORD kept_id =
        selected >= 0 && size_t(selected) < s.jobs.size() ? s.jobs[size_t(selected)].id : 0;
    s.jobs = std::move(jobs);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    int select = s.jobs.empty() ? -1 : 0;
    for (size_t i = 0; i < s.jobs.size(); ++i) {
        std::string line = job_line(s.jobs[i]);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (kept_id && s.jobs[i].id == kept_id) select = int(i);
    }
    SendMessageA(list, LB_SETCURSEL, WPARAM(select), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

std::string queue_summary(const PrinterChoice& printer, size_t count) {
    std::string where = printer.remote.empty() ? printer.name : printer.remote;
    if (count == 0) return "No documents are waiting on " + where + ".";
    return std::to_string(count) + (count == 1 ? " document" : " documents") + " on " + where + ".";
}

// The caption names the printer shown.
void show_title() {
    const PrinterChoice* printer = chosen();
    std::string title = printer ? std::string(caption) + " - " + printer->shown : caption;
    SetWindowTextA(state().window, title.c_str());
}

// A refresh the user asked for says a failure in a box too; a timed one in the status line.
void refresh(bool asked_for = false) {
    WindowState& s = state();
    if (s.busy) return;
    const PrinterChoice* printer = chosen();
    if (!printer) {
        show_jobs({});
        set_status(s.choices.empty() ? "There are no printers: connect a port to a network "
                                       "queue in Print Setup's Network..."
                                     : "Choose a printer.");
        set_timed(false);
        return;
    }
    // A port connected or disconnected meanwhile shows where it leads now.
    LRESULT index = SendMessageA(item(IDC_PRINTER), CB_GETCURSEL, 0, 0);
    if (update_connection(s.choices[size_t(index)])) {
        HWND combo = item(IDC_PRINTER);
        SendMessageA(combo, CB_DELETESTRING, WPARAM(index), 0);
        SendMessageA(combo, CB_INSERTSTRING, WPARAM(index),
                     reinterpret_cast<LPARAM>(s.choices[size_t(index)].shown.c_str()));
        SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
        show_title();
    }
    PrinterChoice asked = *printer;
    s.busy = true;
    set_status("Asking for the documents of " + (asked.remote.empty() ? asked.name : asked.remote) +
               "...");
    UpdateWindow(s.window);
    QueueRead read = read_queue(asked);
    s.busy = false;
    if (!s.window) return;
    if (!read.read) {
        show_jobs({});
        set_status(read.failure);
        set_timed(false);
        if (asked_for)
            MessageBoxA(s.window, read.failure.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    set_status(queue_summary(asked, read.jobs.size()));
    show_jobs(std::move(read.jobs));
    set_timed(true);
}

void fill_printers() {
    WindowState& s = state();
    s.choices = printer_choices();
    int index = s.choices.empty() ? -1 : 0;
    if (!s.wanted.empty()) {
        index = find_choice(s.choices, s.wanted);
        // A name the list does not hold is still offered: opening it says what it is.
        if (index < 0) {
            PrinterChoice named;
            named.name = s.wanted;
            named.port = local_port(s.wanted).empty() ? "" : local_port(s.wanted) + ":";
            named.shown = s.wanted;
            s.choices.push_back(named);
            index = int(s.choices.size() - 1);
        }
    }
    HWND combo = item(IDC_PRINTER);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const PrinterChoice& choice : s.choices)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.shown.c_str()));
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
}

void cancel_document() {
    WindowState& s = state();
    if (s.busy) return;
    const PrinterChoice* printer = chosen();
    LRESULT selected = SendMessageA(item(IDC_JOBS), LB_GETCURSEL, 0, 0);
    if (!printer || selected < 0 || size_t(selected) >= s.jobs.size()) {
        set_status("Choose a document to cancel first.");
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    PrinterChoice asked = *printer;
    QueueJob job = s.jobs[size_t(selected)];
    std::string question = "Cancel the document \"" + job.document + "\" (job " +
                           std::to_string(job.id) + " of " + job.owner + ") on " +
                           (asked.remote.empty() ? asked.name : asked.remote) + "?";
    s.busy = true;
    int answer =
        MessageBoxA(s.window, question.c_str(), cancel_caption, MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        s.busy = false;
        return;
    }
    set_status("Removing document " + std::to_string(job.id) + "...");
    std::string failure = cancel_job(asked, job.id);
    s.busy = false;
    if (!s.window) return;
    if (!failure.empty()) {
        set_status(failure);
        MessageBoxA(s.window, failure.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    refresh();
}

void command(WORD id, WORD code) {
    WindowState& s = state();
    switch (id) {
    case IDM_REFRESH:
        refresh(true);
        break;
    case IDM_CANCEL_DOCUMENT:
        cancel_document();
        break;
    case IDM_EXIT:
    case IDCANCEL:
        PostMessageA(s.window, WM_CLOSE, 0, 0);
        break;
    case IDC_PRINTER:
        if (code == CBN_SELCHANGE) {
            show_jobs({});
            show_title();
            refresh(true);
        }
        break;
    }
}

INT_PTR CALLBACK printer_window_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    WindowState& s = state();
    switch (message) {
    case WM_INITDIALOG:
        s.window = dialog;
        s.accelerators = LoadAcceleratorsA(s.instance, "PrinterAccelerators");
        align_columns();
        fill_printers();
        show_title();
        SetFocus(item(IDC_JOBS));
        // The queue is asked for once the window is up, so that it shows meanwhile.
        PostMessageA(dialog, WM_COMMAND, IDM_REFRESH, 0);
        return FALSE;
    case WM_COMMAND:
        command(LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_TIMER:
        if (wparam == refresh_timer) refresh();
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        set_timed(false);
        s.window = nullptr;
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

HWND create_printer_window(HINSTANCE instance, int show, const std::string& printer) {
    WindowState& s = state();
    s.instance = instance;
    s.wanted = printer;
    HWND window = CreateDialogParamA(instance, "PrinterWindow", nullptr, printer_window_proc, 0);
    if (!window) return nullptr;
    ShowWindow(window, show);
    return window;
}

bool translate_printer_message(MSG& msg) {
    WindowState& s = state();
    if (!s.window) return false;
    if (s.accelerators && TranslateAcceleratorA(s.window, s.accelerators, &msg)) return true;
    return IsDialogMessageA(s.window, &msg);
}

} // namespace kvt::printers
