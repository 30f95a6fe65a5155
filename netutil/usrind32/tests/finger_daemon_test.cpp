// The finger daemon end to end, in a network namespace of the test's own so that it can have
// port 79: Debian's finger client gets the plan text whatever it asks, a silent or flooding
// client cannot hold the service, and a second copy hands over to the first.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "net_namespace.h"
#include "program_runner.h"
#include "testing/testing.h"

using namespace netutil_test;
using namespace std::chrono_literals;

namespace {

const std::string plan = "Office: room 12\r\nReachable by phone, weekdays.\r\n";

class FingerDaemon : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = enter_private_network();
        if (!why.empty()) GTEST_SKIP() << why;
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\n");
        kvt::testing::write_root_file("c/CFG/PLAN.TXT", plan);
        daemon_ = std::make_unique<Program>("usrind32");
    }
    // The answer to one connection that sends `query`.
    std::string ask(const std::string& query) {
        EXPECT_TRUE(wait_tcp_listening(79));
        int fd = connect_loopback(79);
        EXPECT_GE(fd, 0);
        if (fd < 0) return {};
        ::send(fd, query.data(), query.size(), MSG_NOSIGNAL);
        std::string answer = read_to_end(fd);
        ::close(fd);
        return answer;
    }
    std::unique_ptr<Program> daemon_;
};

TEST_F(FingerDaemon, EveryQueryGetsTheWholePlan) {
    for (const char* query : {"alice\r\n", "\r\n", "/W bob\r\n", "x@elsewhere\r\n"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(ask(query), plan);
    }
}

TEST_F(FingerDaemon, DebianFingerClientReadsThePlan) {
    if (::access("/usr/bin/finger", X_OK) != 0) GTEST_SKIP() << "finger is not installed";
    ASSERT_EQ(ask("\r\n"), plan); // listening by now
    for (const char* target : {"alice@127.0.0.1", "@127.0.0.1", "-l bob@127.0.0.1"}) {
        SCOPED_TRACE(target);
        const std::string output =
            command_output(std::string("/usr/bin/finger ") + target + " 2>&1");
        EXPECT_NE(output.find("Office: room 12"), std::string::npos) << output;
        EXPECT_NE(output.find("Reachable by phone, weekdays."), std::string::npos) << output;
    }
}

// Every line of the answer ends with CR LF (RFC 1288), the last one too, whatever ends the
// plan's lines in its file.
TEST_F(FingerDaemon, EveryLineOfTheAnswerEndsWithCrLf) {
    const struct Case {
        const char* plan;
        const char* answer;
    } cases[] = {
        {"Office: room 12\r\nReachable by phone", "Office: room 12\r\nReachable by phone\r\n"},
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"one\rtwo\r\n\r\nthree", "one\r\ntwo\r\n\r\nthree\r\n"},
    };
    const bool debian_client = ::access("/usr/bin/finger", X_OK) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        daemon_.reset();
        kvt::testing::write_root_file("c/CFG/PLAN.TXT", c.plan);
        daemon_ = std::make_unique<Program>("usrind32");
        EXPECT_EQ(ask("alice\r\n"), c.answer);
        if (!debian_client) continue;
        // Debian's client shows each line of the answer as a line of its own.
        std::string expected = c.answer;
        for (size_t at; (at = expected.find("\r\n")) != std::string::npos;)
            expected.replace(at, 2, "\n");
        const std::string output = command_output("/usr/bin/finger alice@127.0.0.1 2>&1");
        EXPECT_TRUE(output.ends_with(expected)) << output;
    }
}

// A client that never sends its query is answered and closed; one that floods is closed
// without its flood being read to the end; the next client is answered after both.
TEST_F(FingerDaemon, SilentAndFloodingClientsDoNotHoldTheService) {
    int silent = connect_loopback(79);
    ASSERT_GE(silent, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_to_end(silent, 10s), plan);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ::close(silent);

    int flood = connect_loopback(79);
    ASSERT_GE(flood, 0);
    const std::string junk(256 * 1024, 'j');
    std::thread writer([&] { ::send(flood, junk.data(), junk.size(), MSG_NOSIGNAL); });
    read_to_end(flood, 10s);
    ::shutdown(flood, SHUT_RDWR);
    writer.join();
    ::close(flood);
    EXPECT_EQ(ask("carol\r\n"), plan);
}

// A crowd: 100 connections made at once, none retried, each sends its query and all are
// answered with the whole plan; the listener stays open while the others are answered.
TEST_F(FingerDaemon, HundredConcurrentQueriesAreAllAnswered) {
    ASSERT_TRUE(wait_tcp_listening(79));
    std::vector<int> clients;
    for (int i = 0; i < 100; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(79);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << "connection " << i << ": " << std::strerror(errno);
        clients.push_back(fd);
    }
    for (int fd : clients) ::send(fd, "alice\r\n", 7, MSG_NOSIGNAL);
    int answered = 0;
    for (int fd : clients) {
        answered += read_to_end(fd, 20s) == plan;
        ::close(fd);
    }
    EXPECT_EQ(answered, 100);
}

TEST_F(FingerDaemon, SecondCopyEndsAndLeavesTheFirstServing) {
    ASSERT_EQ(ask("\r\n"), plan);
    Program second("usrind32");
    EXPECT_EQ(second.wait_exit(10s), 0);
    EXPECT_EQ(ask("\r\n"), plan);
}

// Started with few descriptors, the daemon meets more idle connections at once than it has
// descriptors for: it goes on serving (the longest idle gives way to the next), every one of
// them is answered and closed, and a later query is answered too.
TEST_F(FingerDaemon, MoreIdleConnectionsThanDescriptorsDoNotEndTheService) {
    ASSERT_EQ(ask("\r\n"), plan);
    daemon_.reset();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit few = before;
    few.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    daemon_ = std::make_unique<Program>("usrind32"); // the limit goes with it
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_TRUE(wait_tcp_listening(79));
    // Idle: connected, nothing sent, nothing read until all are made.
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        const int fd = connect_loopback(79, 2s);
        ASSERT_GE(fd, 0) << "connection " << i << " refused";
        idle.push_back(fd);
    }
    EXPECT_EQ(ask("alice\r\n"), plan) << "the daemon stopped serving";
    int answered = 0;
    for (int fd : idle) {
        answered += read_to_end(fd, 20s) == plan;
        ::close(fd);
    }
    EXPECT_EQ(answered, 200);
    EXPECT_EQ(::kill(daemon_->pid(), 0), 0) << "the daemon ended";
    EXPECT_EQ(ask("bob\r\n"), plan);
}

// A FIFO in place of the root's platform.ini, which nothing ever writes to: the daemon is not
// held at its start (it says why the file is not read and runs on the defaults of a fresh root,
// drive C: the root's c) and answers with the plan found there.
TEST_F(FingerDaemon, AFifoAsPlatformIniDoesNotHoldTheStart) {
    daemon_.reset();
    const std::string ini = kvt::testing::root_dir() + "/platform.ini";
    ::unlink(ini.c_str());
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    daemon_ = std::make_unique<Program>("usrind32");
    EXPECT_EQ(ask("alice\r\n"), plan);
    daemon_.reset();
    ::unlink(ini.c_str());
}

} // namespace
