// The NVT reader of the control connection (RFC 854): IAC sequences are taken out of the data
// and every option the server offers or asks for is refused; CR LF is read as LF and CR NUL as
// CR.
#include "control/code_sets.h"

#include "volsw32.h"
#include "control/ftp_connection.h"

#include <algorithm>

namespace ftpdrv {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;

// The next received byte, receiving when the buffer is empty: 1, or the receive's result.
int next_byte(TelnetReader& reader, unsigned char& byte) {
    if (reader.buffered == 0) {
        if (reader.socket == INVALID_SOCKET) return -9;
        const bool convert = reader.converting_for && converts_text(*reader.converting_for);
        // Converted text may grow: a smaller piece is taken so that it fits the buffer.
        const int room = static_cast<int>(reader.buffer.size()) / (convert ? 4 : 1);
        const int n = recv(reader.socket, reader.buffer.data(), room, 0);
        if (n == SOCKET_ERROR) return last_socket_error();
        if (n == 0) return 0;
        reader.buffered = n;
        if (convert) {
            const auto converted = text_from_remote(
                *reader.converting_for,
                std::string_view(reader.buffer.data(), static_cast<std::size_t>(n)));
            if (!converted || converted->empty() || converted->size() > reader.buffer.size())
                return FSERR_NOBUFS;
            std::copy(converted->begin(), converted->end(), reader.buffer.begin());
            reader.buffered = static_cast<int>(converted->size());
        }
        reader.cursor = reader.buffer.data();
    }
    byte = static_cast<unsigned char>(*reader.cursor++);
    --reader.buffered;
    return 1;
}

// Sends what the socket takes now of the pending refusals, never waiting.
void flush_answers(TelnetReader& reader) {
    std::string& pending = reader.pending_answers;
    while (!pending.empty()) {
        const int n = send(reader.socket, pending.data(), static_cast<int>(pending.size()), 0);
        if (n <= 0) break;
        pending.erase(0, static_cast<std::size_t>(n));
    }
}

// A refusal that finds the queue full is dropped: the server is not reading its answers.
void refuse_option(TelnetReader& reader, unsigned char verb, unsigned char option) {
    if (reader.pending_answers.size() + 3 <= kPendingAnswerLimit) {
        reader.pending_answers += static_cast<char>(kIac);
        reader.pending_answers += static_cast<char>(verb);
        reader.pending_answers += static_cast<char>(option);
    }
    flush_answers(reader);
}

} // namespace

void start_telnet_reader(TelnetReader& reader, SOCKET socket) {
    reader = TelnetReader{};
    reader.socket = socket;
    reader.cursor = reader.buffer.data();
}

int telnet_read(TelnetReader& reader, char* out, int count) {
    int delivered = 0;
    auto deliver = [&](unsigned char byte) { out[delivered++] = static_cast<char>(byte); };
    // A CR held from state 6 needs room for a second byte; with room for one only, the CR goes
    // out now and the byte after it stays in the buffer for the next call.
    std::size_t consumed = 0;
    while (delivered == 0 || (delivered < count && reader.buffered > 0)) {
        if (delivered == 0 && ++consumed > kTelnetBufferSize) return FSERR_WOULDBLOCK;
        unsigned char byte = 0;
        const int got = next_byte(reader, byte);
        if (got <= 0) return delivered > 0 ? delivered : got;
        switch (reader.state) {
        case 0:
            if (byte == kIac)
                reader.state = 1;
            else if (byte == kCr)
                reader.state = 6;
            else
                deliver(byte);
            break;
        case 1:
            reader.state = 0;
            if (byte == kWill)
                reader.state = 2;
            else if (byte == kWont)
                reader.state = 3;
            else if (byte == kDo)
                reader.state = 4;
            else if (byte == kDont)
                reader.state = 5;
            else if (byte == kIac)
                deliver(kIac);
            break;
        case 2:
        case 3:
            refuse_option(reader, kDont, byte);
            reader.state = 0;
            break;
        case 4:
        case 5:
            refuse_option(reader, kWont, byte);
            reader.state = 0;
            break;
        case 6:
            reader.state = 0;
            if (byte == kLf) {
                deliver(kLf);
            } else if (byte == 0) {
                deliver(kCr);
            } else if (byte == kIac) {
                deliver(kCr);
                reader.state = 1;
            } else {
                deliver(kCr);
                if (delivered < count) {
                    deliver(byte);
                } else {
                    // No room: read the byte again next time, in the data state.
                    --reader.cursor;
                    ++reader.buffered;
                }
            }
            break;
        }
    }
    return delivered;
}

} // namespace ftpdrv
