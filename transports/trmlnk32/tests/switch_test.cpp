// The transport switch loaded as the terminal loads it: its service table from the settings,
// handle checks and forwarding to the telnet service, and a terminal-type list that outlives the
// service's temporary loads.
#include "kvtut32_library.h"
#include "trmlnk.h"
#include "win/user.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Switch {
    HMODULE module = nullptr;
    template <typename T> T at(int ordinal) const {
        return reinterpret_cast<T>(
            reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCE(ordinal))));
    }
};

class SwitchTest : public Kvtut32Test {
  protected:
    void load() {
        ASSERT_TRUE(kv.load());
        sw.module = LoadLibrary("TRMLNK32.DLL");
        ASSERT_NE(sw.module, nullptr);
    }
    void TearDown() override {
        if (sw.module) FreeLibrary(sw.module);
        Kvtut32Test::TearDown();
    }
    std::vector<TermServiceInfo> services() {
        auto* list = sw.at<decltype(&TermListServices)>(3)();
        std::vector<TermServiceInfo> rows;
        if (!list) return rows;
        const size_t n = GlobalSize(GlobalHandle(list)) / sizeof(TermServiceInfo);
        rows.assign(list, list + n);
        GlobalFree(GlobalHandle(list));
        return rows;
    }
    Switch sw;
};

// A fresh root: the first load makes the settings file, which names both services as an
// installation leaves them, telnet first, and the table holds them in that order.
TEST_F(SwitchTest, AFreshRootNamesTelnetThenTheSerialAndModemService) {
    load();
    std::vector<TermServiceInfo> rows = services();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].name, "tnprot");
    EXPECT_STREQ(rows[0].description, "Telnet");
    EXPECT_STREQ(rows[1].name, "comprt");
    EXPECT_STREQ(rows[1].description, "Serial and modem");
    EXPECT_EQ(sw.at<decltype(&TermGetServiceID)>(11)("comprt"), 0x200);
    const std::string settings =
        kvt::testing::read_file(kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI");
    EXPECT_NE(settings.find("[Trmlnk]"), std::string::npos) << settings;
    // A settings file of the user's own is left as it is: one without the section keeps the
    // built-in telnet service alone.
    FreeLibrary(sw.module);
    sw.module = nullptr;
    write_local("[Paths]\nPROFILE=C:\\WINDOWS\n");
    sw.module = LoadLibrary("TRMLNK32.DLL");
    ASSERT_NE(sw.module, nullptr);
    rows = services();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].name, "tnprot");
}

TEST_F(SwitchTest, ASettingsFileWithoutTheSectionHasTheTelnetServiceOnly) {
    write_local("[Paths]\nPROFILE=C:\\WINDOWS\n");
    load();
    std::vector<TermServiceInfo> rows = services();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].name, "tnprot");
    EXPECT_STREQ(rows[0].description, "telnet");
    auto id = sw.at<decltype(&TermGetServiceID)>(11);
    EXPECT_EQ(id("tnprot"), 0x100);
    EXPECT_EQ(id("TNPROT"), 0x100);
    EXPECT_EQ(id("modem"), -3);
}

TEST_F(SwitchTest, ServiceLinesGiveNamesDescriptionsAndAGapEndsTheTable) {
    write_local("[Trmlnk]\nService1=tnprot Telnet over TCP\nService2=c:\\net\\modem\n"
                "Service4=ignored after the gap\n");
    load();
    std::vector<TermServiceInfo> rows = services();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].name, "tnprot");
    EXPECT_STREQ(rows[0].description, "Telnet over TCP");
    EXPECT_STREQ(rows[1].name, "modem");
    EXPECT_STREQ(rows[1].description, ""); // its library cannot be loaded for message 100
    EXPECT_EQ(sw.at<decltype(&TermGetServiceID)>(11)("Modem"), 0x200);
}

TEST_F(SwitchTest, HandlesAndPointersAreCheckedBeforeAnyService) {
    // Telnet alone: 0x201 names no service.
    write_local("[Paths]\nPROFILE=C:\\WINDOWS\n");
    load();
    auto message = sw.at<decltype(&TermGetMessage)>(2);
    char text[81];
    EXPECT_EQ(message(0, 2, sizeof text, text), 0);
    EXPECT_STREQ(text, "Invalid Service Number");
    EXPECT_EQ(message(0, 2, 5, text), int(std::strlen("Invalid Service Number")));
    EXPECT_EQ(message(-3, 113, sizeof text, text), -2); // an error code has index 255
    EXPECT_EQ(message(0x100, 113, sizeof text, text), 0);
    EXPECT_STREQ(text, "Connection refused by host");
    EXPECT_EQ(message(0x100, 100, 0, nullptr), -9);
    EXPECT_EQ(sw.at<decltype(&TermRead)>(10)(0x201, sizeof text, text), -2);
    EXPECT_EQ(sw.at<decltype(&TermClose)>(9)(0x101), -4); // not loaded
    EXPECT_EQ(sw.at<decltype(&TermGetSession)>(5)(0x100, nullptr, nullptr), -9);
}

TEST_F(SwitchTest, SessionThroughTheSwitchAndTheCommandList) {
    load();
    TelnetControls controls{};
    TermControls* block = &controls.header;
    TermHandle session = sw.at<decltype(&TermGetSession)>(5)(0x100, &block, nullptr);
    ASSERT_EQ(session & 0xff00, 0x100);
    EXPECT_EQ(controls.header.size, 52);
    LPSTR commands = sw.at<decltype(&TermListCommands)>(16)(session);
    ASSERT_NE(commands, nullptr);
    EXPECT_STREQ(commands, "0000000,01&Are You There,02&Break,03&Flush,04&Interrupt Process,"
                           "05&Erase Character,06Erase &Line,07&Send Line");
    GlobalFree(GlobalHandle(commands));
    EXPECT_EQ(sw.at<decltype(&TermRead)>(10)(session, 4, controls.header.service_name), -115);
    EXPECT_EQ(sw.at<decltype(&TermClose)>(9)(session), 0);
    EXPECT_EQ(sw.at<decltype(&TermClose)>(9)(session), -4); // unloaded with its last session
}

TEST_F(SwitchTest, EndingOneSessionLeavesTheServiceToTheOthers) {
    load();
    auto get_session = sw.at<decltype(&TermGetSession)>(5);
    auto connect = sw.at<decltype(&TermConnect)>(6);
    auto close = sw.at<decltype(&TermClose)>(9);
    auto read = sw.at<decltype(&TermRead)>(10);
    TermControls* blocks[3] = {};
    TermHandle sessions[3];
    for (int i = 0; i < 3; ++i) {
        sessions[i] = get_session(0x100, &blocks[i], nullptr);
        ASSERT_EQ(sessions[i] & 0xff00, 0x100);
    }
    char buffer[16];
    // An empty host name fails the connect, and the service frees that session.
    EXPECT_LT(connect(sessions[0], "", 0), 0);
    EXPECT_EQ(read(sessions[1], sizeof buffer, buffer), -115); // still the service's answer
    EXPECT_EQ(close(sessions[1]), 0); // the service counts no connected session...
    EXPECT_EQ(read(sessions[2], sizeof buffer, buffer), -115); // ...but one is still open
    EXPECT_EQ(close(sessions[2]), 0);
    EXPECT_EQ(close(sessions[2]), -4); // the last one took the library with it
}

// A loopback peer that accepts and never reads, so that a large write blocks.
struct SilentPeer {
    SilentPeer() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentPeer() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

TermHandle closing_session = 0;
decltype(&TermClose) close_from_timer = nullptr;
int close_result = 1;

LRESULT CALLBACK closing_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_TIMER) {
        KillTimer(w, wp);
        close_result = close_from_timer(closing_session);
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

TEST_F(SwitchTest, CloseFromAHandlerWhileAWriteBlocksEndsTheWriteWithAnError) {
    load();
    SilentPeer peer;
    WNDCLASSA c{};
    c.lpfnWndProc = closing_proc;
    c.lpszClassName = "switch_test_closing";
    RegisterClass(&c);
    HWND window =
        CreateWindowEx(0, c.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    TelnetControls controls{};
    TermControls* block = &controls.header;
    const TermHandle session = sw.at<decltype(&TermGetSession)>(5)(0x100, &block, window);
    ASSERT_EQ(session & 0xff00, 0x100);
    controls.header.port = SHORT(peer.port);
    ASSERT_EQ(sw.at<decltype(&TermConnect)>(6)(session, "127.0.0.1", 0), 0);
    bool connected = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == TRM_CONNECTED) connected = true;
            DispatchMessage(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(connected);

    closing_session = session;
    close_from_timer = sw.at<decltype(&TermClose)>(9);
    SetTimer(window, 1, 30, nullptr);
    const std::vector<char> bytes(size_t(16) << 20, 'x'); // far more than the socket holds
    const int written =
        sw.at<decltype(&TermWrite)>(12)(session, int(bytes.size()), bytes.data(), FALSE);
    EXPECT_EQ(close_result, 0);
    EXPECT_LT(written, 0);
    EXPECT_EQ(sw.at<decltype(&TermClose)>(9)(session), -4); // unloaded once the write returned
    DestroyWindow(window);
}

// A loopback host that asks for the terminal type three times (RFC 1091: DO TERMINAL-TYPE, then
// SB TERMINAL-TYPE SEND each time) and keeps every byte the service answers.
struct TermTypeAsker {
    TermTypeAsker() : listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        host = std::thread([this] { serve(); });
    }
    ~TermTypeAsker() {
        ::shutdown(listener, SHUT_RDWR);
        host.join();
        ::close(listener);
    }
    void serve() {
        const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::string ask = "\xff\xfd\x18";
        for (int i = 0; i < 3; ++i) ask += "\xff\xfa\x18\x01\xff\xf0";
        (void)!::write(c, ask.data(), ask.size());
        const timeval wait{10, 0}; // bounded: a service that never answers ends the read
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(c, buffer, sizeof buffer);
            if (n <= 0) break;
            std::lock_guard lock(mutex);
            heard.append(buffer, size_t(n));
            if (heard.size() >= expected_size) break;
        }
        ::close(c);
        done = true;
    }
    std::string heard_so_far() {
        std::lock_guard lock(mutex);
        return heard;
    }
    int listener;
    int port = 0;
    std::size_t expected_size = 0;
    std::mutex mutex;
    std::string heard;
    std::atomic<bool> done{false};
    std::thread host;
};

// The terminal-type list given through the switch, which loads the service for that call alone
// and unloads it again, is still the session's when the host asks for it: WILL, then the names
// in order, then an empty name.
TEST_F(SwitchTest, TerminalTypesGivenBeforeTheSessionReachTheHostInOrder) {
    load();
    using namespace std::string_literals;
    const std::string expected = "\xff\xfb\x18"s + "\xff\xfa\x18\x00VT220\xff\xf0"s +
                                 "\xff\xfa\x18\x00VT100\xff\xf0"s + "\xff\xfa\x18\x00\xff\xf0"s;
    TermTypeAsker asker;
    asker.expected_size = expected.size();
    TelnetControls controls{};
    TermControls* block = &controls.header;
    ASSERT_EQ(sw.at<decltype(&TermUpdateControls)>(4)(0x100, &block, nullptr), 0);
    static char types[] = "VT220,VT100";
    ASSERT_EQ(sw.at<decltype(&TermControlTermTypes)>(17)(0x100, &block, types), 0);
    const TermHandle session = sw.at<decltype(&TermGetSession)>(5)(0x100, &block, nullptr);
    ASSERT_EQ(session & 0xff00, 0x100);
    controls.header.port = SHORT(asker.port);
    ASSERT_EQ(sw.at<decltype(&TermConnect)>(6)(session, "127.0.0.1", 0), 0);
    char buffer[64];
    bool reading = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!asker.done && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == TRM_CONNECTED || msg.message == TRM_READDONE) reading = false;
            DispatchMessage(&msg);
        }
        if (!reading) reading = sw.at<decltype(&TermRead)>(10)(session, sizeof buffer, buffer) >= 0;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    EXPECT_EQ(asker.heard_so_far(), expected);
    sw.at<decltype(&TermClose)>(9)(session);
}

TEST_F(SwitchTest, PointerChecksFindUnmappedAndReadOnlyMemory) {
    load();
    auto read = sw.at<decltype(&TermRead)>(10);
    auto write = sw.at<decltype(&TermWrite)>(12);
    auto id = sw.at<decltype(&TermGetServiceID)>(11);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Three pages: writable, read-only (with a name in it, and text up to its end), unmapped.
    void* mapped =
        ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* area = static_cast<char*>(mapped);
    std::memset(area, 'a', 2 * page);
    std::memcpy(area + page + 100, "tnprot", 7);
    ASSERT_EQ(::mprotect(area + page, page, PROT_READ), 0);
    ASSERT_EQ(::munmap(area + 2 * page, page), 0);
    // -4 means the checks passed and the unloaded service was asked for.
    EXPECT_EQ(read(0x101, int(page), area), -4);
    EXPECT_EQ(read(0x101, int(page) + 1, area), -9);
    EXPECT_EQ(write(0x101, int(2 * page), area, FALSE), -4);
    EXPECT_EQ(write(0x101, int(2 * page) + 1, area, FALSE), -9);
    EXPECT_EQ(write(0x101, 1, area + 3 * page - 1, FALSE), -9);
    EXPECT_EQ(id(area + page + 100), 0x100);
    EXPECT_EQ(id(area + 2 * page - 7), -9); // no end before the unmapped page
    EXPECT_EQ(read(0x101, 0, nullptr), -9);
    ::munmap(area, 2 * page);
}

} // namespace
