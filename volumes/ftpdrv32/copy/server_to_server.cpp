// Copies between two FTP volumes. When one side works in passive mode it listens and the
// other is told by PORT to connect to it, so that the data goes from server to server;
// otherwise (or when PASV is refused) the data is relayed through this client with the same
// type decisions as a download.
#include "win/kernel.h"

#include "commands/name_probe.h"
#include "control/code_sets.h"
#include "copy/copy_paths.h"
#include "copy/transfer_coding.h"
#include "data/data_connection.h"
#include "data/file_context.h"
#include "data/transfer_pump.h"
#include "protocol/file_type_dialog.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ftpdrv {

namespace {

bool control_peer(const FtpConnection& connection, in_addr& out) {
    sockaddr_in peer{};
    int length = sizeof peer;
    if (getpeername(connection.control_socket, reinterpret_cast<sockaddr*>(&peer), &length) ==
        SOCKET_ERROR)
        return false;
    out = peer.sin_addr;
    return true;
}

std::string with_name(const char* verb, std::string_view name) {
    std::string line(verb);
    line += ' ';
    line.append(name);
    line += "\r\n";
    return line;
}

// 1 when the listening side refused PASV or the other one PORT (the caller relays instead),
// 0 when both servers
// started the transfer, a negative code otherwise.
int direct_transfer(FileContext& source, FileContext& destination, FileContext& listening,
                    FileContext& connecting) {
    FtpConnection& from = *source.connection;
    FtpConnection& to = *destination.connection;
    if (!(from.option_flags & kOptionTypeFixed)) {
        TypeRequest wanted{3, 1, 8};
        NameProbe probe;
        bool known = true;
        if (from.flags2 & kFlags2StatFlavour)
            known = directory_probe(from, source.os_type, source.name, probe, false) >= 0 &&
                    (probe.type.type == 1 || probe.type.type == 3);
        if (from.flags2 & kFlags2StatFlavour) wanted = probe.type;
        // Refusals here leave each side as it is: the servers may still agree.
        if (known && ((from.flags2 & kFlags2StatFlavour) || !from.same_type)) {
            switch_transfer_type(from, wanted);
            switch_transfer_type(to, wanted);
        }
    }
    FtpConnection& listener = *listening.connection;
    FtpConnection& other = *connecting.connection;
    const int reply = exchange_command(listener, "PASV\r\n");
    if (reply == kReplyLost) return FSERR_NOTCONN;
    if (listener.last_reply_code != 227) return 1;
    const auto address = parse_passive_reply(listener.reply_text);
    in_addr server{};
    // The address must be the listening server's own: a reply may not send the other server's
    // data to a third host.
    if (!address || !control_peer(listener, server) || address->address.s_addr != server.s_addr ||
        address->port == 0)
        return -1;
    const unsigned host = ntohl(address->address.s_addr);
    char line[64];
    std::snprintf(line, sizeof line, "PORT %u,%u,%u,%u,%u,%u\r\n", (host >> 24) & 255,
                  (host >> 16) & 255, (host >> 8) & 255, host & 255,
                  static_cast<unsigned>(address->port) >> 8, address->port & 255u);
    const int port_reply = exchange_command(other, line);
    if (port_reply == kReplyLost) return FSERR_NOTCONN;
    // A server that will not connect out (many refuse PORT to a third host) still serves the
    // copy through this client.
    if (port_reply == kReplyPermanent) return 1;
    if (other.last_reply_code != 200) return -1;

    source.first_call = false;
    destination.first_call = false;
    if (send_command(to, with_name("STOR", destination.name)) < 0) return FSERR_NOTCONN;
    if (send_command(from, with_name("RETR", source.name)) < 0) return FSERR_NOTCONN;
    const int retrieving = read_reply(from);
    const int storing = read_reply(to);
    if (retrieving == kReplyLost || storing == kReplyLost) return FSERR_NOTCONN;
    // Both final replies are read when the descriptors are closed.
    if (retrieving == kReplyPreliminary) from.flags4 |= kFlags4Accepted;
    if (storing == kReplyPreliminary) to.flags4 |= kFlags4Accepted;
    if (retrieving != kReplyPreliminary) return FSERR_SRCOPEN;
    if (storing != kReplyPreliminary) return FSERR_DSTOPEN;
    return 0;
}

// The relay's decision: data passed on as it is, text with LF line ends sent as CR LF, or
// data from a VMS server through the converter of its guess.
enum class Relay { raw, text, vms };

int relay(FileContext& source, FileContext& destination, COPY_CONTEXT& context) {
    FtpConnection& from = *source.connection;
    FtpConnection& to = *destination.connection;
    const TypeRequest source_type{from.current_type, from.current_structure, 8};
    bool restore_source = false;
    bool guess = false;
    Relay coding = Relay::raw;

    if (to.option_flags & kOptionTypeFixed) {
        restore_source = from.option_flags & kOptionTypeFixed;
        if (const int r =
                switch_transfer_type(from, TypeRequest{to.current_type, to.current_structure, 8});
            r < 0)
            return r;
    } else if (from.option_flags & kOptionTypeFixed) {
        if (const int r = switch_transfer_type(to, source_type); r < 0) return r;
    } else if (from.flags2 & kFlags2StatFlavour) {
        NameProbe probe;
        if (directory_probe(from, source.os_type, source.name, probe, false) >= 0 &&
            (probe.type.type == 1 || probe.type.type == 3)) {
            if (const int r = switch_transfer_type(from, probe.type); r < 0) return r;
            if (const int r = switch_transfer_type(to, probe.type); r < 0) return r;
        }
    } else {
        if (!from.same_type)
            if (const int r = switch_transfer_type(from, TypeRequest{3, 1, 8}); r < 0) return r;
        guess = true;
    }

    if (const int opened = open_file_data_as_is(source); opened < 0) return opened;
    TransferPump pump(context, from.reply_timeout_ms);
    std::vector<char> block(kTransferBlock);
    int fill = pump.receive(source.data, block);
    if (fill < 0) {
        abort_data(source.data);
        return fill;
    }
    if (guess) {
        if (!from.same_type) {
            const int type =
                first_block_guess(from, source.os_type,
                                  std::string_view(block.data(), static_cast<std::size_t>(fill)));
            from.file_type_guess = type == 0 ? 1 : type;
            if (type == 0 && fill > 0)
                if (const int answer = ask_file_type(*context.lpSource, from, source.name);
                    answer < 0) {
                    abort_data(source.data);
                    return answer;
                }
        }
        // An empty source is relayed raw, so that the destination is made empty.
        const int g = from.file_type_guess;
        if (fill > 0 && g == 1)
            coding = Relay::text;
        else if (fill > 0 && g != 3)
            coding = Relay::vms;
        const bool ascii = coding == Relay::text || (coding == Relay::vms && g >= 6 && g <= 8);
        const TypeRequest wanted{ascii ? 1 : 3, from.current_structure, 8};
        if (const int r = switch_transfer_type(to, wanted); r < 0) {
            abort_data(source.data);
            return r;
        }
    }
    if (const int opened = open_file_data_as_is(destination); opened < 0) {
        abort_data(source.data);
        return opened;
    }

    int result = 0;
    bool after_cr = false;
    VmsConverter vms(from.file_type_guess, true);
    std::string coded;
    // Text goes from the source's character set into the destination's; data in image type
    // never changes.
    const bool as_text = coding == Relay::text ||
                         (coding == Relay::vms && !vms.passes_unchanged()) ||
                         (coding == Relay::raw && to.current_type == 1);
    const bool recode = as_text && converts_between(from, to);
    std::optional<std::string> recoded;
    while (fill > 0) {
        std::string_view out(block.data(), static_cast<std::size_t>(fill));
        if (coding == Relay::text) {
            coded.clear();
            lf_to_crlf(out, after_cr, coded);
            out = coded;
        } else if (coding == Relay::vms && !vms.passes_unchanged()) {
            coded.clear();
            vms.convert(out, coded);
            out = coded;
        }
        if (recode) {
            recoded = text_between(from, to, out);
            // Text the library cannot convert goes as it came, as on a download; other
            // data would be damaged.
            if (recoded)
                out = *recoded;
            else if (coding != Relay::text) {
                result = FSERR_NOBUFS;
                break;
            }
        }
        if (const int sent = pump.send(destination.data, out); sent < 0) {
            result = sent;
            break;
        }
        if (const int stop = pump.after_block(); stop < 0) {
            result = stop;
            break;
        }
        fill = pump.receive(source.data, block);
        if (fill < 0) result = fill;
    }
    if (result == 0 && coding == Relay::vms) {
        coded.clear();
        vms.finish(coded);
        if (!coded.empty())
            if (const int sent = pump.send(destination.data, coded); sent < 0) result = sent;
    }
    if (result < 0) {
        abort_data(source.data);
        abort_data(destination.data);
    }
    if (restore_source) {
        const int restored = switch_transfer_type(from, source_type);
        if (result == 0) result = restored;
    }
    return result;
}

} // namespace

int copy_between_servers(OD& source, OD& destination, COPY_CONTEXT& context) {
    FileContext* from = file_context_of(&source);
    FileContext* to = file_context_of(&destination);
    if (!from || !to) return FSERR_BADF;
    FileContext* listening = nullptr;
    FileContext* connecting = nullptr;
    if (to->connection->flags3 & kFlags3Passive) {
        listening = to;
        connecting = from;
    } else if (from->connection->flags3 & kFlags3Passive) {
        listening = from;
        connecting = to;
    }
    if (listening) {
        const int direct = direct_transfer(*from, *to, *listening, *connecting);
        if (direct <= 0) return direct;
    }
    return relay(*from, *to, context);
}

} // namespace ftpdrv

extern "C" int WINAPI FTP_Passthru(LPOD source, LPOD destination, LPCOPY_CONTEXT context) {
    if (!source || !destination || !context || !context->lpSource || !context->lpDestination)
        return FSERR_INVAL;
    if (context->lpSource->bKind == FS_KIND_FTP && context->lpDestination->bKind == FS_KIND_FTP)
        return ftpdrv::copy_between_servers(*source, *destination, *context);
    return ftpdrv::copy_with_local_side(*source, *destination, *context);
}
