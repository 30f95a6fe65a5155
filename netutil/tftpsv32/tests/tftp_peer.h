// Test support for the TFTP server: a served directory, the server started in it on a free
// port (each copy in the test's process group), Debian's clients run against it, and a
// scripted client that speaks packets byte by byte.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tftp_test {

using Bytes = std::vector<uint8_t>;

std::string make_served_directory();
std::string random_bytes(size_t size, unsigned seed);
void write_file(const std::string& path, const std::string& contents, mode_t mode = 0644);
// Makes a file the serving user's own (nobody's when the test runs as root, as a server
// started as root serves), so that a put may replace it by a new file with its owner.
void give_to_serving_user(const std::string& path);
// The uid a copy serves as.
uid_t serving_uid();
std::string file_contents(const std::string& path);
bool tool_present(const char* path);

// The server: started in the directory with the given options (" -p<port>" is added).
// Words of a command line, each its own argument, as a shell passes them.
struct ShellWords {
    std::vector<std::string> words;
};

class Server {
  public:
    Server(const std::string& directory, const std::string& options = "");
    // Started as a user starts it from a shell: `tftpsv32 -p PORT` and then the words.
    Server(const std::string& directory, const ShellWords& after_port);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t port() const { return port_; }
    // The copy started first, which serves the first request.
    pid_t first_copy() const { return group_; }
    // Waits until a copy listens on the port; false after the time limit.
    bool wait_listening(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // Reaps the copies that have ended so far and names the signals any of them died by
    // (empty when none did). The copies come to the test's process when their starters end,
    // because the constructor makes it their reaper.
    std::string copies_ended_by_signal();
    // How many copies are running (not yet ended).
    int running_copies() const;
    // Waits (bounded) until no more than `count` copies run; false after the time limit.
    bool wait_running_copies(int count,
                             std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  private:
    pid_t group_ = -1;
    uint16_t port_ = 0;
};

// Runs a command line through the shell with a time limit; its exit status.
int run_command(const std::string& command, int limit_seconds = 60);

// A UDP socket on loopback that sends to the server and reads its answers.
class ScriptedClient {
  public:
    ScriptedClient();
    ~ScriptedClient();
    ScriptedClient(const ScriptedClient&) = delete;
    ScriptedClient& operator=(const ScriptedClient&) = delete;

    void send_to(uint16_t port, const Bytes& packet);
    // Sends to the port the last answer came from (the server's transfer identifier).
    void send_back(const Bytes& packet) { send_to(last_port_, packet); }
    std::optional<Bytes> receive(std::chrono::milliseconds limit = std::chrono::seconds(3));
    uint16_t last_port() const { return last_port_; }

  private:
    int fd_ = -1;
    uint16_t last_port_ = 0;
};

// A relay between a client and the server that loses the first DATA packet of one block,
// so that the transfer only completes through a retransmission.
class DroppingRelay {
  public:
    DroppingRelay(uint16_t server_port, uint16_t dropped_block);
    ~DroppingRelay();
    DroppingRelay(const DroppingRelay&) = delete;
    DroppingRelay& operator=(const DroppingRelay&) = delete;

    uint16_t port() const { return port_; }
    // How often the server sent DATA with the dropped block's number.
    int times_block_seen() const { return seen_.load(); }

  private:
    void run();
    int client_side_ = -1;
    int server_side_ = -1;
    uint16_t port_ = 0;
    uint16_t server_port_;
    uint16_t dropped_block_;
    std::atomic<int> seen_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A get by a client of the test's own that retries every second: the request until DATA 1
// comes (thirty times at most: about as long as tftp-hpa's client waits, 25 s, so that a crowd
// served by a slow build is not taken for a lost request), then its last ACK. DATA from any other
// transfer identifier is told ERROR 5. The file's bytes, or why the get failed: an ERROR ended
// it or the client gave up.
struct RetryingGet {
    std::string bytes;
    std::string failure; // empty when the last block came
};
RetryingGet retrying_get(uint16_t port, const std::string& name, int requests = 30,
                         std::chrono::seconds give_up = std::chrono::seconds(120));

Bytes request(uint16_t opcode, const std::string& name, const std::string& mode = "octet");
Bytes ack(uint16_t block);
Bytes data(uint16_t block, const std::string& bytes);
Bytes error_packet(uint16_t code, const std::string& text);
uint16_t opcode_of(const Bytes& packet);
uint16_t number_of(const Bytes& packet);
std::string payload_of(const Bytes& packet);

uint16_t free_udp_port();

} // namespace tftp_test
