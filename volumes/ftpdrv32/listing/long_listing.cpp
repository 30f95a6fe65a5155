// Long listings (LIST) of FTP volumes: the driver's listing entries behind DirOpen, GlobOpen,
// WRead, WIOCtl and WClose. The listing is parsed while it arrives, a buffer at a time, and
// the UNIX links held back by the parser are resolved by asking the server after the last line.
#include "win/kernel.h"

#include "commands/name_probe.h"
#include "control/code_sets.h"
#include "control/driver_state.h"
#include "data/data_connection.h"
#include "listing/line_splitter.h"
#include "listing/listing_line.h"
#include "protocol/protocol_ids.h"
#include "session/session.h"

#include "volsw32.h"
#include "win/resource.h"
#include "win/user.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ftpdrv {

namespace {

// Large enough that a listing arrives in few receives; a loopback server fills it at once.
constexpr std::size_t kReceiveBlock = 64 * 1024;

struct ListingState {
    FtpConnection* connection = nullptr;
    int os_type = FSOS_OTHER;
    SOCKET data = INVALID_SOCKET;
    SOCKET listener = INVALID_SOCKET;
    std::vector<char> receive_block; // made at the first receive
    std::string converted;           // the last piece received, in the local character set
    LineSplitter lines;              // a long listing's received bytes not yet cut into lines
    bool data_ended = false;
    bool links_done = false;
    std::size_t next_link = 0;
    ListingContext context;
    bool type_switched = false;
    TypeRequest saved_type;
    bool names_only = false;             // a name listing (NLST), read whole at open
    std::vector<std::string> name_lines; // its lines, each one name
    std::size_t next_name = 0;
};

// No name listing is this long; a server that sends more cannot take the process's memory.
constexpr std::size_t kNameListingLimit = 64u * 1024 * 1024;

ListingState* state_of(OD* od) {
    return od ? static_cast<ListingState*>(od->lpDriverState) : nullptr;
}

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Ends the data connection and reads the transfer's final reply, which must not be left for
// the next command to read as its own.
void end_data(ListingState& state) {
    const bool was_open = state.data != INVALID_SOCKET;
    close_socket(state.data);
    close_socket(state.listener);
    if (was_open && state.connection->control_socket != INVALID_SOCKET)
        read_reply(*state.connection);
    state.connection->flags4 &= ~kFlags4Accepted;
    state.data_ended = true;
}

// The next piece of the listing, converted when the volume converts text; none at its end
// (or on a failure, which ends it the same way). The piece lasts until the next receive.
std::optional<std::string_view> receive_piece(ListingState& state) {
    if (state.data == INVALID_SOCKET) return std::nullopt;
    if (state.receive_block.empty()) state.receive_block.resize(kReceiveBlock);
    const DWORD started = GetTickCount();
    while (true) {
        const int n = recv(state.data, state.receive_block.data(),
                           static_cast<int>(state.receive_block.size()), 0);
        if (n > 0) {
            const std::string_view received(state.receive_block.data(),
                                            static_cast<std::size_t>(n));
            if (!converts_text(*state.connection)) return received;
            auto converted = text_from_remote(*state.connection, received);
            if (!converted) { // a listing the library cannot read ends here
                end_data(state);
                return std::nullopt;
            }
            state.converted = std::move(*converted);
            return state.converted;
        }
        if (n == SOCKET_ERROR && last_socket_error() == -35 &&
            GetTickCount() - started <= static_cast<DWORD>(state.connection->reply_timeout_ms)) {
            wait_for_socket(state.data, false, 20);
            continue;
        }
        end_data(state);
        return std::nullopt;
    }
}

// The rest of the listing appended to whole, at most kNameListingLimit bytes of it; false
// when the listing was longer (its rest is not read).
bool receive_whole(ListingState& state, std::string& whole) {
    while (const auto piece = receive_piece(state)) {
        whole.append(*piece);
        if (whole.size() > kNameListingLimit) {
            end_data(state);
            return false;
        }
    }
    return true;
}

// The next line of a long listing, receiving as it needs; none at the end. The line lasts
// until the next call.
std::optional<std::string_view> next_line(ListingState& state) {
    while (true) {
        if (const auto line = state.lines.next_line()) {
            ++state.context.line_count;
            return line;
        }
        if (state.data_ended) break;
        const auto piece = receive_piece(state);
        if (!piece) break;
        state.lines.append(*piece);
    }
    const auto line = state.lines.last_line();
    if (line) ++state.context.line_count;
    return line;
}

void tell_listing_cut_short(const FtpConnection& connection) {
    char text[128] = {};
    LoadStringA(reinterpret_cast<HINSTANCE>(driver_state().resources), IDS_LISTING_CUT_SHORT, text,
                sizeof text);
    MessageBoxA(connection.owner, text, "Zelkor FTP", MB_OK | MB_ICONEXCLAMATION);
}

HGLOBAL text_block(std::string_view text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block) return nullptr;
    char* p = static_cast<char*>(GlobalLock(block));
    // An empty text may have no storage behind it at all.
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    GlobalUnlock(block);
    return block;
}

int fill_entry(DIR_ENTRY& entry, const ParsedLine& parsed, std::string_view detail) {
    entry = DIR_ENTRY{};
    entry.hName = text_block(parsed.name);
    entry.hDetail = text_block(detail);
    if (!entry.hName || !entry.hDetail) {
        if (entry.hName) GlobalFree(entry.hName);
        if (entry.hDetail) GlobalFree(entry.hDetail);
        entry = DIR_ENTRY{};
        return FSERR_NOMEM;
    }
    entry.wNameLength = static_cast<WORD>(parsed.name.size());
    entry.wDetailLength = static_cast<WORD>(detail.size());
    entry.bKind = parsed.kind;
    return 0;
}

// The directory the server is in, from a 257 reply ("path" with doubled quotes inside).
int current_directory(FtpConnection& connection, std::string& out) {
    const int reply = exchange_command(connection, "PWD\r\n");
    if (reply == kReplyLost) return FSERR_NOTCONN;
    const auto& text = connection.reply_text;
    const auto open = text.find('"');
    if (reply != kReplyCompletion || open == std::string::npos) return FSERR_OPNOTSUPP;
    out.clear();
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
                out += '"';
                ++at;
                continue;
            }
            return 0;
        }
        out += text[at];
    }
    return FSERR_BADREPLY;
}

int change_directory(FtpConnection& connection, std::string_view path) {
    if (has_line_break(path)) return FSERR_INVAL;
    std::string line = "CWD ";
    line.append(path);
    line += "\r\n";
    const int reply = exchange_command(connection, line);
    return reply == kReplyCompletion ? 0 : reply == kReplyLost ? FSERR_NOTCONN : FSERR_NOENT;
}

// Makes entries of the held-back link lines: a link the server lets us change into names a
// directory.
int resolve_links(ListingState& state, DIR_ENTRY* entries, int room, int& filled) {
    FtpConnection& connection = *state.connection;
    std::string start;
    if (const int result = current_directory(connection, start); result < 0) return result;
    const std::string base = start == "/" ? "/" : start + "/";
    bool moved = false;
    int result = 0;
    while (state.next_link < state.context.link_lines.size() && filled < room) {
        const std::string& line = state.context.link_lines[state.next_link++];
        ParsedLine parsed = parse_unix_link_line(line, state.context);
        if (!parsed.is_entry()) continue;
        const int probe = change_directory(connection, base + parsed.name);
        if (probe == FSERR_NOTCONN) {
            result = probe;
            break;
        }
        moved |= probe == 0;
        const bool directory = probe == 0;
        const unsigned wanted = directory ? FSL_DIRS : FSL_FILES;
        if (!(state.context.filter & wanted)) continue;
        parsed.kind = directory ? kKindDirectory : kKindFile;
        if ((result = fill_entry(entries[filled], parsed, line)) < 0) break;
        ++filled;
    }
    if (moved && result != FSERR_NOTCONN) change_directory(connection, start);
    if (state.next_link >= state.context.link_lines.size()) state.links_done = true;
    return result;
}

void free_entries(DIR_ENTRY* entries, int count) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].hName) GlobalFree(entries[i].hName);
        if (entries[i].hDetail) GlobalFree(entries[i].hDetail);
        entries[i] = DIR_ENTRY{};
    }
}

// The data connection and the LIST command; the data socket or a negative code (-2: 550).
int start_list(ListingState& state, std::string_view argument, const char* verb = "LIST") {
    FtpConnection& connection = *state.connection;
    SOCKET socket = INVALID_SOCKET;
    bool passive = false;
    if (connection.flags3 & kFlags3Passive) {
        const int result = open_passive(connection, socket);
        if (result == 0)
            passive = true;
        else if (result == -2)
            connection.flags3 &= ~kFlags3Passive; // the server knows no PASV
        else
            return FSERR_BADREPLY;
    }
    if (!passive) {
        const int result = set_up_port(connection, state.listener);
        if (result < 0) return result;
    }
    std::string line = verb;
    if (!argument.empty() && argument.find(' ') == std::string_view::npos) {
        line += ' ';
        line.append(argument);
    }
    line += "\r\n";
    const int reply = exchange_command(connection, line);
    if (reply != kReplyPreliminary) {
        close_socket(socket);
        close_socket(state.listener);
        if (reply == kReplyLost) return FSERR_NOTCONN;
        return connection.last_reply_code == 550 ? -2 : FSERR_BADREPLY;
    }
    if (!passive) {
        const int result = accept_data(connection, state.listener, socket);
        if (result < 0) return result;
    }
    state.data = socket;
    return 0;
}

// Reads the whole name listing and cuts it into lines at CR and LF (empty lines vanish).
int read_name_listing(ListingState& state) {
    std::string listing;
    if (!receive_whole(state, listing)) return FSERR_NOMEM;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find_first_of("\r\n", start);
        if (end == std::string::npos) end = listing.size();
        if (end > start) state.name_lines.emplace_back(listing, start, end - start);
        start = end + 1;
    }
    return 0;
}

bool probes_names(int os_type) {
    switch (os_type) {
    case FSOS_DOS:
    case FSOS_KESTRIX:
    case FSOS_OS2:
    case FSOS_UNIX:
    case FSOS_NT_DOS:
    case FSOS_NT_UNIX:
    case FSOS_WIN95:
        return true;
    default:
        return false;
    }
}

bool keeps_detail(int os_type) {
    return os_type == FSOS_KESTRIX || os_type == FSOS_UNIX || os_type == FSOS_NT_UNIX;
}

// A VMS name whose extension begins with DIR names a directory.
bool vms_directory_file(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot + 1);
    return extension.starts_with("DIR") || extension.starts_with("dir");
}

// The entries of a name listing: each name asked about where the system can tell a directory
// by a change into it, else taken for a file.
int read_names(ListingState& state, DIR_ENTRY* entries, int count) {
    FtpConnection& connection = *state.connection;
    int filled = 0;
    while (filled < count && state.next_name < state.name_lines.size()) {
        const std::string& line = state.name_lines[state.next_name++];
        // "." and ".." are never entries, as in a long listing: a walk would go up again.
        const std::string_view last = std::string_view(line).substr(line.find_last_of('/') + 1);
        if (last == "." || last == "..") continue;
        ParsedLine parsed;
        parsed.name = line;
        std::string_view detail;
        if (probes_names(state.os_type) || state.os_type == FSOS_VMS) {
            bool directory = false;
            if (state.os_type == FSOS_VMS) {
                if (line.find(' ') != std::string::npos) continue;
                if (connection.vms_flavour == 0x01 && line.find('*') != std::string::npos &&
                    line.substr(line.find('*')) == "*.*;")
                    continue;
                // The server may list names with their directory: the entry is the name.
                parsed.name = vms_listed_name(line);
                directory = vms_directory_file(parsed.name);
                if (directory && !(connection.option_flags & kOptionParseDirectories)) {
                    NameProbe probe;
                    const int result = directory_probe(connection, state.os_type,
                                                       vms_listed_directory(line), probe, true);
                    if (result < 0) {
                        free_entries(entries, filled);
                        return result;
                    }
                    directory = probe.mode & kModeDirectory;
                }
            } else {
                NameProbe probe;
                const int result = directory_probe(connection, state.os_type, line, probe, true);
                if (result < 0) {
                    free_entries(entries, filled);
                    return result;
                }
                directory = probe.mode & kModeDirectory;
            }
            if (!(state.context.filter & (directory ? FSL_DIRS : FSL_FILES))) continue;
            parsed.kind = directory ? kKindDirectory : kKindFile;
            if (keeps_detail(state.os_type)) detail = line;
        } else {
            parsed.kind = kKindFile;
            detail = line;
        }
        parsed.result = static_cast<int>(parsed.name.size());
        if (const int result = fill_entry(entries[filled], parsed, detail); result < 0) {
            free_entries(entries, filled);
            return result;
        }
        ++filled;
        pump_owner(connection);
    }
    return filled;
}

// The long listing of each name of a list, every line passed to the caller's callback.
int file_info(HGLOBAL hList, FS_RECORD* fs, FS_LINE_CALLBACK callback) {
    auto* connection = fs ? static_cast<FtpConnection*>(fs->lpDriverState) : nullptr;
    if (!connection) return FSERR_NOTCONN;
    if (!callback) return FSERR_INVAL;
    std::vector<std::string> names;
    if (auto* list = static_cast<NAME_LIST*>(GlobalLock(hList))) {
        if (const char* pool = static_cast<const char*>(GlobalLock(list->hPool))) {
            for (int i = 0; i < list->wCount; ++i)
                names.emplace_back(pool + list->aEntries[i].wOffset);
            GlobalUnlock(list->hPool);
        }
        GlobalUnlock(hList);
    } else {
        return FSERR_INVAL;
    }
    for (const std::string& name : names) {
        // A name is data: it may not end the command line and start another.
        if (has_line_break(name)) return FSERR_INVAL;
        ListingState state;
        state.connection = connection;
        if (const int started = start_list(state, name); started < 0) return started;
        std::string listing;
        // A listing too long is given as far as it was read, and the user told so.
        if (!receive_whole(state, listing)) tell_listing_cut_short(*connection);
        std::size_t start = 0;
        while (start < listing.size()) {
            std::size_t end = listing.find_first_of("\r\n", start);
            if (end == std::string::npos) end = listing.size();
            if (end > start) {
                const std::string line(listing, start, end - start);
                callback(line.c_str(), static_cast<int>(line.size()), fs->lAppWord2);
            }
            start = end + 1;
        }
    }
    connection->flags4 &= ~kFlags4Accepted;
    return 0;
}

int open_listing(HGLOBAL hOD, HGLOBAL hPath, HGLOBAL hFS, bool pattern) {
    auto* fs = static_cast<FS_RECORD*>(GlobalLock(hFS));
    if (!fs) return FSERR_NXIO;
    struct Unlock {
        HGLOBAL handle;
        ~Unlock() { GlobalUnlock(handle); }
    } unlock_fs{hFS};
    auto* connection = static_cast<FtpConnection*>(fs->lpDriverState);
    if (!connection) return FSERR_NOTCONN;

    std::string argument;
    if (const char* path = hPath ? static_cast<const char*>(GlobalLock(hPath)) : nullptr) {
        argument = path;
        GlobalUnlock(hPath);
    }
    // A name is data: it may not end the command line and start another.
    if (has_line_break(argument)) return FSERR_INVAL;
    const int os_type = fs->bOSType;
    if (!pattern && (os_type == FSOS_MVS || os_type == FSOS_VM || os_type == FSOS_OTHER))
        argument.clear();
    const bool long_listing = (connection->option_flags & 0x01) &&
                              !(os_type == FSOS_VMS && connection->vms_flavour == 0x01);
    auto state = std::make_unique<ListingState>();
    state->names_only = !long_listing;
    state->connection = connection;
    state->os_type = os_type;
    state->context.pattern = pattern;
    if (connection->current_type != 1 || connection->current_structure != 1) {
        state->saved_type = {connection->current_type, connection->current_structure, 8};
        if (switch_transfer_type(*connection, TypeRequest{}) != 0) return FSERR_BADREPLY;
        state->type_switched = true;
    }
    const int result = start_list(*state, argument, long_listing ? "LIST" : "NLST");
    if (result == 0 && !long_listing) {
        const int read = read_name_listing(*state);
        if (state->type_switched) {
            if (state->connection->control_socket != INVALID_SOCKET)
                switch_transfer_type(*connection, state->saved_type);
            state->type_switched = false;
        }
        if (read < 0) return read;
    }
    if (result == -2) {
        state->data_ended = true; // 550: an empty or missing directory lists as empty
    } else if (result < 0) {
        if (state->type_switched) switch_transfer_type(*connection, state->saved_type);
        return result;
    }
    OD* od = static_cast<OD*>(GlobalLock(hOD));
    if (!od) {
        close_socket(state->data);
        return FSERR_NOMEM;
    }
    od->lpDriverState = state.release();
    GlobalUnlock(hOD);
    return 0;
}

int read_listing(OD* od, LPVOID buffer, int count) {
    ListingState* state = state_of(od);
    if (!state || !buffer || count <= 0) return state ? 0 : FSERR_BADF;
    if (!state->names_only && !has_listing_parser(state->os_type)) return FSERR_BADLISTING;
    auto* entries = static_cast<DIR_ENTRY*>(buffer);
    if (state->names_only) return read_names(*state, entries, count);
    int filled = 0;
    while (filled < count) {
        pump_owner(*state->connection);
        if (!state->data_ended || !state->lines.empty()) {
            if (const auto line = next_line(*state)) {
                const ParsedLine parsed = parse_listing_line(state->os_type, *line, state->context);
                if (parsed.result == kLineSkipped) continue;
                if (parsed.result < 0) {
                    // An unusable listing ends quietly with what it gave.
                    end_data(*state);
                    state->lines.clear();
                    state->links_done = state->context.link_lines.empty();
                    if (parsed.result == kLineNoMemory || parsed.result == kMacListingEnd) {
                        free_entries(entries, filled);
                        return parsed.result;
                    }
                    break;
                }
                const int result = fill_entry(entries[filled], parsed, *line);
                if (result < 0) {
                    free_entries(entries, filled);
                    return result;
                }
                ++filled;
                continue;
            }
        }
        if (state->links_done || state->context.link_lines.empty()) break;
        const int result = resolve_links(*state, entries, count, filled);
        if (result < 0) {
            free_entries(entries, filled);
            return result;
        }
    }
    return filled;
}

int listing_ioctl(OD* od, int code, LPARAM value) {
    ListingState* state = state_of(od);
    if (!state) return FSERR_BADF;
    if (code != FS_IOCTL_FILTER) return FSERR_INVAL;
    state->context.filter = static_cast<unsigned>(value);
    return 0;
}

int close_listing(OD* od) {
    std::unique_ptr<ListingState> state(state_of(od));
    if (!state) return FSERR_BADF;
    od->lpDriverState = nullptr;
    end_data(*state);
    if (state->type_switched && state->connection->control_socket != INVALID_SOCKET)
        switch_transfer_type(*state->connection, state->saved_type);
    return 0;
}

} // namespace

} // namespace ftpdrv

extern "C" {

int WINAPI FTP_Dir_Open(HGLOBAL hOD, HGLOBAL hPath, HGLOBAL hFS) {
    return ftpdrv::open_listing(hOD, hPath, hFS, false);
}
int WINAPI FTP_Glob_Open(HGLOBAL hOD, HGLOBAL hPattern, HGLOBAL hFS) {
    return ftpdrv::open_listing(hOD, hPattern, hFS, true);
}
int WINAPI FTP_Dir_Read(LPOD od, LPVOID buffer, int count) {
    return ftpdrv::read_listing(od, buffer, count);
}
int WINAPI FTP_Dir_Ioctl(LPOD od, int code, LPARAM value) {
    return ftpdrv::listing_ioctl(od, code, value);
}
int WINAPI FTP_Dir_Close(LPOD od) {
    return ftpdrv::close_listing(od);
}
int WINAPI FTP_Get_File_Info(HGLOBAL hList, LPFS_RECORD fs, FS_LINE_CALLBACK callback) {
    return ftpdrv::file_info(hList, fs, callback);
}
int WINAPI FTP_Glob_Write(LPOD, LPCVOID, int) {
    return 0;
}

} // extern "C"
