// Loopback TCP throughput: 64 MiB received through recv driven by WSAAsyncSelect's FD_READ
// messages, against a plain POSIX poll loop measured in the same run.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "posix_side.h"
#include "win/kernel.h"
#include "win/user.h"
// Last: its Winsock names are macros.
#include "win/winsock.h"

namespace {

// Times whole transfers, connection set-up and teardown included. In PollLoop the benchmark thread
// accepts and polls while a second thread connects and sends. AsyncSelectRecv swaps the connection
// roles: the benchmark thread connects a socket registered with a window and pumps messages, and
// receiver_proc adds up the bytes through current_receiver. main must set the environment and call
// WSAStartup before either runs.
constexpr size_t total_bytes = size_t(64) << 20;
// 65536 bytes, so a transfer amounts to 1024 full chunks; both receivers use this buffer size.
constexpr size_t chunk_bytes = 64 << 10;
constexpr UINT WM_SOCKET = WM_USER + 1;

struct Receiver {
    std::vector<char> buffer = std::vector<char>(chunk_bytes);
    size_t received = 0;
    bool closed = false;
};

// Set for one iteration at a time to a Receiver on AsyncSelectRecv's stack; the window procedure
// reaches its state through it.
Receiver* current_receiver = nullptr;

LRESULT CALLBACK receiver_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg != WM_SOCKET) return DefWindowProcA(hwnd, msg, wparam, lparam);
    Receiver& r = *current_receiver;
    if (WSAGETSELECTEVENT(lparam) == FD_READ) {
        // One recv per message is enough: a read that fills the buffer while data remains gets
        // another FD_READ posted at once, and a shorter read re-arms the watch for new data.
        int n = recv(SOCKET(wparam), r.buffer.data(), int(r.buffer.size()), 0);
        if (n > 0) r.received += size_t(n);
    } else if (WSAGETSELECTEVENT(lparam) == FD_CLOSE) {
        r.closed = true;
    }
    return 0;
}

// Created once, on the first call, and reused by later iterations. The calling thread owns the
// window, so that same thread has to pump its messages.
HWND receiver_window() {
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = receiver_proc;
        wc.lpszClassName = "ThroughputReceiver";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "ThroughputReceiver", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
    }();
    return window;
}

void PollLoop(benchmark::State& state) {
    for (auto _ : state) {
        uint16_t port = 0;
        int listener = bench::listen_loopback(port);
        std::thread sender([port] {
            int fd = bench::connect_loopback(port);
            bench::send_all(fd, total_bytes, chunk_bytes);
            bench::close_socket(fd);
        });
        int fd = bench::accept_one(listener);
        size_t received = bench::poll_receive(fd, total_bytes, chunk_bytes);
        sender.join();
        bench::close_socket(fd);
        bench::close_socket(listener);
        if (received != total_bytes) state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total_bytes));
}

void AsyncSelectRecv(benchmark::State& state) {
    HWND window = receiver_window();
    for (auto _ : state) {
        uint16_t port = 0;
        int listener = bench::listen_loopback(port);
        std::thread sender([listener] {
            int fd = bench::accept_one(listener);
            bench::send_all(fd, total_bytes, chunk_bytes);
            bench::close_socket(fd);
        });
        Receiver receiver;
        current_receiver = &receiver;
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        // Registered before connecting so that events are watched from the start. This also makes
        // the socket non-blocking, so the connection may complete while the loop below is already
        // pumping.
        WSAAsyncSelect(s, window, WM_SOCKET, FD_READ | FD_CLOSE);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
        MSG msg;
        // FD_CLOSE ends the loop too, so a sender that stops early leads to the short transfer
        // error instead of an endless wait.
        while (receiver.received < total_bytes && !receiver.closed &&
               GetMessageA(&msg, nullptr, 0, 0))
            DispatchMessageA(&msg);
        sender.join();
        closesocket(s);
        bench::close_socket(listener);
        current_receiver = nullptr;
        if (receiver.received != total_bytes) state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total_bytes));
}

// Wall-clock time is used because the sending runs on another thread and the receiver spends time
// asleep, neither of which the benchmark thread's CPU time would show.
BENCHMARK(PollLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(AsyncSelectRecv)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A root and desktop of the benchmark's own, as the tests have.
    char pattern[] = "/tmp/kvt-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    // mkdtemp has replaced the X's in place by now, so this copy holds the real directory name.
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/root");
    std::filesystem::create_directories(dir + "/desktop");
    ::setenv("KVT_ROOT", (dir + "/root").c_str(), 1);
    ::setenv("KVT_DESKTOP", (dir + "/desktop").c_str(), 1);
    ::setenv("KVT_DISPLAY", "headless", 1);

    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WSACleanup();
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing after the results are out.
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
