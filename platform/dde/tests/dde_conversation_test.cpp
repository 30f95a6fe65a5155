// Conversations between two processes of the desktop: connecting (plain and wildcard),
// execute, request, poke, asynchronous completion, a long hot advise stream that must arrive
// whole and in order, busy answers that the server delivers again, and the disconnect that
// follows the server's death, and an item the server posts from inside an advise start; a
// conversation list with every server of a service, each naming its partner's process.
#include "testing/testing.h"
#include "win/dde.h"
#include "win/user.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs a DDE server in a child process and a client in the test process. The fixture spawns the
// child, retries the connect until the server answers, and at the end tells it to quit over the
// same conversation and checks its exit code. The server's callback answers at once and leaves
// streams and echo notices to its message loop by posting thread messages. The client's callback
// records what arrives in a global, and the tests pump messages until that record shows what they
// expect.
constexpr char service_name[] = "trmsvc";
constexpr UINT start_stream = WM_APP + 1;
constexpr UINT advise_echo = WM_APP + 2;

// ---- the server process ----

struct Server {
    DWORD instance = 0;
    HSZ service = nullptr;
    HSZ system_topic = nullptr;
    HSZ session_topic = nullptr;
    HSZ stream_item = nullptr;
    // Answer to a request for "echo" until the first poke replaces it.
    std::string poked = "nothing yet";
    // Number of the latest stream item. It is raised before each post and not reset, so the first
    // item is "item 1".
    int counter = 0;
    // Stream items still to be posted, counted down across the slices of the message loop.
    int stream_left = 0;
};
Server server;

HSZ make_hsz(DWORD instance, const char* text) {
    return DdeCreateStringHandleA(instance, text, CP_WINANSI);
}

// The first call, with a null buffer, asks for the size and the second copies. One closing NUL is
// dropped, so the 5 bytes of "OPEN" give a text of 4. The handle stays the caller's to free.
std::string text_of(HDDEDATA data) {
    DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::string text(size, '\0');
    DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), size, 0);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// Sends the closing NUL as part of the data, which text_of takes off again at the other end.
HDDEDATA text_data(DWORD instance, const std::string& text, HSZ item) {
    return DdeCreateDataHandle(instance, (LPBYTE)text.c_str(), DWORD(text.size() + 1), 0, item,
                               CF_TEXT, 0);
}

// For the connect types hsz1 is the topic and hsz2 the service; for the item transactions hsz1 is
// the topic and hsz2 the item. The result's meaning depends on the type: a truth value, an
// acknowledgement flag or a real data handle, all passed as HDDEDATA.
HDDEDATA CALLBACK server_callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                  ULONG_PTR, ULONG_PTR) {
    char item[64] = {};
    switch (type) {
    case XTYP_CONNECT:
        // Comparing handles is enough, because equal names give the same handle within one
        // instance, whatever their case.
        return HDDEDATA(uintptr_t(hsz2 == server.service &&
                                  (hsz1 == server.system_topic || hsz1 == server.session_topic)));
    case XTYP_WILDCONNECT: {
        // A null service or topic is the wildcard and matches anything the server has.
        if (hsz2 && hsz2 != server.service) return nullptr;
        std::vector<HSZPAIR> pairs;
        // The order counts: with no topic given the client gets the first pair, so "system" must
        // stay ahead of "session".
        for (HSZ topic : {server.system_topic, server.session_topic})
            if (!hsz1 || hsz1 == topic) pairs.push_back({server.service, topic});
        // The null pair marks the end of the list. With both names left open the handle holds
        // three pairs: two topics and this one.
        pairs.push_back({nullptr, nullptr});
        return DdeCreateDataHandle(server.instance, (LPBYTE)pairs.data(),
                                   DWORD(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, 0, 0);
    }
    case XTYP_EXECUTE: {
        std::string command = text_of(data);
        if (command == "[hello]") return HDDEDATA(uintptr_t(DDE_FACK));
        if (command.rfind("[stream ", 0) == 0) {
            // The prefix is 8 characters long and atoi stops at the bracket, so "[stream 100]"
            // gives 100.
            server.stream_left = std::atoi(command.c_str() + 8);
            // The stream is started from the message loop, so the execute is acknowledged without
            // waiting for the items.
            PostThreadMessageA(GetCurrentThreadId(), start_stream, 0, 0);
            return HDDEDATA(uintptr_t(DDE_FACK));
        }
        if (command == "[quit]") {
            // The loop sees the quit at a later GetMessageA, after this callback has returned its
            // acknowledgement.
            PostQuitMessage(0);
            return HDDEDATA(uintptr_t(DDE_FACK));
        }
        // The client sees this as a failed transaction with DMLERR_NOTPROCESSED.
        return HDDEDATA(uintptr_t(DDE_FNOTPROCESSED));
    }
    case XTYP_POKE:
        DdeQueryStringA(server.instance, hsz2, item, sizeof item, CP_WINANSI);
        if (format != CF_TEXT || std::strcmp(item, "echo") != 0)
            return HDDEDATA(uintptr_t(DDE_FNOTPROCESSED));
        // Stored before the notice is posted, because the advise request that follows reads the
        // text from here.
        server.poked = text_of(data);
        PostThreadMessageA(GetCurrentThreadId(), advise_echo, 0, 0);
        return HDDEDATA(uintptr_t(DDE_FACK));
    case XTYP_REQUEST:
        DdeQueryStringA(server.instance, hsz2, item, sizeof item, CP_WINANSI);
        if (std::strcmp(item, "echo") == 0) return text_data(server.instance, server.poked, hsz2);
        // A null handle means there is no data for the item, and the client's request fails.
        return nullptr;
    case XTYP_ADVSTART:
        DdeQueryStringA(server.instance, hsz2, item, sizeof item, CP_WINANSI);
        if (std::strcmp(item, "status") == 0) {
            // Posted from inside the callback, as a server does that gives a new link the
            // item's current value at once.
            DdePostAdvise(server.instance, hsz1, hsz2);
            return HDDEDATA(uintptr_t(TRUE));
        }
        // Links are accepted for the stream and "echo"; for other items the zero result refuses
        // the link.
        return HDDEDATA(uintptr_t(hsz2 == server.stream_item || std::strcmp(item, "echo") == 0));
    case XTYP_ADVREQ:
        DdeQueryStringA(server.instance, hsz2, item, sizeof item, CP_WINANSI);
        if (std::strcmp(item, "status") == 0) return text_data(server.instance, "OPEN", hsz2);
        // What is neither "status" nor the stream can here be "echo" alone, as XTYP_ADVSTART
        // accepts no other link.
        if (hsz2 != server.stream_item) return text_data(server.instance, server.poked, hsz2);
        return text_data(server.instance, "item " + std::to_string(server.counter), hsz2);
    }
    return nullptr;
}

// Ends on WM_QUIT, for which GetMessageA returns 0, and also on its error result of -1. The two
// thread messages carry no window, so they are handled here; dispatching them would reach no
// window procedure.
void pump_messages_until_quit() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == start_stream) {
            // Posts in slices so that the client's acknowledgements are taken in between.
            for (int i = 0; i < 2000 && server.stream_left > 0; ++i, --server.stream_left) {
                // Raised before the post, since the callback builds the item's text from the
                // counter when it is asked for the data.
                ++server.counter;
                DdePostAdvise(server.instance, server.session_topic, server.stream_item);
            }
            // Queues the next slice behind the messages already waiting. A stream of 100000 takes
            // 50 slices of 2000, and the last one leaves 0 and posts nothing.
            if (server.stream_left > 0)
                PostThreadMessageA(GetCurrentThreadId(), start_stream, 0, 0);
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == advise_echo) {
            DdePostAdvise(server.instance, server.session_topic,
                          DdeCreateStringHandleA(server.instance, "echo", CP_WINANSI));
            continue;
        }
        DispatchMessageA(&msg);
    }
}

// Entry point of the child that the tests spawn as "dde_server". The exit codes 2 and 3 tell which
// step of the start failed; TearDown expects 0.
KVT_CHILD_MAIN(dde_server) {
    if (DdeInitializeA(&server.instance, server_callback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR)
        return 2;
    // The handles must exist before the service is registered, because a client may connect from
    // then on and the callback compares against them.
    server.service = make_hsz(server.instance, service_name);
    server.system_topic = make_hsz(server.instance, "system");
    server.session_topic = make_hsz(server.instance, "session");
    server.stream_item = make_hsz(server.instance, "stream");
    // A hidden window, as a server program has, for its conversations' partners to name.
    HWND window = CreateWindowExA(0, "STATIC", "dde server", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!DdeNameService(server.instance, server.service, nullptr, DNS_REGISTER)) return 3;
    pump_messages_until_quit();
    DestroyWindow(window);
    // A null name withdraws all the services of this instance.
    DdeNameService(server.instance, nullptr, nullptr, DNS_UNREGISTER);
    DdeUninitialize(server.instance);
    return 0;
}

// ---- the client side, in the test process ----

struct Client {
    std::vector<std::string> advised;
    int busy_every = 0; // refuse every n-th new item once as busy (0: never)
    int busy_answers = 0;
    // Index of the item last answered with busy. It starts at -1 so that item 0 can be refused
    // too.
    int last_refused = -1;
    int disconnects = 0;
    int completions = 0;
    // Transaction id that came with the last completion, to compare with the one the asynchronous
    // call gave out.
    DWORD completed_id = 0;
    std::string completed_text;
};
Client client;
DWORD client_instance = 0;

// Records into the global client. The id of a finished asynchronous transaction arrives in data1.
HDDEDATA CALLBACK client_callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR data1,
                                  ULONG_PTR) {
    switch (type) {
    case XTYP_ADVDATA: {
        int index = int(client.advised.size());
        // The index is the number of items taken so far and does not move on a refusal. The same
        // item therefore comes back with the same index, and last_refused lets it through the
        // second time.
        if (client.busy_every && index % client.busy_every == 0 && client.last_refused != index) {
            client.last_refused = index;
            ++client.busy_answers;
            return HDDEDATA(uintptr_t(DDE_FBUSY));
        }
        client.advised.push_back(text_of(data));
        return HDDEDATA(uintptr_t(DDE_FACK));
    }
    case XTYP_DISCONNECT:
        ++client.disconnects;
        return nullptr;
    case XTYP_XACT_COMPLETE:
        ++client.completions;
        client.completed_id = DWORD(data1);
        // Completion may come without data, which is recorded as an empty text.
        client.completed_text = data ? text_of(data) : "";
        return nullptr;
    }
    return nullptr;
}

// Dispatches messages until the condition holds or the limit has passed. The condition is tested
// before the clock, so one that already holds succeeds at once. The limit is checked between
// rounds, so a slow condition or handler can overrun it.
template <typename Done> bool pump_until(Done done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (done()) break;
        // Sleeps until input comes or 20 ms pass. The timeout matters for conditions that no
        // message announces, such as a server that has just come up.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

class DdeConversation : public ::testing::Test {
  protected:
    void SetUp() override {
        // The record is global and outlives a test, so each one starts from an empty record, set
        // before any callback can run.
        client = {};
        ASSERT_EQ(DdeInitializeA(&client_instance, client_callback, APPCMD_CLIENTONLY, 0),
                  DMLERR_NO_ERROR);
        service = make_hsz(client_instance, "TRMSVC"); // names match without regard to case
        session = make_hsz(client_instance, "Session");
        system = make_hsz(client_instance, "system");
        stream = make_hsz(client_instance, "stream");
        echo = make_hsz(client_instance, "echo");
        server_pid = kvt::testing::spawn_child("dde_server");
        // The server is ready once its service can be reached.
        ASSERT_TRUE(pump_until(
            [&] { return (conv = DdeConnect(client_instance, service, session, nullptr)); }, 10s));
    }
    void TearDown() override {
        // A test that has lost its server sets both members back, which skips the quit and the
        // wait.
        if (conv && server_pid > 0) {
            DWORD result = 0;
            // The length 7 is the six characters of the command and the closing NUL.
            DdeClientTransaction((LPBYTE) "[quit]", 7, conv, nullptr, 0, XTYP_EXECUTE, 5000,
                                 &result);
        }
        if (server_pid > 0) {
            // Comes after the quit command, since the child runs until it is told to stop. A zero
            // also shows that the server left its loop and cleaned up normally.
            EXPECT_EQ(kvt::testing::wait_child(server_pid, 10s), 0);
        }
        DdeUninitialize(client_instance);
    }

    // An execute has neither item nor format, so both are empty. The call waits up to 5000 ms and
    // leaves the server's acknowledgement flags in result.
    HDDEDATA execute(const char* command, DWORD* result) {
        return DdeClientTransaction((LPBYTE)command, DWORD(std::strlen(command) + 1), conv, nullptr,
                                    0, XTYP_EXECUTE, 5000, result);
    }

    // The name behind a handle, for comparing by spelling and for readable failure messages.
    std::string queried(HSZ hsz) {
        char text[64] = {};
        DdeQueryStringA(client_instance, hsz, text, sizeof text, CP_WINANSI);
        return text;
    }

    pid_t server_pid = -1;
    HCONV conv = nullptr;
    HSZ service = nullptr, session = nullptr, system = nullptr, stream = nullptr, echo = nullptr;
};

TEST_F(DdeConversation, ConnectsOnlyToRegisteredServiceAndTopic) {
    CONVINFO info{};
    info.cb = sizeof info;
    ASSERT_EQ(DdeQueryConvInfo(conv, QID_SYNC, &info), sizeof info);
    EXPECT_EQ(info.hszTopic, session);
    EXPECT_EQ(info.hszSvcPartner, service);
    EXPECT_TRUE(info.wStatus & ST_CONNECTED);
    EXPECT_TRUE(info.wStatus & ST_CLIENT);

    // The service exists, but its callback answers zero for this topic.
    EXPECT_EQ(DdeConnect(client_instance, service, make_hsz(client_instance, "other"), nullptr),
              nullptr);
    EXPECT_EQ(DdeGetLastError(client_instance), UINT(DMLERR_NO_CONV_ESTABLISHED));
    // No process has registered this name. The error is the same as for a refused topic.
    EXPECT_EQ(DdeConnect(client_instance, make_hsz(client_instance, "nosuch"), session, nullptr),
              nullptr);
    EXPECT_EQ(DdeGetLastError(client_instance), UINT(DMLERR_NO_CONV_ESTABLISHED));
}

TEST_F(DdeConversation, AConversationListReachesEveryServerAndEachNamesItsPartner) {
    const pid_t second = kvt::testing::spawn_child("dde_server");
    ASSERT_GT(second, 0);
    HCONVLIST list = nullptr;
    // The process ids behind the list's conversations, sorted because the order of the list is not
    // what is tested. A conversation without a partner window counts as 0, which matches no
    // server.
    auto partners = [&] {
        std::vector<DWORD> found;
        for (HCONV c = DdeQueryNextServer(list, nullptr); c; c = DdeQueryNextServer(list, c)) {
            CONVINFO info{};
            info.cb = sizeof info;
            EXPECT_NE(DdeQueryConvInfo(c, QID_SYNC, &info), 0u);
            EXPECT_EQ(info.hConvList, list);
            DWORD pid = 0;
            if (info.hwndPartner) GetWindowThreadProcessId(info.hwndPartner, &pid);
            found.push_back(pid);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    // Sorted like the found ids, as the second child need not have the higher pid.
    std::vector<DWORD> expected{DWORD(server_pid), DWORD(second)};
    std::sort(expected.begin(), expected.end());
    // The second server is listed once its service and window are up; the list is made again
    // until then, keeping the conversation it has.
    EXPECT_TRUE(pump_until(
        [&] {
            // A failed attempt returns null and must not overwrite the list already held, whose
            // conversations the next attempt continues with.
            if (HCONVLIST again = DdeConnectList(client_instance, service, session, list, nullptr))
                list = again;
            return partners() == expected;
        },
        10s));
    // Checked once more so that a timeout also prints the two sets of ids.
    EXPECT_EQ(partners(), expected);
    // The second server is told to quit through its conversation of the list, which is then
    // ended by the client and passed over; the list's end disconnects the rest.
    auto partner_of = [](HCONV c) {
        CONVINFO info{};
        info.cb = sizeof info;
        DdeQueryConvInfo(c, QID_SYNC, &info);
        DWORD pid = 0;
        if (info.hwndPartner) GetWindowThreadProcessId(info.hwndPartner, &pid);
        return pid;
    };
    HCONV to_second = nullptr, to_first = nullptr;
    // The list holds exactly two conversations by now, so whatever does not belong to the second
    // server belongs to the first.
    for (HCONV c = DdeQueryNextServer(list, nullptr); c; c = DdeQueryNextServer(list, c))
        (partner_of(c) == DWORD(second) ? to_second : to_first) = c;
    ASSERT_NE(to_second, nullptr);
    ASSERT_NE(to_first, nullptr);
    DWORD result = 0;
    EXPECT_TRUE(DdeClientTransaction((LPBYTE) "[quit]", 7, to_second, nullptr, 0, XTYP_EXECUTE,
                                     5000, &result));
    DdeDisconnect(to_second);
    EXPECT_EQ(DdeQueryNextServer(list, nullptr), to_first);
    EXPECT_EQ(DdeQueryNextServer(list, to_first), nullptr);
    EXPECT_TRUE(DdeDisconnectList(list));
    EXPECT_EQ(DdeQueryNextServer(list, nullptr), nullptr);
    // The list handle ended with the first call, so ending it again fails.
    EXPECT_FALSE(DdeDisconnectList(list));
    // The fixture's own conversation is another one and stays.
    EXPECT_TRUE(execute("[hello]", &result));
    // TearDown waits for the fixture's own child; this one has to be collected here.
    EXPECT_EQ(kvt::testing::wait_child(second, 10s), 0);
}

TEST_F(DdeConversation, WildcardConnectTakesTheServersFirstPair) {
    struct Case {
        bool with_service;
        HSZ topic;
        HSZ expected_topic;
    };
    // An open topic gives "system", the first pair the server offers. With "session" asked for and
    // the service left open, one pair of the server matches.
    for (const Case& c : {Case{true, nullptr, system}, Case{false, nullptr, system},
                          Case{false, session, session}}) {
        HCONV wild =
            DdeConnect(client_instance, c.with_service ? service : nullptr, c.topic, nullptr);
        ASSERT_NE(wild, nullptr);
        CONVINFO info{};
        info.cb = sizeof info;
        ASSERT_NE(DdeQueryConvInfo(wild, QID_SYNC, &info), 0u);
        EXPECT_EQ(queried(info.hszTopic), queried(c.expected_topic));
        EXPECT_EQ(info.hszSvcPartner, service);
        EXPECT_TRUE(DdeDisconnect(wild));
        // The handle means nothing after the disconnect, so the query returns 0.
        EXPECT_EQ(DdeQueryConvInfo(wild, QID_SYNC, &info), 0u);
    }
}

TEST_F(DdeConversation, ExecutePokeAndRequest) {
    DWORD result = 0;
    EXPECT_TRUE(execute("[hello]", &result));
    EXPECT_EQ(result, DWORD(DDE_FACK));
    // The server's refusal makes the call itself fail; the reason is then read from the instance's
    // last error.
    EXPECT_FALSE(execute("[unknown]", &result));
    EXPECT_EQ(DdeGetLastError(client_instance), UINT(DMLERR_NOTPROCESSED));

    // Ten characters and the NUL. The server stores the text, and the request below reads it back.
    EXPECT_TRUE(DdeClientTransaction((LPBYTE) "typed text", 11, conv, echo, CF_TEXT, XTYP_POKE,
                                     5000, &result));
    HDDEDATA reply =
        DdeClientTransaction(nullptr, 0, conv, echo, CF_TEXT, XTYP_REQUEST, 5000, &result);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(text_of(reply), "typed text");
    // The reply to a synchronous request belongs to the client, which must free it.
    EXPECT_TRUE(DdeFreeDataHandle(reply));

    // A poke the server refuses, and a request for an item it has no data for.
    HSZ other = make_hsz(client_instance, "other");
    EXPECT_FALSE(
        DdeClientTransaction((LPBYTE) "x", 2, conv, other, CF_TEXT, XTYP_POKE, 5000, &result));
    EXPECT_EQ(DdeGetLastError(client_instance), UINT(DMLERR_NOTPROCESSED));
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, other, CF_TEXT, XTYP_REQUEST, 5000, &result),
              nullptr);
    EXPECT_EQ(DdeGetLastError(client_instance), UINT(DMLERR_NOTPROCESSED));
    // A transaction without its item is refused before anything is sent.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, nullptr, CF_TEXT, XTYP_REQUEST, 5000, &result),
              nullptr);
    EXPECT_EQ(DdeGetLastError(client_instance), UINT(DMLERR_INVALIDPARAMETER));
}

TEST_F(DdeConversation, AsynchronousRequestCompletesInDispatch) {
    DWORD result = 0;
    // A synchronous poke first, so that the value the later request must bring is known.
    ASSERT_TRUE(
        DdeClientTransaction((LPBYTE) "later", 6, conv, echo, CF_TEXT, XTYP_POKE, 5000, &result));
    DWORD id = 0;
    // With TIMEOUT_ASYNC the call returns at once and the last argument receives the transaction's
    // id in place of result flags.
    ASSERT_TRUE(
        DdeClientTransaction(nullptr, 0, conv, echo, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &id));
    CONVINFO info{};
    info.cb = sizeof info;
    // Until it completes, the transaction can be queried by its id, which also gives the item it
    // is for.
    EXPECT_NE(DdeQueryConvInfo(conv, id, &info), 0u);
    EXPECT_EQ(info.hszItem, echo);
    EXPECT_EQ(client.completions, 0); // callbacks wait for the thread's dispatch
    ASSERT_TRUE(pump_until([] { return client.completions == 1; }, 10s));
    EXPECT_EQ(client.completed_id, id);
    EXPECT_EQ(client.completed_text, "later");
    // The id is forgotten once the completion has been delivered.
    EXPECT_EQ(DdeQueryConvInfo(conv, id, &info), 0u);
    EXPECT_EQ(DdeGetLastError(client_instance), UINT(DMLERR_UNFOUND_QUEUE_ID));
}

TEST_F(DdeConversation, HotAdviseDeliversEveryItemInOrder) {
    constexpr int items = 100000;
    DWORD result = 0;
    // No XTYPF_NODATA flag is given, so the link is hot and the data comes with each notice.
    ASSERT_TRUE(
        DdeClientTransaction(nullptr, 0, conv, stream, CF_TEXT, XTYP_ADVSTART, 5000, &result));
    CONVINFO info{};
    info.cb = sizeof info;
    ASSERT_NE(DdeQueryConvInfo(conv, QID_SYNC, &info), 0u);
    EXPECT_TRUE(info.wStatus & ST_ADVISE);
    // The state shows that the server's acknowledgement of the advise start has arrived.
    EXPECT_EQ(info.wConvst, UINT(XST_ADVACKRCVD));
    ASSERT_TRUE(execute(("[stream " + std::to_string(items) + "]").c_str(), &result));
    ASSERT_TRUE(pump_until([] { return client.advised.size() >= size_t(items); }, 60s));
    // The wait ends at this count or beyond; the exact comparison catches an item delivered twice.
    ASSERT_EQ(client.advised.size(), size_t(items));
    for (int i = 0; i < items; ++i)
        if (client.advised[i] != "item " + std::to_string(i + 1)) {
            ADD_FAILURE() << "item " << i << " is " << client.advised[i];
            // One lost item would shift all that follow, so the first mismatch is reported and the
            // rest skipped.
            break;
        }
    EXPECT_TRUE(
        DdeClientTransaction(nullptr, 0, conv, stream, CF_TEXT, XTYP_ADVSTOP, 5000, &result));
}

TEST_F(DdeConversation, AnItemPostedInsideTheAdviseStartReachesTheNewLinkAtOnce) {
    HSZ status = make_hsz(client_instance, "status");
    DWORD result = 0;
    ASSERT_TRUE(
        DdeClientTransaction(nullptr, 0, conv, status, CF_TEXT, XTYP_ADVSTART, 5000, &result));
    // Delivered while the start waits for its answer: the client knows the value as soon as
    // the start returns.
    EXPECT_EQ(client.advised, std::vector<std::string>{"OPEN"});
    EXPECT_TRUE(
        DdeClientTransaction(nullptr, 0, conv, status, CF_TEXT, XTYP_ADVSTOP, 5000, &result));
    DdeFreeStringHandle(client_instance, status);
}

// Data far larger than one desktop packet, up to the largest data handle, goes through a poke,
// the request that reads it back and the advise item that the poke sets off.
TEST_F(DdeConversation, LargeDataGoesThroughPokeRequestAndAdvise) {
    DWORD result = 0;
    ASSERT_TRUE(
        DdeClientTransaction(nullptr, 0, conv, echo, CF_TEXT, XTYP_ADVSTART, 5000, &result));
    // The sizes are 3145728 and 67108863 bytes. With the NUL added to the transfer, the second
    // makes exactly 64 MiB.
    for (const size_t size : {size_t(3) << 20, (size_t(64) << 20) - 1}) {
        std::string text(size, '\0');
        // The term i * 7 alone repeats after 26 bytes, so a lost or swapped block could go unseen.
        // Adding i / 4093 shifts the pattern by one letter per 4093 bytes: byte 4092 is 's' and
        // byte 4093 is 'a', where the plain pattern would give 'z'.
        for (size_t i = 0; i < size; ++i) text[i] = char('a' + (i * 7 + i / 4093) % 26);
        // Emptied before the poke, so that the front item below is the one this round set off.
        client.advised.clear();
        ASSERT_TRUE(DdeClientTransaction(reinterpret_cast<LPBYTE>(text.data()), DWORD(size + 1),
                                         conv, echo, CF_TEXT, XTYP_POKE, 30000, &result))
            << size << " error " << DdeGetLastError(client_instance);
        HDDEDATA reply =
            DdeClientTransaction(nullptr, 0, conv, echo, CF_TEXT, XTYP_REQUEST, 30000, &result);
        ASSERT_NE(reply, nullptr) << size;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts, many megabytes,
        // on a failure.
        EXPECT_TRUE(text_of(reply) == text) << size;
        DdeFreeDataHandle(reply);
        ASSERT_TRUE(pump_until([] { return !client.advised.empty(); }, 30s)) << size;
        EXPECT_TRUE(client.advised.front() == text) << size;
    }
}

TEST_F(DdeConversation, BusyItemsAreDeliveredAgain) {
    client.busy_every = 7;
    DWORD result = 0;
    ASSERT_TRUE(
        DdeClientTransaction(nullptr, 0, conv, stream, CF_TEXT, XTYP_ADVSTART, 5000, &result));
    ASSERT_TRUE(execute("[stream 100]", &result));
    ASSERT_TRUE(pump_until([] { return client.advised.size() >= 100; }, 30s));
    // Of the indexes 0 to 99, those divisible by 7 are refused once: 0, 7, 14 and so on to 98,
    // which makes 15.
    EXPECT_EQ(client.busy_answers, 15);
    // A refused item must come again before its successors; otherwise the numbers would be out of
    // step from there on.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(client.advised[i], "item " + std::to_string(i + 1));
}

TEST_F(DdeConversation, ServerDeathDisconnects) {
    ASSERT_EQ(::kill(server_pid, SIGKILL), 0);
    // A child ended by a signal gives -1 here, not an exit code.
    EXPECT_EQ(kvt::testing::wait_child(server_pid, 10s), -1);
    // Already collected, so TearDown must not wait for it again.
    server_pid = -1;
    ASSERT_TRUE(pump_until([] { return client.disconnects == 1; }, 10s));
    DWORD result = 0;
    EXPECT_FALSE(execute("[hello]", &result));
    // With no conversation left, TearDown sends no quit command.
    conv = nullptr;
    // Its service is gone from the desktop with it.
    EXPECT_EQ(DdeConnect(client_instance, service, session, nullptr), nullptr);
}

} // namespace
