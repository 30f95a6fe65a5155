// Hot-advise rate between two processes: this program starts a copy of itself as the server,
// which posts a stream of CF_TEXT items on one advise link, and counts what its callback takes.
#include "win/dde.h"
#include "win/user.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Posted to the server's thread with no window, so the message loop has to recognise it itself
// before dispatching.
constexpr UINT post_more = WM_APP + 1;
// Sent to the server as text in each round and used again for the rate, so both sides agree on the
// count.
constexpr int items_per_round = 20000;

DWORD instance = 0;
HSZ service = nullptr, topic = nullptr, item = nullptr;
// Client and server are separate processes, so each has its own copy of these: the server uses the
// first two counters, the client the third.
int counter = 0;
int left_to_post = 0;
long received = 0;

HDDEDATA CALLBACK server_callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                  ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT:
        // Handles of one instance are equal when their strings are, so comparing them is enough.
        // The topic comes first, the service second.
        return HDDEDATA(uintptr_t(hsz1 == topic && hsz2 == service));
    case XTYP_ADVSTART:
        return HDDEDATA(uintptr_t(1));
    case XTYP_ADVREQ: {
        // Reads the counter that run_server raised just before posting, so successive items
        // differ. The size passed below includes the terminating null.
        std::string text = "item " + std::to_string(counter);
        return DdeCreateDataHandle(instance, (LPBYTE)text.c_str(), DWORD(text.size() + 1), 0, hsz2,
                                   CF_TEXT, 0);
    }
    case XTYP_EXECUTE: {
        // The zeroed buffer and the length of one less keep the command terminated. It is either
        // "quit" or a decimal count.
        char command[32] = {};
        DdeGetData(data, (LPBYTE)command, sizeof command - 1, 0);
        if (std::strcmp(command, "quit") == 0) {
            PostQuitMessage(0);
        } else {
            // Adding, not assigning, keeps what is left of an earlier request. The posting itself
            // is put off to the message loop, so this callback can acknowledge at once.
            left_to_post += std::atoi(command);
            PostThreadMessageA(GetCurrentThreadId(), post_more, 0, 0);
        }
        return HDDEDATA(uintptr_t(DDE_FACK));
    }
    }
    return nullptr;
}

int run_server() {
    if (DdeInitializeA(&instance, server_callback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR)
        return 2;
    service = DdeCreateStringHandleA(instance, "advbench", CP_WINANSI);
    topic = DdeCreateStringHandleA(instance, "stream", CP_WINANSI);
    item = DdeCreateStringHandleA(instance, "data", CP_WINANSI);
    DdeNameService(instance, service, nullptr, DNS_REGISTER);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == post_more) {
            // Posts at most 2000 items per turn and then queues another turn, so other messages
            // get handled in between. A round of 20000 takes ten turns.
            for (int i = 0; i < 2000 && left_to_post > 0; ++i, --left_to_post) {
                ++counter;
                DdePostAdvise(instance, topic, item);
            }
            if (left_to_post > 0) PostThreadMessageA(GetCurrentThreadId(), post_more, 0, 0);
        }
        DispatchMessageA(&msg);
    }
    DdeUninitialize(instance);
    return 0;
}

HDDEDATA CALLBACK client_callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR,
                                  ULONG_PTR) {
    if (type != XTYP_ADVDATA) return nullptr;
    char text[32];
    DdeGetData(data, (LPBYTE)text, sizeof text, 0);
    ++received;
    return HDDEDATA(uintptr_t(DDE_FACK));
}

HCONV conversation = nullptr;

// Dispatching messages is what lets the callback run and raise the count. The 100 ms limit on the
// wait makes the loop look again even if nothing wakes it.
void pump_until(long target) {
    MSG msg;
    while (received < target) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (received >= target) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

void BM_HotAdviseBetweenProcesses(benchmark::State& state) {
    std::string round = std::to_string(items_per_round);
    for (auto _ : state) {
        // The count is never reset, so the target is relative: with 40000 received, the next round
        // waits for 60000.
        long target = received + items_per_round;
        DWORD result = 0;
        DdeClientTransaction((LPBYTE)round.c_str(), DWORD(round.size() + 1), conversation, nullptr,
                             0, XTYP_EXECUTE, 10000, &result);
        pump_until(target);
    }
    state.SetItemsProcessed(state.iterations() * items_per_round);
}
// Much of the work happens in the server process, which this process's CPU time would leave out;
// hence real time.
BENCHMARK(BM_HotAdviseBetweenProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The started copy takes this branch before any setup and finds the root and desktop in the
    // environment it inherits.
    if (argc > 1 && std::strcmp(argv[1], "--advise-server") == 0) return run_server();
    // A private root and desktop, so the run meets no other program's services.
    char root[] = "/tmp/kvt-dde-bench-XXXXXX";
    if (!mkdtemp(root)) return 1;
    std::string desktop = std::string(root) + "/desktop";
    ::setenv("KVT_ROOT", root, 1);
    ::setenv("KVT_DESKTOP", desktop.c_str(), 1);
    // The server is started before this process initialises DDE, and exec replaces the forked
    // image at once.
    pid_t server = ::fork();
    if (server == 0) {
        ::execl("/proc/self/exe", argv[0], "--advise-server", static_cast<char*>(nullptr));
        _exit(127);
    }
    DdeInitializeA(&instance, client_callback, APPCMD_CLIENTONLY, 0);
    service = DdeCreateStringHandleA(instance, "advbench", CP_WINANSI);
    topic = DdeCreateStringHandleA(instance, "stream", CP_WINANSI);
    item = DdeCreateStringHandleA(instance, "data", CP_WINANSI);
    // The server may not have registered its service yet. The pauses allow it about five seconds,
    // 500 times 10 ms, besides the time the attempts take.
    for (int tries = 0; tries < 500 && !conversation; ++tries) {
        conversation = DdeConnect(instance, service, topic, nullptr);
        if (!conversation) ::usleep(10000);
    }
    int status = 1;
    if (conversation) {
        DWORD result = 0;
        // One link is opened before the benchmarks and serves all rounds.
        DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTART, 5000, &result);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // The length 5 covers "quit" and its null. It ends the server's message loop, so the wait
        // below can return.
        DdeClientTransaction((LPBYTE) "quit", 5, conversation, nullptr, 0, XTYP_EXECUTE, 5000,
                             &result);
        status = 0;
    } else {
        ::kill(server, SIGKILL);
    }
    ::waitpid(server, nullptr, 0);
    DdeUninitialize(instance);
    std::error_code ignored;
    // Done after the server has exited, so nothing is still using the directory.
    std::filesystem::remove_all(root, ignored);
    return status;
}
