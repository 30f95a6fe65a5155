// What the serial service's tests share: the library loaded as the switch loads it, COM1 on a
// virtual modem, COM2 on a bare pty the test answers itself, COM4 on a device that does not
// exist, a notification window, and polling the service as the switch's timer does.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "root.h"
#include "testing/testing.h"
#include "trmlnk.h"
#include "virtual_modem.h"
#include "win/kernel.h"
#include "win/user.h"

namespace comprt32::testing {

using namespace std::chrono_literals;
using kvt::serial::DialOutcome;
using kvt::serial::ModemOptions;
using kvt::serial::VirtualModem;

typedef INT_PTR(CALLBACK* DIALOGPROC)(HWND, UINT, WPARAM, LPARAM);

struct Service {
    HMODULE module = nullptr;
    template <typename T> T bind(const char* name) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    void load() {
        module = LoadLibrary("comprt32.dll");
        session = bind<SERVICESESSIONPROC>("ServiceSession");
        connect = bind<SERVICECONNECTPROC>("ServiceConnect");
        read = bind<SERVICEREADPROC>("ServiceRead");
        write = bind<SERVICEWRITEPROC>("ServiceWrite");
        command = bind<SERVICESENDCOMMANDPROC>("ServiceSendCommand");
        commands = bind<SERVICELISTCOMMANDSPROC>("ServiceListCommands");
        update = bind<SERVICEUPDATECONTROLSPROC>("ServiceUpdateControls");
        cancel = bind<SERVICESESSIONONLYPROC>("ServiceOpenCancel");
        close = bind<SERVICESESSIONONLYPROC>("ServiceClose");
        timer = bind<SERVICETIMERPROC>("ServiceTimer");
        message = bind<SERVICEGETMESSAGEPROC>("ServiceGetMessage");
        dialog = bind<DIALOGPROC>("AsyncControlsDialog");
    }
    SERVICESESSIONPROC session = nullptr;
    SERVICECONNECTPROC connect = nullptr;
    SERVICEREADPROC read = nullptr;
    SERVICEWRITEPROC write = nullptr;
    SERVICESENDCOMMANDPROC command = nullptr;
    SERVICELISTCOMMANDSPROC commands = nullptr;
    SERVICEUPDATECONTROLSPROC update = nullptr;
    SERVICESESSIONONLYPROC cancel = nullptr;
    SERVICESESSIONONLYPROC close = nullptr;
    SERVICETIMERPROC timer = nullptr;
    SERVICEGETMESSAGEPROC message = nullptr;
    DIALOGPROC dialog = nullptr;
};

// A pty whose line is COM2: the test plays the modem on the master side.
struct BarePty {
    BarePty() {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        path = name;
    }
    ~BarePty() {
        close_master();
        if (slave >= 0) ::close(slave);
    }
    void close_master() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    // What the port has written so far (waits up to 2 s for until to appear).
    std::string read_until(const std::string& until) {
        VirtualModem::wait_until(
            [&] {
                char buffer[512];
                ssize_t n;
                while ((n = ::read(master, buffer, sizeof buffer)) > 0)
                    received.append(buffer, size_t(n));
                return received.find(until) != std::string::npos;
            },
            2s);
        return received;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    int master = -1;
    int slave = -1;
    std::string path;
    std::string received;
};

inline LRESULT CALLBACK plain_window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}

struct Notification {
    UINT message = 0;
    WPARAM session = 0;
    LPARAM lparam = 0;
};

class SerialServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        modem = VirtualModem::start(kvt::testing::root_dir() + "/com1", modem_options());
        ASSERT_TRUE(modem) << "cannot start the virtual modem";
        ASSERT_FALSE(pty.path.empty());
        kvt::testing::write_root_file(
            "platform.ini", "[Drives]\r\nC=c\r\nZ=/\r\n\r\n[Devices]\r\nCOM1=" +
                                modem->device_path() + "\r\nCOM2=" + pty.path +
                                "\r\nCOM4=" + kvt::testing::root_dir() + "/no-such-line\r\n");
        kvt::reload_platform_settings();
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = plain_window_proc;
        window_class.lpszClassName = "serial_test_notify";
        RegisterClass(&window_class);
        window = CreateWindowEx(0, "serial_test_notify", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (svc.module) FreeLibrary(svc.module);
        if (window) DestroyWindow(window);
    }

    virtual ModemOptions modem_options() {
        ModemOptions options;
        options.numbers["5551234"] = {DialOutcome::Connect, 0ms};
        options.numbers["5550000"] = {DialOutcome::Busy, 0ms};
        options.numbers["5559999"] = {DialOutcome::Connect, 400ms};
        options.guard_time = 50ms;
        return options;
    }

    void load(const std::string& local_settings = "") {
        if (!local_settings.empty())
            kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", local_settings);
        svc.load();
        ASSERT_NE(svc.module, nullptr);
    }

    // A session on the block's port (the block gets the defaults first, then change()).
    template <typename Change> int open(AsyncControls& block, Change change) {
        block = AsyncControls{};
        TermControls* pointer = &block.header;
        EXPECT_EQ(svc.update(0, &pointer, nullptr), 0); // the defaults
        change(block);
        const TermHandle handle = svc.session(2, &pointer, window);
        EXPECT_GT(handle, 0) << "ServiceSession gave " << handle;
        if (handle > 0) {
            EXPECT_EQ(handle & 0xff00, 0x200);
        }
        return handle > 0 ? handle & 0xff : handle;
    }
    int open(AsyncControls& block) {
        return open(block, [](AsyncControls&) {});
    }

    // Notifications posted to the window since the last look.
    std::vector<Notification> notifications() {
        std::vector<Notification> got;
        MSG msg{};
        while (PeekMessage(&msg, window, TRM_CONNECTED, TRM_CLOSED, PM_REMOVE))
            got.push_back({msg.message, msg.wParam, msg.lParam});
        return got;
    }
    // One poll, as the switch's timer makes it, and what it posted.
    std::vector<Notification> poll() {
        svc.timer();
        return notifications();
    }
    // Polls until a notification other than TRM_CONNECTING arrives (5 s at most).
    Notification poll_until_news() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const Notification& n : poll())
                if (n.message != TRM_CONNECTING) return n;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "no notification";
        return {};
    }

    // Reads until at least length bytes have come, through reads that complete at once or by
    // a later poll; every read is announced by TRM_READDONE with the flags in its high word.
    std::string read_bytes(int session, size_t length,
                           WORD expected_flags = TERM_READ_REMOTE_ECHO) {
        std::string got;
        char buffer[256];
        while (got.size() < length) {
            const int now = svc.read(session, sizeof buffer, buffer);
            if (now < 0) {
                ADD_FAILURE() << "read failed " << now;
                break;
            }
            const Notification n = poll_until_news();
            if (n.message != TRM_READDONE) {
                ADD_FAILURE() << "got " << n.message;
                break;
            }
            EXPECT_EQ(WORD(n.lparam >> 16), expected_flags);
            const int count = int(n.lparam & 0xffff);
            if (now > 0) {
                EXPECT_EQ(now, count);
            }
            got.append(buffer, size_t(count));
        }
        return got;
    }

    // Reads until what came ends with suffix.
    std::string read_until(int session, const std::string& suffix) {
        std::string got;
        while (!got.ends_with(suffix) && !::testing::Test::HasFailure())
            got += read_bytes(session, 1);
        return got;
    }

    // Descriptors of this process open on a device path.
    static int descriptors_on(const std::string& path) {
        int count = 0;
        for (int fd = 0; fd < 1024; ++fd) {
            char link[256] = {};
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
            if (n > 0 && path == link) ++count;
        }
        return count;
    }

    std::unique_ptr<VirtualModem> modem;
    BarePty pty;
    Service svc;
    HWND window = nullptr;
};

} // namespace comprt32::testing
