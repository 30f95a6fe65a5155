// Jobs a second that LPRng's lpr gets through with the control panel running: 1,000 jobs of
// 10 KB submitted to our command processor and worker as the panel starts them, with each job
// entering, printing and leaving its queue window and the server log (screen and file). Needs
// root for the private /etc of LPRng's programs.
#include "lpr_submissions.h"
#include "lprng_peer.h"
#include "server_processes.h"

#include "main_frame.h"
#include "panel_start.h"
#include "queue_list.h"
#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include "testing/private_root.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

struct Bench {
    std::string dir;
    std::unique_ptr<lpdtest::Lprng> peer;
    std::string job_file;
    std::string lpr; // a copy that nobody may run
    int port = 0;
    std::unique_ptr<afx::App> app; // made once the root and desktop are set
};

Bench& bench() {
    static Bench b;
    return b;
}

void pump_until(const std::atomic<bool>& done) {
    while (!done) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// lpr runs in a thread of its own while this thread is the panel's.
double submit_all() {
    Bench& b = bench();
    std::string script = b.dir + "/submit.sh";
    std::ofstream(script) << lpdbench::submit_script(b.lpr, b.port, b.job_file);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string out;
    std::atomic<bool> done{false};
    std::thread runner([&] {
        out = b.peer->run("'" + script + "'");
        done = true;
    });
    pump_until(done);
    runner.join();
    return lpdbench::elapsed_seconds(out);
}

void BM_OurServerWithPanel(benchmark::State& state) {
    const lpdbench::PrintedJobsSweeper sweeper(bench().dir + "/root/printed");
    for (auto _ : state) {
        if (!lpdbench::report(state, submit_all())) break;
    }
}

BENCHMARK(BM_OurServerWithPanel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

bool set_up() {
    Bench& b = bench();
    std::filesystem::create_directories(b.dir + "/root/c/WINDOWS");
    std::filesystem::create_directories(b.dir + "/root/c/SPOOL/LP");
    b.peer = std::make_unique<lpdtest::Lprng>(b.dir + "/lprng");
    if (!b.peer->why_not().empty()) {
        std::fprintf(stderr, "%s\n", b.peer->why_not().c_str());
        return false;
    }
    b.peer->write("etc/lprng/lpd.conf", "originate_port=\n");
    b.peer->write("etc/printcap", "");
    b.job_file = b.dir + "/job.txt";
    std::ofstream(b.job_file) << std::string(10 * 1024, 'x');
    b.lpr = lpdbench::lpr_for_ordinary_user(b.peer->bin("lpr"), b.dir + "/lpr-bin");
    if (b.lpr.empty()) return false;
    std::filesystem::permissions(b.dir, std::filesystem::perms::all); // lpr, as nobody, reads
    b.port = lpdtest::free_port();
    std::ofstream(b.dir + "/root/c/WINDOWS/KVTPRO.INI")
        << "[LPD Print Server]\nPort=" << b.port
        << "\nStartUp=1\nLogToScreen=1\nLogToFile=1\nAppendToFile=1\nLogFileName=C:\\server.log\n"
        << "Aliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\nPassThru=1\n"
        << "Printer=Default Printer,winspool, [file:printed:]\n";
    b.app = std::make_unique<afx::App>();
    if (!lpdpanel::start_panel(*b.app, SW_SHOW)) return false;
    std::atomic<bool> ready{false};
    std::thread waiter([&] {
        for (int i = 0; i < 500 && !(FindWindowA(LPD_SERVER_CLASS, nullptr) &&
                                     FindWindowA(LPD_WORKER_CLASS, "lp"));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ready = true;
    });
    pump_until(ready);
    waiter.join();
    if (!FindWindowA(LPD_WORKER_CLASS, "lp") || !FindWindowA(LPD_SERVER_CLASS, nullptr)) {
        std::fprintf(
            stderr, "lpd_panel_bench: %zu windows, %zu queues; worker %p, command processor %p\n",
            static_cast<lpdpanel::MainFrame*>(b.app->main_frame())->children().size(),
            lpdpanel::queue_names().size(), static_cast<void*>(FindWindowA(LPD_WORKER_CLASS, "lp")),
            static_cast<void*>(FindWindowA(LPD_SERVER_CLASS, nullptr)));
        return false;
    }
    return true;
}

void tear_down() {
    Bench& b = bench();
    if (b.app)
        if (auto* frame = static_cast<lpdpanel::MainFrame*>(b.app->main_frame());
            frame && IsWindow(frame->hwnd()))
            DestroyWindow(frame->hwnd());
}

} // namespace

int main(int argc, char** argv) {
    // The panel runs in this process, whose root and desktop the platform fixes when the
    // process starts: the benchmark runs again inside a root of its own.
    int exit_code = 0;
    const std::optional<std::string> dir =
        kvt::testing::enter_private_root("lpd-panel-bench", argv, &exit_code);
    if (!dir) return exit_code;
    bench().dir = *dir;
    return lpdbench::run_benchmarks(set_up(), "lpd_panel_bench: the panel could not be set up",
                                    argc, argv, tear_down);
}
