// LPDPRT32, the print worker of one queue: its window, settings and main loop. The loop prints
// the first job that is not held, and otherwise sleeps in the message loop until a request
// arrives: a list of held jobs costs no processor time.
#include "worker_state.h"

#include "kvtut32.h"
#include "panel_lifetime.h"
#include "panel_window.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>

namespace lpdprt32 {

WorkerState& worker() {
    static WorkerState state;
    return state;
}

std::string own_mapping_name(const char* kind) {
    static unsigned serial = 0;
    return "[" + std::string(kind) + " " + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(++serial) + "]";
}

bool refusing_requests() {
    return worker().stopping || worker().refusing || worker().closing;
}

void read_settings() {
    const char* queue = worker().queue.c_str();
    QueueSettings& s = worker().settings;
    s.limit_file = GetProfileIntKVT(queue, "LimitFile", 0, 0, 0) & 0xFFFF;
    s.limit_directory = GetProfileIntKVT(queue, "LimitDirectory", 0, 0, 0) & 0xFFFF;
    s.file_size_limit_kb = GetProfileIntKVT(queue, "FileSizeLimit", 20, 0, 0) & 0xFFFF;
    s.directory_size_limit_mb = GetProfileIntKVT(queue, "DirectorySizeLimit", 20, 0, 0) & 0xFFFF;
    std::array<char, 256> directory{};
    GetProfileStringKVT(queue, "SpoolDirectory", "\\", directory.data(), int(directory.size()), 0,
                        0);
    s.spool_directory = directory.data();
}

void pump_waiting_messages() {
    if (on_helper_thread()) return;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            worker().closing = true;
            publish_facts();
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND find_panel() {
    if (!worker().panel || !IsWindow(worker().panel)) worker().panel = FindPanelWindow();
    return worker().panel;
}

// Without a panel nobody would answer: the request is not made, so that the command processor,
// waiting on this worker, is never held up by a panel that is not there.
LRESULT send_to_panel(UINT message, WPARAM wParam, LPARAM lParam) {
    if (worker().closing) return -1;
    HWND panel = find_panel();
    if (!panel) return -1;
    return SendMessageA(panel, message, wParam, lParam);
}

void post_to_panel(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND panel = find_panel()) PostMessageA(panel, message, wParam, lParam);
}

namespace {

void main_loop() {
    while (!worker().closing) {
        pump_waiting_messages();
        if (worker().closing) break;
        auto job = std::find_if(worker().jobs.begin(), worker().jobs.end(),
                                [](const auto& j) { return j.state != LPD_JOB_HELD; });
        if (!worker().paused && job != worker().jobs.end()) {
            print_job(*job);
            remove_job(job);
            continue;
        }
        MSG message;
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

} // namespace lpdprt32

using namespace lpdprt32;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    end_with_parent_process();
    // The queue name, and after it the panel's word for a restart: queue names hold no blanks.
    std::string line = command_line ? command_line : "";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const size_t blank = line.find(' ');
    worker().queue = line.substr(0, blank);
    if (blank != std::string::npos) {
        const std::string rest = line.substr(line.find_first_not_of(' ', blank));
        if (rest != LPD_WORKER_RESTART) return 1;
        worker().restarting = true;
        worker().paused = true;
    }
    if (worker().queue.empty()) return 1;
    read_settings();
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = worker_window;
    wc.cbClsExtra = 32;
    wc.cbWndExtra = 34;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = LPD_WORKER_CLASS;
    RegisterClassA(&wc);
    worker().window =
        CreateWindowExA(0, LPD_WORKER_CLASS, worker().queue.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100,
                        100, nullptr, nullptr, instance, nullptr);
    if (!worker().window) return 1;
    startup_scan();
    create_facts();
    ShowWindow(worker().window, SW_HIDE);
    worker().printer_state = 0;
    main_loop();
    worker().closing = true;
    publish_facts();
    if (IsWindow(worker().window)) DestroyWindow(worker().window);
    return 0;
}
