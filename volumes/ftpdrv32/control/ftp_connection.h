// The session of one FTP volume: the control connection record and the operations on it that
// the driver's other parts use (reply reader, command exchange, socket helpers, pumps).
#pragma once

#include "win/winsock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace ftpdrv {

// Reply classes: the first digit of the code (RFC 959), or one of these.
inline constexpr int kReplyNoCode = 0; // the first line does not begin with a code 100 to 599
inline constexpr int kReplyPreliminary = 1;
inline constexpr int kReplyCompletion = 2;
inline constexpr int kReplyIntermediate = 3;
inline constexpr int kReplyTransient = 4;
inline constexpr int kReplyPermanent = 5;
inline constexpr int kReplyLost = 6; // the read failed or the server closed the connection

inline constexpr std::size_t kTelnetBufferSize = 128;
inline constexpr std::size_t kReplyBlockStart = 256;
inline constexpr std::size_t kReplyBlockStep = 128;
// A reply longer than this ends the session: a server that sends an endless reply cannot take
// the process's memory or its time.
inline constexpr std::size_t kReplyTextLimit = 64 * 1024;
inline constexpr std::size_t kReplyCopyLimit = 255;
inline constexpr int kDefaultReplyTimeoutMs = 120'000;

struct FtpConnection;

// The Telnet (NVT) reader of the control connection.
struct TelnetReader {
    SOCKET socket = INVALID_SOCKET;
    const FtpConnection* converting_for = nullptr; // replies converted by its code set
    int state = 0; // 0 data, 1 after IAC, 2-5 after WILL/WONT/DO/DONT, 6 after CR
    int buffered = 0;
    std::array<char, kTelnetBufferSize> buffer{};
    const char* cursor = nullptr;
    // Refusals of the server's Telnet options not yet sent: a server that does not read them
    // must not stop the reader, so they wait here (bounded) and go out before the next command.
    std::string pending_answers;
};

inline constexpr std::size_t kPendingAnswerLimit = 1024;

enum class Direction { sent, received };

struct FtpConnection {
    SOCKET control_socket = INVALID_SOCKET;
    TelnetReader reader;
    int current_type = 1;      // 1 ASCII, 3 image
    int form = 1;              // non-print
    int current_structure = 1; // 1 file, 2 record
    int mode = 1;              // stream
    int local_byte8 = 0;
    std::uint8_t flags1 = 0;
    std::uint8_t flags2 = 0;
    std::uint8_t flags3 = 0;
    std::uint8_t flags4 = 0;
    std::uint32_t option_flags = 0;
    std::uint32_t vms_flavour = 0;
    int last_reply_code = 0;
    std::string reply_text; // every line of the last reply, CR LF read as LF
    // The last command's reply when the driver turned it into an error, so that the caller's
    // message can say what the server said; cleared when the next command goes out.
    std::string refusal;
    std::string greeting;
    HWND owner = nullptr;
    HWND protocol_window = nullptr;
    std::string protocol_line; // the last line logged, with its direction mark
    std::string cached_directory;
    int file_type_guess = 1;
    int same_type = 0;
    int end_of_line = 3;
    int reply_timeout_ms = kDefaultReplyTimeoutMs;
    int remote_code_set = 0;               // chosen at the open; 0 converts nothing
    bool text_conversion_disabled = false; // the user turned text conversion off
};

// Flag bits of the connection.
inline constexpr std::uint8_t kFlags1Open = 0x01;
inline constexpr std::uint8_t kFlags1SendPort = 0x08;
inline constexpr std::uint8_t kFlags2StatFlavour = 0x40;
inline constexpr std::uint8_t kFlags2DirectoryCached = 0x80;
inline constexpr std::uint8_t kFlags3Passive = 0x10;
inline constexpr std::uint8_t kFlags3PassiveInUse = 0x20;
inline constexpr std::uint8_t kFlags3ServerPortSent = 0x40;
inline constexpr std::uint8_t kFlags4Accepted = 0x20;

// Option bits of the connection.
inline constexpr std::uint32_t kOptionParseDirectories = 0x01;
inline constexpr std::uint32_t kOptionTypeFixed = 0x02; // the user chose the type, no guessing

// ---- Sockets -------------------------------------------------------------------------------

// The last socket failure as the driver reports it: minus (Winsock error - 10000).
int last_socket_error();
int make_non_blocking(SOCKET socket);
// Waits up to the given time for the socket to become readable (or writable), dispatching
// the thread's messages first; 1 ready, 2 an exception (a failed connect), 0 not yet,
// negative a failure.
int wait_for_socket(SOCKET socket, bool for_writing, int milliseconds);
// Sends the whole buffer, waiting for room as long as the peer takes some within the time-out;
// -60 when it takes none for that long, or the poll's negative answer (called while waiting).
int send_all(SOCKET socket, std::string_view data, int timeout_ms = kDefaultReplyTimeoutMs,
             const std::function<int()>& poll = {});
int close_control_socket(TelnetReader& reader);
void send_urgent_abort(FtpConnection& connection);

// ---- Telnet reading ------------------------------------------------------------------------

void start_telnet_reader(TelnetReader& reader, SOCKET socket);
// Data bytes delivered (at least 1), 0 when the server closed, or a negative code (-35 when
// nothing has arrived yet).
// Stops after a buffer's worth of Telnet commands without data with -35, so that a reader's
// deadline holds during a flood of negotiations.
int telnet_read(TelnetReader& reader, char* out, int count);

// ---- Replies and commands ------------------------------------------------------------------

// Reads one whole reply; returns its class. The text of its lines after their first four
// characters goes into text (at most 255 characters and a NUL) when one is given.
int read_reply(FtpConnection& connection, std::span<char> text = {});
int exchange_command(FtpConnection& connection, std::string_view line, std::span<char> text = {});
int send_command(FtpConnection& connection, std::string_view line);

// The line the protocol window shows for a sent or received line; a password or account
// never appears in it.
std::string protocol_line_for(Direction direction, std::string_view line);
void log_protocol(FtpConnection& connection, Direction direction, std::string_view line);

// ---- Message pumps -------------------------------------------------------------------------

void pump_window(HWND window);
void pump_owner(const FtpConnection& connection);
void pump_thread();

} // namespace ftpdrv
