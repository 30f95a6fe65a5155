// The panel for tests: settings for a queue "lp" on an ephemeral port, the panel started as
// the program starts it (so the real command processor and worker run behind it), a pump that
// lets the panel hear its notifications while a test waits, and the panel's parts to look at.
#pragma once

#include "lpd_server_fixture.h"
#include "main_frame.h"
#include "panel_start.h"
#include "queue_list.h"
#include "queue_window.h"
#include "lpdpanel_ids.h"
#include "testing/dialog_answer.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <fstream>

namespace paneltest {

inline void pump_for(int ms, const std::function<bool()>& done = {}) {
    for (int waited = 0; waited <= ms; waited += 5) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done && done()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline std::vector<std::string> list_lines(HWND list) {
    std::vector<std::string> lines;
    int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char line[512] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
        lines.push_back(line);
    }
    return lines;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class Panel : public ::testing::Test {
  protected:
    void SetUp() override {
        port = lpdtest::free_port();
        ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL", nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL\\LP", nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\CFG", nullptr));
        write_settings();
    }
    void TearDown() override {
        if (frame() && IsWindow(frame()->hwnd())) DestroyWindow(frame()->hwnd());
        // The server processes end on the panel's stop; give them their time.
        for (int i = 0; i < 300 && (FindWindowA(LPD_SERVER_CLASS, nullptr) ||
                                    FindWindowA(LPD_WORKER_CLASS, nullptr));
             ++i)
            pump_for(10);
        EXPECT_EQ(FindWindowA(LPD_SERVER_CLASS, nullptr), nullptr) << "command processor left";
        EXPECT_EQ(FindWindowA(LPD_WORKER_CLASS, nullptr), nullptr) << "a worker left";
        kvt::testing::clear_dialog_answers();
    }

    virtual std::string extra_settings() const { return ""; }
    virtual std::string aliases() const { return "lp"; }
    void write_settings() {
        kvt::testing::write_root_file(
            "c/WINDOWS/KVTPRO.INI",
            "[Paths]\nKVT_CFG=C:\\CFG\nSPOOL=C:\\SPOOL\n[LPD Print Server]\nPort=" +
                std::to_string(port) +
                "\nClientTimeout=2\nStartUp=1\nLogToScreen=1\nLogToFile=1\nAppendToFile=1\n"
                "LogFileName=C:\\CFG\\server.log\nAliases=" +
                aliases() +
                "\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\n"
                "Printer=" +
                lpd_printer() + "\n" + extra_settings());
    }
    static std::string lpd_printer() {
        char device[256] = {};
        DWORD size = sizeof device;
        GetDefaultPrinterA(device, &size);
        GetProfileStringA("windows", "device", "", device, sizeof device);
        std::string value = device;
        size_t first = value.find(','), second = value.find(',', first + 1);
        return value.substr(0, second) + ", [" + value.substr(second + 1) + ":]";
    }

    // Starts the panel and waits until its command processor listens and its workers run.
    void start() {
        ASSERT_TRUE(lpdpanel::start_panel(app, SW_SHOW));
        bool up = false;
        pump_for(10000, [&] {
            if (!FindWindowA(LPD_SERVER_CLASS, nullptr)) return false;
            for (const std::string& q : lpdpanel::queue_names())
                if (!FindWindowA(LPD_WORKER_CLASS, q.c_str())) return false;
            lpdtest::Client probe(port);
            if (!probe.connected()) return false;
            probe.send(std::string(1, '\x07'));
            probe.rest(2000);
            return up = true;
        });
        ASSERT_TRUE(up) << "the server processes did not come up";
    }

    lpdpanel::MainFrame* frame() { return static_cast<lpdpanel::MainFrame*>(app.main_frame()); }
    lpdpanel::QueueWindow* queue(const std::string& name) {
        for (afx::MdiChild* c : frame()->children())
            if (auto* q = dynamic_cast<lpdpanel::QueueWindow*>(c); q && q->queue() == name)
                return q;
        return nullptr;
    }
    void command(UINT id) { SendMessageA(frame()->hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    std::vector<std::string> log_lines() {
        return frame()->log().window() ? list_lines(frame()->log().window()->list())
                                       : std::vector<std::string>{};
    }
    std::string log_file() {
        return kvt::testing::read_file(kvt::testing::root_dir() + "/c/CFG/server.log");
    }

    // A job by the scripted client: control file first, one data file. It is sent from a
    // thread of its own while this one pumps, since the worker tells the panel of each job
    // before it answers the command processor.
    bool submit(const std::string& user, const std::string& file, const std::string& data,
                int number) {
        std::atomic<int> result{-1};
        std::thread sender([&] { result = send_job(user, file, data, number) ? 1 : 0; });
        pump_for(15000, [&] { return result >= 0; });
        sender.join();
        return result == 1;
    }
    bool send_job(const std::string& user, const std::string& file, const std::string& data,
                  int number) {
        lpdtest::Client c(port);
        if (!c.connected()) return false;
        c.send("\x02lp\n");
        if (c.reply() != 0) return false;
        char job[8];
        std::snprintf(job, sizeof job, "%03d", number);
        std::string control = "Hclient\nP" + user + "\nfdfA" + job + "client\nN" + file + "\n";
        if (c.file('\x02', std::string("cfA") + job + "client", control).second != 0) return false;
        return c.file('\x03', std::string("dfA") + job + "client", data).second == 0;
    }
    bool wait_lines(const std::string& name, size_t count) {
        pump_for(10000, [&] {
            return queue(name) && list_lines(queue(name)->form()->list()).size() == count;
        });
        return queue(name) && list_lines(queue(name)->form()->list()).size() == count;
    }

    afx::App app;
    int port = 0;
};

} // namespace paneltest
