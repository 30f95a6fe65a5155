// A telnet session's throughput: 64 MiB of text from a loopback peer to the caller's buffer
// through the TRM_READDONE notifications, read as the terminal reads (TermRead through the
// transport switch) and through ServiceRead directly, against a plain recv loop into a buffer of
// the same size, measured in the same run.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "trmlnk.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

// Times the same transfer over three routes: a plain socket loop, the service's own exports and
// the transport switch. Each iteration opens a fresh listener, starts a sending thread, pulls
// until the stream ends and then compares the byte count with kTotal. The session routes share one
// loop driven by window messages: the connected notification issues the first read, and each
// finished read is counted and followed by the next until a closing or failure notification sets
// done. The window procedure gets no context argument, so it finds the current run through the
// global reader pointer.
constexpr size_t kTotal = size_t(64) << 20;
constexpr int kReadSize = 1536; // the terminal's receive buffer

std::vector<char> text_lines() {
    std::vector<char> data(kTotal);
    for (size_t i = 0; i < data.size(); ++i) {
        const size_t column = i % 80;
        // The remainder keeps each text byte between 32 and 126, so no 255 occurs that telnet
        // would take for a command, and the count received can be compared with kTotal directly.
        // At i = 80 the value is 561 % 95 = 86, which gives 'v'. The total is not a multiple of
        // 80, so the last line stops after 64 characters without CR LF.
        data[i] = column == 78 ? '\r' : column == 79 ? '\n' : char(' ' + (i * 7 + i / 80) % 95);
    }
    return data;
}

// The address keeps port 0, so the system picks a free one, and getsockname reads it back for the
// caller. The socket listens before the peer thread exists, so a connect can succeed before
// accept4 runs. The caller closes the descriptor.
int listen_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// The peer: accepts one connection, sends everything, closes.
std::thread start_peer(int listener) {
    return std::thread([listener] {
        // Built by the first peer that runs and shared by the later ones; a connection made
        // meanwhile waits in the listen queue.
        static const std::vector<char> data = text_lines();
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        size_t sent = 0;
        while (fd >= 0 && sent < data.size()) {
            // send may take less than the 64 KiB offered, so sent advances by its result.
            // MSG_NOSIGNAL turns a reader that has gone away into an error return instead of a
            // SIGPIPE that would end the benchmark.
            ssize_t n = ::send(fd, data.data() + sent,
                               std::min<size_t>(64 << 10, data.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        // Closing is what tells the reader that the data is complete.
        if (fd >= 0) ::close(fd);
    });
}

void PlainRecvLoop(benchmark::State& state) {
    std::vector<char> buffer(kReadSize);
    for (auto _ : state) {
        int port = 0;
        int listener = listen_loopback(port);
        std::thread peer = start_peer(listener);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        size_t received = 0;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Five seconds without data or end of stream give up the loop; the short count is then
            // reported below.
            if (::poll(&p, 1, 5000) <= 0) break;
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            received += size_t(n);
        }
        peer.join();
        ::close(fd);
        ::close(listener);
        if (received != kTotal) state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

// The state of one iteration. The buffer belongs to the read in progress, so a Reader must outlive
// its session's reads.
struct Reader {
    SERVICEREADPROC read = nullptr;
    int session = 0;
    std::vector<char> buffer = std::vector<char>(kReadSize);
    size_t received = 0;
    bool done = false;
};
// Must point to a live Reader whenever transport notifications can be dispatched, because
// notify_proc follows it without a check.
Reader* reader = nullptr;

LRESULT CALLBACK notify_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case TRM_CONNECTED:
        reader->read(reader->session, kReadSize, reader->buffer.data());
        return 0;
    case TRM_READDONE:
        // The low word of lp is the number of bytes read; at most 1536, it fits in 16 bits.
        // Counting comes before the next read, which reuses the same buffer. A full transfer needs
        // at least 43691 such rounds.
        reader->received += LOWORD(lp);
        reader->read(reader->session, kReadSize, reader->buffer.data());
        return 0;
    case TRM_CONNECTFAILED:
    case TRM_READFAILED:
    case TRM_CLOSED:
        // Failure and normal close end the loop alike; only the byte count tells them apart
        // afterwards.
        reader->done = true;
        return 0;
    default:
        return DefWindowProc(w, m, wp, lp);
    }
}

// The calls one way of reading binds: the service's own entries, or the switch's.
struct SessionCalls {
    SERVICESESSIONPROC session = nullptr;
    SERVICECONNECTPROC connect = nullptr;
    SERVICEREADPROC read = nullptr;
    SERVICESESSIONONLYPROC close = nullptr;
    bool whole_handle = false; // the switch takes the session handle, the service its number
};

void read_sessions(benchmark::State& state, const SessionCalls& calls) {
    WNDCLASSA c{};
    // The class is not unregistered on return, so a later call finds the name already taken and
    // creates its window from the existing class.
    c.lpfnWndProc = notify_proc;
    c.lpszClassName = "telnet_bench_notify";
    RegisterClass(&c);
    HWND window = CreateWindowEx(0, "telnet_bench_notify", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    for (auto _ : state) {
        int port = 0;
        int listener = listen_loopback(port);
        std::thread peer = start_peer(listener);
        Reader r;
        r.read = calls.read;
        reader = &r;
        TermControls* block = nullptr;
        // The switch wants service index 1 as a handle, 1 << 8 = 0x100, while the service takes
        // the bare index.
        const TermHandle h = calls.session(calls.whole_handle ? 0x100 : 1, &block, window);
        // The session call has supplied the settings block, and the port must be in it before
        // connect. Ports above 32767 turn negative in the SHORT but keep their 16 bits: 50000 is
        // stored as -15536.
        block->port = SHORT(port);
        // For the service only the low byte counts: handle 0x101 becomes session 1.
        r.session = calls.whole_handle ? h : h & 0xff;
        calls.connect(r.session, "127.0.0.1", 0);
        MSG msg;
        while (!r.done && GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
        calls.close(r.session);
        peer.join();
        ::close(listener);
        // The Reader is about to go out of scope, so the pointer is cleared once the session is
        // closed.
        reader = nullptr;
        if (r.received != kTotal) state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    DestroyWindow(window);
}

// Gives null for an export the module lacks; the caller tests each pointer before running.
template <typename Proc> Proc bound(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void TelnetServiceReads(benchmark::State& state) {
    HMODULE service = LoadLibrary("tnprot32.dll");
    SessionCalls calls{bound<SERVICESESSIONPROC>(service, "ServiceSession"),
                       bound<SERVICECONNECTPROC>(service, "ServiceConnect"),
                       bound<SERVICEREADPROC>(service, "ServiceRead"),
                       bound<SERVICESESSIONONLYPROC>(service, "ServiceClose"), false};
    if (!calls.session || !calls.connect || !calls.read || !calls.close)
        state.SkipWithError("no telnet service");
    else
        read_sessions(state, calls);
    FreeLibrary(service);
}

// What the terminal does: every call through the switch, its handle and pointer checks.
void TelnetSwitchReads(benchmark::State& state) {
    HMODULE link = LoadLibrary("TRMLNK32.DLL");
    auto ordinal = [&](int n) {
        // MAKEINTRESOURCE puts the number where a name is expected, which makes GetProcAddress
        // look up by ordinal.
        return reinterpret_cast<void*>(GetProcAddress(link, MAKEINTRESOURCE(n)));
    };
    // The initialisers go by position, so ordinals 5, 6, 10 and 9 must stay in the field order
    // session, connect, read, close.
    SessionCalls calls{reinterpret_cast<SERVICESESSIONPROC>(ordinal(5)),
                       reinterpret_cast<SERVICECONNECTPROC>(ordinal(6)),
                       reinterpret_cast<SERVICEREADPROC>(ordinal(10)),
                       reinterpret_cast<SERVICESESSIONONLYPROC>(ordinal(9)), true};
    if (!link || !calls.session || !calls.connect || !calls.read || !calls.close)
        state.SkipWithError("no transport switch");
    else
        read_sessions(state, calls);
    if (link) FreeLibrary(link);
}

// Wall-clock time is used because the sending thread's work and the waits do not show in the main
// thread's CPU time.
BENCHMARK(PlainRecvLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(TelnetServiceReads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(TelnetSwitchReads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A root and desktop of the benchmark's own, as the tests have.
    char pattern[] = "/tmp/tnprot32-bench-XXXXXX";
    // mkdtemp writes the final name over the X's, so pattern has to be a writable array.
    if (!::mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/root");
    std::filesystem::create_directories(dir + "/desktop");
    ::setenv("KVT_ROOT", (dir + "/root").c_str(), 1);
    ::setenv("KVT_DESKTOP", (dir + "/desktop").c_str(), 1);
    ::setenv("KVT_DISPLAY", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
