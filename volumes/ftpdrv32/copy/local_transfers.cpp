// Copies between an FTP volume and the local side: the upload (local to FTP) and the download
// (FTP to local). Each file gets its transfer type from what the user fixed, from what the
// server says of it, or from a look at its first bytes, and its line ends are converted to
// the form the other side keeps text in. The local file is read and written through the
// handle of the local driver's own record.
#include "win/kernel.h"

#include "commands/name_probe.h"
#include "control/code_sets.h"
#include "copy/copy_paths.h"
#include "copy/transfer_coding.h"
#include "data/file_context.h"
#include "data/transfer_pump.h"
#include "protocol/file_type_dialog.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ftpdrv {

namespace {

constexpr std::size_t kGuessBytes = 512;

// A local descriptor's record, when it is a local file open for the copy.
LOCAL_FILE_RECORD* local_file_of(OD& od) {
    auto* file = static_cast<LOCAL_FILE_RECORD*>(od.lpDriverState);
    if (!file || file->hFile == INVALID_HANDLE_VALUE || file->hFile == nullptr) return nullptr;
    return file;
}

int read_local(HANDLE file, std::span<char> block) {
    DWORD read = 0;
    // A failed read is a failed copy, never a short file reported as complete.
    if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr))
        return FSERR_IO;
    return static_cast<int>(read);
}

// The type and structure an upload's first bytes call for; false for an empty file.
bool upload_type_of(HANDLE file, TypeRequest& out, int& error) {
    char head[kGuessBytes];
    const int n = read_local(file, head);
    if (n <= 0) {
        error = n;
        return false;
    }
    const std::string_view start(head, static_cast<std::size_t>(n));
    out.type = has_binary_byte(start) ? 3 : 1;
    out.structure = start.starts_with(kRecordFileTag) ? 2 : 1;
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) error = FSERR_IO;
    return true;
}

int send_local_file(TransferPump& pump, HANDLE local, FileContext& remote) {
    const FtpConnection& connection = *remote.connection;
    const bool ascii = connection.current_type == 1;
    const bool records = connection.current_structure == 2;
    if (!ascii && records) {
        char tag[kRecordFileTag.size()];
        const int n = read_local(local, tag);
        if (n < 0) return n;
        if (std::string_view(tag, static_cast<std::size_t>(n)) != kRecordFileTag)
            return FSERR_BADNAME;
    }
    std::vector<char> block(kTransferBlock);
    std::string coded;
    bool carry = false;
    while (true) {
        const int n = read_local(local, block);
        if (n < 0) return n;
        if (n == 0) break;
        std::string_view bytes(block.data(), static_cast<std::size_t>(n));
        std::string_view out = bytes;
        std::optional<std::string> converted;
        if (ascii && converts_text(connection)) {
            converted = text_to_remote(connection, bytes);
            if (!converted) return FSERR_NOBUFS;
            bytes = *converted;
        }
        if (ascii) {
            coded.clear();
            if (records)
                encode_records(bytes, carry, coded);
            else
                encode_nvt_text(bytes, carry, coded);
            out = coded;
        }
        if (const int sent = pump.send(remote.data, out); sent < 0) return sent;
        if (const int stop = pump.after_block(); stop < 0) return stop;
    }
    if (ascii && records) {
        coded.clear();
        end_records(carry, coded);
        if (const int sent = pump.send(remote.data, coded); sent < 0) return sent;
    }
    // A CR that ended the file still needs its NUL: the close sends it.
    if (ascii && !records) remote.after_cr = carry;
    return 0;
}

int upload(OD& source, OD& destination, COPY_CONTEXT& context) {
    LOCAL_FILE_RECORD* local = local_file_of(source);
    FileContext* remote = file_context_of(&destination);
    if (!local) return FSERR_SRCOPEN;
    if (!remote) return FSERR_BADF;
    FtpConnection& connection = *remote->connection;
    if (!(connection.option_flags & kOptionTypeFixed)) {
        TypeRequest wanted;
        int error = 0;
        if (upload_type_of(local->hFile, wanted, error) && error == 0)
            error = switch_transfer_type(connection, wanted);
        if (error < 0) return error;
    }
    if (const int opened = open_file_data_as_is(*remote); opened < 0) return opened;
    TransferPump pump(context, connection.reply_timeout_ms);
    const int result = send_local_file(pump, local->hFile, *remote);
    // The server must not take a broken upload for a whole file.
    if (result < 0) abort_data(remote->data);
    return result;
}

// The ways a download writes what it receives.
enum class Coding { ascii, records, binary, text, vms };

int write_coded(TransferPump& pump, const FtpConnection& connection, LOCAL_FILE_RECORD& local,
                Coding coding, VmsConverter& vms, std::string_view in, bool& carry,
                std::string& scratch) {
    std::optional<std::string> converted;
    if (coding != Coding::binary && coding != Coding::vms && converts_text(connection)) {
        converted = text_from_remote(connection, in);
        // Text the library cannot convert is kept as it came; coded data cannot be.
        if (!converted && coding != Coding::text) return FSERR_NOBUFS;
        if (converted) in = *converted;
    }
    // Text guessed from a server's own bytes keeps the server's line ends: a UNIX server's LF is
    // already what a local text file holds.
    std::string_view out = in;
    if (coding == Coding::ascii) {
        scratch.clear();
        decode_nvt_text(in, carry, scratch);
        out = scratch;
    } else if (coding == Coding::records) {
        scratch.clear();
        decode_records_to_text(in, carry, scratch);
        out = scratch;
    } else if (coding == Coding::vms && !vms.passes_unchanged()) {
        scratch.clear();
        vms.convert(in, scratch);
        out = scratch;
    }
    if (out.empty()) return 0;
    const int written = pump.write_local(local.hFile, out);
    return written < 0 ? written : 0;
}

// The size a RETR's preliminary reply announces ("150 ... (1234 bytes)."), when it names one.
std::optional<std::uint64_t> announced_size(std::string_view reply) {
    const std::size_t unit = reply.rfind(" bytes)");
    if (unit == std::string_view::npos) return std::nullopt;
    const std::size_t open = reply.rfind('(', unit);
    if (open == std::string_view::npos || open + 1 == unit) return std::nullopt;
    std::uint64_t size = 0;
    for (std::size_t i = open + 1; i < unit; ++i) {
        if (reply[i] < '0' || reply[i] > '9' || size > (UINT64_MAX - 9) / 10) return std::nullopt;
        size = size * 10 + static_cast<std::uint64_t>(reply[i] - '0');
    }
    return size;
}

int receive_to_local(TransferPump& pump, FileContext& remote, LOCAL_FILE_RECORD& local,
                     Coding coding, std::vector<char>& block, int first_fill,
                     std::optional<std::uint64_t> expected, bool& cut_short) {
    VmsConverter vms(remote.connection->file_type_guess, false);
    bool carry = false;
    std::string scratch;
    int fill = first_fill;
    std::uint64_t received = 0;
    while (true) {
        if (fill < 0) {
            fill = pump.receive(remote.data, block);
            // The data connection dropped or reset (-52 to -54): its server may have gone.
            if (fill <= -52 && fill >= -54) cut_short = true;
        }
        if (fill < 0) return fill;
        if (fill == 0) break;
        received += static_cast<std::uint64_t>(fill);
        const std::string_view bytes(block.data(), static_cast<std::size_t>(fill));
        if (const int r =
                write_coded(pump, *remote.connection, local, coding, vms, bytes, carry, scratch);
            r < 0)
            return r;
        if (const int stop = pump.after_block(); stop < 0) return stop;
        fill = -1;
    }
    // Less than the server said it would send is a file cut short, whatever reply follows.
    if (expected && received < *expected) {
        cut_short = true;
        return FSERR_IO;
    }
    if (coding == Coding::ascii && carry) {
        scratch.clear();
        end_nvt_text(carry, scratch);
        const int written = pump.write_local(local.hFile, scratch);
        if (written < 0) return written;
    }
    if (coding == Coding::records && carry) {
        scratch.clear();
        end_record_download(carry, scratch);
        const int written = pump.write_local(local.hFile, scratch);
        if (written < 0) return written;
    }
    if (coding == Coding::vms) {
        scratch.clear();
        vms.finish(scratch);
        if (!scratch.empty())
            if (const int written = pump.write_local(local.hFile, scratch); written < 0)
                return written;
    }
    return 0;
}

// How a download continues after its first block by the guess.
Coding coding_of_guess(int guess) {
    if (guess == 1) return Coding::text;
    if (guess == 3) return Coding::binary;
    return Coding::vms;
}

Coding coding_of_type(const FtpConnection& connection) {
    if (connection.current_type == 1)
        return connection.current_structure == 2 ? Coding::records : Coding::ascii;
    return Coding::binary;
}

int download(OD& source, OD& destination, COPY_CONTEXT& context) {
    FileContext* remote = file_context_of(&source);
    LOCAL_FILE_RECORD* local = local_file_of(destination);
    if (!remote) return FSERR_BADF;
    if (!local) return FSERR_DSTOPEN;
    FtpConnection& connection = *remote->connection;

    enum class Decision { by_type, guess, stored_guess } decision = Decision::by_type;
    if (connection.option_flags & kOptionTypeFixed) {
        decision = Decision::by_type;
    } else if (connection.flags2 & kFlags2StatFlavour) {
        NameProbe probe;
        if (directory_probe(connection, remote->os_type, remote->name, probe, false) >= 0 &&
            (probe.type.type == 1 || probe.type.type == 3))
            if (const int r = switch_transfer_type(connection, probe.type); r < 0) return r;
    } else {
        if (!connection.same_type) {
            if (const int r = switch_transfer_type(connection, TypeRequest{3, 1, 8}); r < 0)
                return r;
        }
        decision = connection.same_type ? Decision::stored_guess : Decision::guess;
    }
    if (const int opened = open_file_data_as_is(*remote); opened < 0) return opened;

    TransferPump pump(context, connection.reply_timeout_ms);
    std::vector<char> block(kTransferBlock);
    Coding coding = coding_of_type(connection);
    int first = -1;
    if (decision == Decision::by_type && connection.current_type == 3 &&
        connection.current_structure == 2) {
        const int tagged = pump.write_local(local->hFile, kRecordFileTag);
        if (tagged < 0) return tagged;
    }
    if (decision != Decision::by_type && remote->os_type != FSOS_DOS) {
        first = pump.receive(remote->data, block);
        if (first < 0) {
            abort_data(remote->data);
            return first;
        }
        if (decision == Decision::guess) {
            const int guess =
                first_block_guess(connection, remote->os_type,
                                  std::string_view(block.data(), static_cast<std::size_t>(first)));
            connection.file_type_guess = guess == 0 ? 1 : guess;
            // Text without a single line end could be either: the user says which.
            if (guess == 0 && first > 0)
                if (const int answer = ask_file_type(*context.lpSource, connection, remote->name);
                    answer < 0) {
                    abort_data(remote->data);
                    return answer;
                }
        }
        coding = coding_of_guess(connection.file_type_guess);
    }
    // An image transfer moves the file's bytes as they are: their count is the file's size.
    std::optional<std::uint64_t> expected;
    if (connection.current_type == 3) expected = announced_size(connection.reply_text);
    bool cut_short = false;
    const int result =
        receive_to_local(pump, *remote, *local, coding, block, first, expected, cut_short);
    if (result < 0) abort_data(remote->data);
    // A server that went away cuts its data short too: that is a lost connection, not a file
    // fault.
    return cut_short ? end_of_cut_transfer(connection, result) : result;
}

} // namespace

int first_block_guess(const FtpConnection& connection, int os_type, std::string_view block) {
    if (os_type == FSOS_VMS && connection.vms_flavour == 0x01) return guess_vms_file_type(block);
    return guess_file_type(block);
}

int copy_with_local_side(OD& source, OD& destination, COPY_CONTEXT& context) {
    const int from = context.lpSource->bKind;
    const int to = context.lpDestination->bKind;
    if (from == FS_KIND_LOCAL && to == FS_KIND_FTP) return upload(source, destination, context);
    if (from == FS_KIND_FTP && to == FS_KIND_LOCAL) return download(source, destination, context);
    return FSERR_PFNOSUPPORT;
}

} // namespace ftpdrv
