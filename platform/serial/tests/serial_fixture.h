// What the serial tests share: a virtual modem named as COM1 in platform.ini, a COM1 handle on
// it, and reading the port until a text has arrived.
#pragma once

#include "root.h"
#include "testing/testing.h"
#include "virtual_modem.h"
#include "win/kernel.h"
#include "win/serial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace kvt::serial::testing {

// Names devices in platform.ini (section [Devices]) and makes the kernel read it again.
inline void configure_devices(const std::string& devices) {
    kvt::testing::write_root_file("platform.ini",
                                  "[Drives]\r\nC=c\r\nZ=/\r\n\r\n[Devices]\r\n" + devices + "\r\n");
    kvt::reload_platform_settings();
}

inline HANDLE open_port(const char* name = "COM1") {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Reads the port until what arrived ends with expected (or the time-out passes); returns all
// that arrived.
inline std::string read_until(HANDLE port, const std::string& expected,
                              std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::string got;
    VirtualModem::wait_until(
        [&] {
            char buffer[256];
            DWORD n = 0;
            if (ReadFile(port, buffer, sizeof buffer, &n, nullptr)) got.append(buffer, n);
            return got.ends_with(expected);
        },
        timeout);
    return got;
}

inline void write_text(HANDLE port, const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, text.data(), DWORD(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
}

inline DWORD modem_status(HANDLE port) {
    DWORD status = 0;
    EXPECT_TRUE(GetCommModemStatus(port, &status));
    return status;
}

class ModemPort : public ::testing::Test {
  protected:
    void SetUp() override { start({}); }

    void start(ModemOptions options) {
        port_.reset();
        modem = VirtualModem::start(kvt::testing::root_dir() + "/com1", std::move(options));
        ASSERT_TRUE(modem) << "cannot start the virtual modem";
        configure_devices("COM1=" + modem->device_path());
        reopen_port();
    }

    void reopen_port() {
        port_.reset();
        port_ = std::shared_ptr<void>(open_port(), [](HANDLE h) {
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        });
        port = port_.get();
        ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    }

    void close_port() {
        port_.reset();
        port = INVALID_HANDLE_VALUE;
    }

    // Sends a command line and returns what came back up to its result's end.
    std::string command(const std::string& line, const std::string& result) {
        write_text(port, line + "\r");
        return read_until(port, result);
    }

    std::unique_ptr<VirtualModem> modem;
    HANDLE port = INVALID_HANDLE_VALUE;

  private:
    std::shared_ptr<void> port_;
};

} // namespace kvt::serial::testing
