// The transfer state machine: a read transfer sends DATA and waits for its ACK, a write
// transfer acknowledges each DATA; a silent peer gets the last packet again, at most five
// more times.
// POSIX first: Winsock's names are macros that would rename its declarations.
#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "tftp_packets.h"
#include "win/user.h"

#include "transfer_session.h"

namespace tftp {

namespace {

// What the session waits for: the packets it takes and the one it sends again depend on it.
enum class State {
    Starting,  // the request is being answered
    AwaitAck,  // a read transfer: DATA sent, its ACK awaited
    AwaitData, // a write transfer: ACK sent, the next DATA awaited
};

constexpr unsigned wait_ticks = 5;
constexpr unsigned max_retransmissions = 5;

enum class Wait { Packet, Timeout, Stopped, Failure };

class Session {
  public:
    Session(SessionHost& host, SOCKET listening) : host_(host), listening_(listening) {}
    ~Session() {
        if (file_ >= 0) ::close(file_);
    }
    SessionOutcome run();

  private:
    bool receive_first();
    void serve_read(const std::string& name);
    void serve_write(const std::string& name);
    void exchange();
    bool handle_packet();
    bool retransmit();
    bool send_next_block();
    bool read_ahead();
    bool write_data(std::span<const uint8_t> data);
    bool store_written_file();
    Wait wait_for_packet();
    bool answered_while_watching();
    int send_packet(std::span<const uint8_t> packet, const char* what, const char* debug_what);
    void send_error(unsigned number);
    void refuse(std::vector<uint8_t> packet);
    void send_ack();
    void enter(State next);
    void end();

    SessionHost& host_;
    SOCKET listening_;
    SOCKET socket_ = INVALID_SOCKET;
    sockaddr_in peer_{};
    std::array<uint8_t, max_packet> received_{};
    size_t received_length_ = 0;
    bool received_cut_ = false;
    std::array<uint8_t, max_packet> data_{};
    size_t data_length_ = 0;
    std::array<uint8_t, block_size> next_{};
    size_t next_length_ = 0;
    std::vector<uint8_t> piece_ = std::vector<uint8_t>(64 * 1024);
    size_t piece_at_ = 0;
    size_t piece_length_ = 0;
    bool prefetched_ = false;
    std::vector<uint8_t> last_ack_;
    int file_ = -1;
    // A put's new file, which replaces the old one only once the last block is in.
    std::optional<ReplacementFile> put_;
    uint64_t bytes_written_ = 0;
    uint16_t block_ = 0;
    bool sent_any_ = false;
    unsigned retransmissions_ = 0;
    // Waits left before the socket is watched again after a watch that saw nothing.
    unsigned waits_unwatched_ = 0;
    State state_ = State::Starting;
    std::string file_name_;
    bool done_ = false;
};

const char* dotted(const sockaddr_in& address) {
    return inet_ntoa(address.sin_addr);
}

bool same_peer(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

SessionOutcome Session::run() {
    if (!receive_first()) return SessionOutcome::Failed;
    auto request = parse_request(std::span(received_.data(), received_length_));
    if (!request || received_cut_) {
        // Not a request, or longer than a packet: answered from the listening socket, which
        // this copy keeps listening on, so that no packet from anyone stops the service.
        refuse(build_error(unsigned(ErrorCode::IllegalOperation)));
        return SessionOutcome::Refused;
    }
    if (!host_.refusal.empty()) {
        // Told from the listening socket: no copy is started for a transfer none could serve.
        host_.log.line("%s", host_.refusal.c_str());
        refuse(build_error(unsigned(ErrorCode::AccessViolation)));
        return SessionOutcome::Refused;
    }
    if (!host_.claim_peer(peer_)) {
        // That copy's DATA answers it; a second transfer would only compete with the first.
        host_.log.line("Repeated request ignored");
        return SessionOutcome::Repeated;
    }
    if (!host_.take_slot()) {
        refuse(build_error(uint16_t(ErrorCode::NotDefined), busy_text));
        return SessionOutcome::Refused;
    }
    // The port goes on before the session's socket is made, so that the successor inherits
    // the listening socket alone.
    host_.hand_on();
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_ == INVALID_SOCKET) {
        host_.log.line("Unable to obtain socket!");
        host_.log.line("Socket error");
        return SessionOutcome::Failed;
    }
    if (!host_.drop_privileges()) {
        send_error(unsigned(ErrorCode::AccessViolation));
        end();
        return SessionOutcome::Served;
    }
    if (request->opcode == Opcode::RRQ)
        serve_read(request->file_name);
    else
        serve_write(request->file_name);
    if (!done_) exchange();
    end();
    return SessionOutcome::Served;
}

void Session::refuse(std::vector<uint8_t> packet) {
    socket_ = listening_;
    send_packet(packet, "Error", "Send Error. Socket = %d");
    socket_ = INVALID_SOCKET;
}

bool Session::receive_first() {
    int from_length = sizeof peer_;
    int got = recvfrom(listening_, reinterpret_cast<char*>(received_.data()), int(received_.size()),
                       0, reinterpret_cast<sockaddr*>(&peer_), &from_length);
    received_cut_ = got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE;
    if (got == SOCKET_ERROR && !received_cut_) {
        host_.log.line("Initial getpack error");
        return false;
    }
    received_length_ = received_cut_ ? received_.size() : size_t(got);
    host_.log.block_line("Received Packet. size = %d", int(received_length_));
    host_.log.line(" Remote Client Address %s", dotted(peer_));
    return true;
}

void Session::serve_read(const std::string& name) {
    host_.log.line("Command: RRQ - Send Data to client");
    OpenResult opened = host_.directory.open_for_read(name);
    if (opened.fd < 0) return send_error(unsigned(opened.error));
    file_ = opened.fd;
    file_name_ = name;
    block_ = 0;
    send_next_block();
}

void Session::serve_write(const std::string& name) {
    host_.log.line("Command: WRQ - Receive Data from client");
    WriteTarget target = host_.directory.open_for_write(name, host_.allow_replace);
    if (!target.file) return send_error(unsigned(target.error));
    put_.emplace(std::move(*target.file));
    if (target.in_place_for_owner)
        host_.log.line("A file beside %s could not have its owner and mode: it is written in place",
                       name.c_str());
    else if (put_->writes_in_place())
        host_.log.line("No file can be made beside %s: it is written in place", name.c_str());
    file_name_ = name;
    block_ = 0;
    enter(State::AwaitData);
    send_ack();
}

void Session::exchange() {
    // The session waits in the window's message loop: the socket's arrivals come as messages
    // beside the timer's ticks and a close, so the wait sleeps until one of them.
    host_.packet_waiting = false;
    WSAAsyncSelect(socket_, host_.window, host_.packet_message, FD_READ);
    while (!done_) {
        switch (wait_for_packet()) {
        case Wait::Stopped:
            // The client is told, rather than left to retry against a copy that is gone.
            host_.log.line("Getpack failure");
            send_packet(build_error(uint16_t(ErrorCode::NotDefined), stopped_text), "Error",
                        "Send Error. Socket = %d");
            return;
        case Wait::Failure:
            host_.log.line("Getpack failure");
            return;
        case Wait::Timeout:
            if (!retransmit()) return;
            break;
        case Wait::Packet:
            if (!handle_packet()) return;
            break;
        }
    }
}

// Re-sends the last packet; false once it has been sent six times in all.
bool Session::retransmit() {
    if (retransmissions_ >= max_retransmissions) return false;
    ++retransmissions_;
    if (state_ == State::AwaitAck)
        send_packet(std::span(data_.data(), data_length_), "Data", "Send Data. Socket = %d");
    else
        send_packet(last_ack_, "Ack", "Send Ack. Socket = %d");
    return !done_;
}

// Handles one received packet; false when the session is over.
bool Session::handle_packet() {
    sockaddr_in from{};
    int from_length = sizeof from;
    int got = recvfrom(socket_, reinterpret_cast<char*>(received_.data()), int(received_.size()), 0,
                       reinterpret_cast<sockaddr*>(&from), &from_length);
    const bool cut = got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE;
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return true; // taken already
    if (got == SOCKET_ERROR && !cut) {
        host_.log.line("Getpack failure");
        return false;
    }
    received_length_ = cut ? received_.size() : size_t(got);
    host_.log.block_line("Received Packet. size = %d", int(received_length_));
    if (!same_peer(from, peer_)) {
        // Someone else's packet: told so, and the transfer goes on.
        auto packet = build_error(unsigned(ErrorCode::UnknownTransferId));
        sendto(socket_, reinterpret_cast<const char*>(packet.data()), int(packet.size()), 0,
               reinterpret_cast<const sockaddr*>(&from), sizeof from);
        return true;
    }
    auto header = parse_header(std::span(received_.data(), received_length_));
    if (!header || cut) {
        send_error(unsigned(ErrorCode::IllegalOperation));
        return false;
    }
    switch (Opcode(header->opcode)) {
    case Opcode::ACK:
        host_.log.block_line("Command: ACK");
        if (state_ != State::AwaitAck) {
            send_error(unsigned(ErrorCode::MisplacedAck));
            return false;
        }
        if (header->number == block_) return send_next_block();
        return retransmit();
    case Opcode::DATA: {
        host_.log.block_line("Command: DATA");
        if (state_ != State::AwaitData) {
            send_error(unsigned(ErrorCode::MisplacedData));
            return false;
        }
        if (header->number == uint16_t(block_ + 1)) {
            if (!write_data(
                    std::span(received_.data() + header_size, received_length_ - header_size)))
                return false;
            ++block_;
            retransmissions_ = 0;
        }
        if (received_length_ < max_packet) {
            // The last ACK tells the client the file is stored, so it goes only once the new
            // file has taken the old one's place: a client that reads the file on its ACK
            // must find what it sent.
            if (!store_written_file()) return false;
            send_ack();
            return false;
        }
        send_ack();
        return !done_;
    }
    case Opcode::ERROR:
        host_.log.line("Command: TFTP_ERROR");
        send_error(header->number);
        return false;
    case Opcode::RRQ:
        send_error(unsigned(ErrorCode::MisplacedRrq));
        return false;
    case Opcode::WRQ:
        send_error(unsigned(ErrorCode::MisplacedWrq));
        return false;
    }
    send_error(unsigned(ErrorCode::IllegalOperation));
    return false;
}

// Sends the next block of a read transfer; false when the transfer is complete or failed.
bool Session::send_next_block() {
    if (sent_any_ && data_length_ < max_packet) return false; // the short block was acknowledged
    if (!prefetched_ && !read_ahead()) {
        send_error(unsigned(ErrorCode::AccessViolation));
        return false;
    }
    prefetched_ = false;
    ++block_;
    retransmissions_ = 0;
    std::memcpy(data_.data() + header_size, next_.data(), next_length_);
    put_data_header(data_, block_);
    data_length_ = header_size + next_length_;
    host_.bytes_moved += next_length_;
    sent_any_ = true;
    enter(State::AwaitAck);
    if (send_packet(std::span(data_.data(), data_length_), "Data", "Send Data. Socket = %d") < 0) {
        send_error(unsigned(ErrorCode::AccessViolation));
        return false;
    }
    // The next block is read while the client takes this one, so that its ACK is answered at
    // once. A read failure shows when that block is due.
    if (data_length_ == max_packet) prefetched_ = read_ahead();
    return !done_;
}

// Reads the next block (up to 512 bytes) into the read-ahead buffer, from a larger piece of
// the file read at once: one read serves many blocks.
bool Session::read_ahead() {
    size_t filled = 0;
    while (filled < block_size) {
        if (piece_at_ == piece_length_) {
            ssize_t got = ::read(file_, piece_.data(), piece_.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) break;
            piece_at_ = 0;
            piece_length_ = size_t(got);
        }
        const size_t taken = std::min(block_size - filled, piece_length_ - piece_at_);
        std::memcpy(next_.data() + filled, piece_.data() + piece_at_, taken);
        piece_at_ += taken;
        filled += taken;
    }
    next_length_ = filled;
    return true;
}

// Writes a DATA packet's bytes; a failure is told to the client with its own error.
bool Session::write_data(std::span<const uint8_t> data) {
    if (const int error = put_->write_at(data, bytes_written_)) {
        send_error(unsigned(write_error_code(error)));
        return false;
    }
    bytes_written_ += data.size();
    host_.bytes_moved = bytes_written_;
    return true;
}

bool Session::store_written_file() {
    if (const int error = put_->commit()) {
        send_error(unsigned(write_error_code(error)));
        return false;
    }
    return true;
}

// Waits for a packet from anyone, keeping the window's messages flowing; a timeout after
// more than five timer ticks. After a moment's watch of the socket, GetMessage sleeps until the
// socket, the timer or another message wakes it: nothing sleeps past an arrival.
Wait Session::wait_for_packet() {
    const unsigned start = host_.ticks;
    if (answered_while_watching()) return Wait::Packet;
    for (;;) {
        if (host_.stop_requested) return Wait::Stopped;
        if (host_.packet_waiting) {
            host_.packet_waiting = false;
            return Wait::Packet;
        }
        if (host_.ticks - start > wait_ticks) return Wait::Timeout;
        MSG message;
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) return Wait::Failure;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A peer on a near link answers a packet within microseconds, far sooner than a sleeping
// process is woken and scheduled again; the lock-step transfer's pace is that round trip. So the
// socket is watched for a moment before the wait sleeps. A peer that was not in time is not
// watched for again for a while: a distant or slow one costs the watching only now and then.
bool Session::answered_while_watching() {
    constexpr auto watch = std::chrono::microseconds(200);
    constexpr unsigned waits_between_tries = 64;
    if (waits_unwatched_ > 0) {
        --waits_unwatched_;
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + watch;
    do {
        u_long waiting = 0;
        if (ioctlsocket(socket_, FIONREAD, &waiting) != 0) return false;
        if (waiting > 0) return true;
    } while (std::chrono::steady_clock::now() < until);
    waits_unwatched_ = waits_between_tries;
    return false;
}

int Session::send_packet(std::span<const uint8_t> packet, const char* what,
                         const char* debug_what) {
    // An error packet belongs to the transfer's own lines; the rest only to a verbose log.
    const bool error = std::string_view(what) == "Error";
    auto log = [this, error](const char* format, auto... values) {
        if (error)
            host_.log.line(format, values...);
        else
            host_.log.block_line(format, values...);
    };
    log("Send %s packet", what);
    if (host_.log.debug()) log(debug_what, int(socket_));
    int sent = sendto(socket_, reinterpret_cast<const char*>(packet.data()), int(packet.size()), 0,
                      reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
    const int result = sent == SOCKET_ERROR ? -(WSAGetLastError() - 10000) : sent;
    log("Put %s. size = %d", what, result);
    return sent;
}

// Every change of state comes here: the window shows what the copy now does.
void Session::enter(State next) {
    if (next == state_) return;
    state_ = next;
    const std::string peer = dotted(peer_);
    host_.show_state(next == State::AwaitAck ? "Sending " + file_name_ + " to " + peer
                                             : "Receiving " + file_name_ + " from " + peer);
}

void Session::send_ack() {
    last_ack_ = build_ack(block_);
    send_packet(last_ack_, "Ack", "Send Ack. Socket = %d");
}

// Sends an ERROR packet and ends the session.
void Session::send_error(unsigned number) {
    auto packet = build_error(number);
    send_packet(packet, "Error", "Send Error. Socket = %d");
    done_ = true;
}

void Session::end() {
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
    put_.reset(); // a put that did not complete leaves the old file as it was
    host_.log.line("Close Net. Socket = %d", int(socket_));
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
    done_ = true;
}

} // namespace

SessionOutcome run_session(SessionHost& host, SOCKET listening) {
    Session session(host, listening);
    return session.run();
}

} // namespace tftp
