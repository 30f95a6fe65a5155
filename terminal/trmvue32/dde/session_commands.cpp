// The execute commands that act on the session, the profile files, the screen and clipboard,
// the transport and the keyboard map, printing and capture.
#include "dde_commands.h"
#include "dde_items.h"
#include "dde_server.h"

#include "app_state.h"
#include "capture_control.h"
#include "capture_ids.h"
#include "emu_facade.h"
#include "kvtut32.h"
#include "later_hooks.h"
#include "print_settings.h"
#include "profile_io.h"
#include "session_control.h"
#include "session_scripts.h"
#include "term_session.h"

#include "win/kernel.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace trmvue32::dde_commands {
namespace {

namespace sep = separators;

constexpr const char* kOpenSessionCaption = "Host Termra - DDE";
constexpr int kBlockSelection = 614;
constexpr int kLineSelection = 613;
// KeyboardBreak in setting_commands.cpp switches this same bit of mode_word3 through its own copy
// of the constant. If the two values drift apart, Send tests a different bit from the one the
// setting changes.
constexpr std::uint16_t kMode3Break = 0x0002;
constexpr std::size_t kNameTableLimit = 256;
constexpr std::size_t kNameTableStep = 8;

// Handlers answer in two ways: the returned result says whether the command was carried out, and
// this separate code is written through the reference. Some handlers, such as OpenSession and
// Select, never assign it themselves.
std::int32_t& rc() {
    return ExecRetCode();
}

constexpr std::size_t kCaptureFileField = 256;

// The capture kind a command names (a Capture dialog id); 0 for none.
int capture_kind(std::string_view word) {
    if (same_word(word, "ALL")) return IDC_CAPTURE_ALL;
    if (same_word(word, "HOST")) return IDC_CAPTURE_HOST;
    if (same_word(word, "PC")) return IDC_CAPTURE_TRANSLATED;
    return 0;
}

// The two refusals are kept apart because start_capture answers them differently: bad_name goes
// through bad_argument with the command's own message number, while declined is a plain kFailed.
enum class FileCheck { usable, bad_name, declined };

// A capture file named by a client: a name that does not fit the capture file field or
// cannot be tested is bad; an existing file is overwritten only when the user says so.
FileCheck check_capture_file(std::string_view file) {
    if (file.empty() || file.size() >= kCaptureFileField) return FileCheck::bad_name;
    // The view need not end in a zero byte, which GetFileAttributesA requires, so the name is
    // copied first.
    const std::string path(file);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A failed query is acceptable only when the file itself is missing. A missing directory
    // reports ERROR_PATH_NOT_FOUND instead and, like a denied access, counts as a bad name.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? FileCheck::usable : FileCheck::bad_name;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileCheck::bad_name;
    const std::string question = path + " " + ResString(1467) + "\n" + ResString(1496);
    // MessageBoxA returns only once the user has answered, so the client's command waits here.
    // Anything but Yes, including the 0 of a box that could not be shown, counts as declined.
    if (MessageBoxA(nullptr, question.c_str(), app().dde_caption.c_str(), MB_YESNO) != IDYES)
        return FileCheck::declined;
    return FileCheck::usable;
}

// The file check, then the capture opened without asking again.
int start_capture(std::string_view file, int amount, int kind, int count, UINT bad_name) {
    switch (check_capture_file(file)) {
    case FileCheck::bad_name:
        return bad_argument(bad_name);
    case FileCheck::declined:
        return kFailed;
    case FileCheck::usable:
        break;
    }
    return CaptureStart(std::string(file), amount, kind, count, kCaptureOverwrite) == kCaptureOpened
               ? kDone
               : kFailed;
}

int print_area(int area) {
    // The qualification picks the printing function of the outer namespace, not the command
    // handler of the same name in this one.
    trmvue32::PrintArea(area);
    return kDone;
}

// The directories of the PROFILE list, as written in the settings.
std::vector<std::string> profile_directories() {
    std::array<char, 2048> list{};
    GetAllPathsKVT("PROFILE", list.data(), int(list.size()));
    std::vector<std::string> out;
    std::string_view rest(list.data());
    while (!rest.empty()) {
        // Empty entries are skipped and trailing separators dropped, which gives each entry the
        // form of the directory that profile_save_path cuts from a client's path: C:\A\;;D:\B
        // becomes C:\A and D:\B. The last entry has no semicolon, so end is npos, substr takes the
        // whole rest and the loop ends.
        const std::size_t end = rest.find(';');
        std::string entry(rest.substr(0, end));
        while (!entry.empty() && (entry.back() == '\\' || entry.back() == '/')) entry.pop_back();
        if (!entry.empty()) out.push_back(entry);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return out;
}

// Where a client may have the working profile written: a bare name goes to the first
// writable profile directory; a path must lie directly in one of the profile directories and
// never climbs out of it.
std::optional<std::string> profile_save_path(std::string_view file) {
    // Two dots are refused wherever they stand, so even a name such as a..pqv fails. The directory
    // comparison below looks at text only and relies on this.
    if (file.empty() || file.find("..") != std::string_view::npos) return std::nullopt;
    // The colon counts as a separator, so a drive-relative name such as C:my.pqv is not taken for
    // a bare name.
    const std::size_t slash = file.find_last_of("\\/:");
    if (slash == std::string_view::npos) {
        std::array<char, 256> directory{};
        if (GetFirstWriteablePathKVT("PROFILE", directory.data(), int(directory.size())) < 1)
            return std::nullopt;
        return ProfileJoinPath(directory.data(), file);
    }
    std::string_view directory = file.substr(0, slash);
    while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/'))
        directory.remove_suffix(1);
    // The directory must equal a listed one as a whole. With C:\Prof in the list, C:\Prof\my.pqv
    // passes, while C:\Prof\sub\my.pqv gives C:\Prof\sub and is refused. The test on slash refuses
    // a path that ends in its separator and so names no file.
    for (const std::string& allowed : profile_directories())
        if (same_word(directory, allowed) && slash + 1 < file.size()) return std::string(file);
    return std::nullopt;
}

// The key-map record of Alt+digit bound to a script, growing the name table when it is full.
bool bind_script(int digit, std::string_view path) {
    TermSession* session = term_session();
    if (session == nullptr) return false;
    KEYMAPRECORD& map = session->key_map_record;
    if (map.key_map == nullptr || map.names == nullptr || path.size() >= KN_DATA_SIZE) return false;
    KEYNAMETABLE& names = *map.names;
    // Digits 1 to 9 map to entries 0x202 to 0x20A, and 0 comes after them at 0x20B.
    KEYMAPENTRY& entry = map.key_map[digit == 0 ? 0x20B : 0x201 + digit];
    // An index equal to names.count means that no record has been found yet. A key already bound
    // to a script reuses its own record, so rebinding a digit takes up no new one; otherwise the
    // first free record is used.
    std::size_t index = names.count;
    if (KME_KIND(entry) == KMK_SCRIPT && KME_VALUE(entry) < names.count) {
        index = KME_VALUE(entry);
    } else {
        for (std::size_t i = 0; i < names.count; ++i)
            if (names.records[i].kind == KNK_FREE) {
                index = i;
                break;
            }
    }
    if (index == names.count) {
        // The mapper's own growth: eight zeroed records more in a new block, never past 256.
        if (names.count + kNameTableStep > kNameTableLimit) return false;
        const std::size_t grown_count = names.count + kNameTableStep;
        // The old table is released only after the new block has been allocated, locked and
        // filled, so a failure here leaves it intact.
        HGLOBAL block =
            GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, grown_count * sizeof(KEYNAMERECORD));
        auto* grown = block != nullptr ? static_cast<KEYNAMERECORD*>(GlobalLock(block)) : nullptr;
        if (grown == nullptr) {
            if (block != nullptr) GlobalFree(block);
            return false;
        }
        if (names.records != nullptr) {
            std::memcpy(grown, names.records, names.count * sizeof(KEYNAMERECORD));
            // The table keeps only the locked pointer, so the handle must be found from it before
            // the block can be unlocked and freed. The new block stays locked because records
            // points straight into it.
            if (HGLOBAL old = GlobalHandle(names.records)) {
                GlobalUnlock(old);
                GlobalFree(old);
            }
        }
        // The index still equals the old count, which is the first of the added records: with 16
        // records before, index is 16 and the count becomes 24.
        names.records = grown;
        names.count = WORD(grown_count);
    }
    KEYNAMERECORD& record = names.records[index];
    record = KEYNAMERECORD{};
    record.kind = KNK_SCRIPT;
    record.format = 0;
    std::memcpy(record.data, path.data(), path.size());
    record.length = WORD(path.size());
    entry = KME_MAKE(KMK_SCRIPT, index);
    return true;
}

} // namespace

int Apply(ArgCursor&) {
    AppState& a = app();
    if (!same_word(field_text(a.working.host_name), field_text(a.current.host_name))) {
        // A changed host ends the open session first. The close may leave it open, which is why
        // session_open is read again; the command then fails before current is touched.
        if (a.session_open) trmvue32::CloseSession(false);
        if (a.session_open) return kFailed;
    }
    // A session that stays open keeps the name it was opened with: its topic and the
    // conversations on it go on. The Open Session dialog names the session in the current
    // profile only, so the working one may hold another name, or none.
    if (a.session_open) a.working.session_name = a.current.session_name;
    trmvue32::OpenSession(a.working);
    // This copy has to follow the open, which renames the DDE topic from the name in current and
    // so needs the old name still there.
    a.current = a.working;
    SetSessionTitle(a.main_window, field_text(a.current.session_name));
    return kDone;
}

int BypassPrinterDriver(ArgCursor& arguments) {
    const auto word = arguments.next(sep::B);
    // Both words are checked before the setting is touched, so a misspelt word is refused instead
    // of being taken for OFF.
    if (!word || !(same_word(*word, "ON") || same_word(*word, "OFF"))) return bad_argument(1509);
    SetBypassPrinter(same_word(*word, "ON"));
    return kDone;
}

int CaptureBuffer(ArgCursor& arguments) {
    const auto file = arguments.next(sep::A);
    if (!file) return bad_argument(1410);
    return start_capture(*file, IDC_CAPTURE_BUFFER, IDC_CAPTURE_TRANSLATED, 0, 1410);
}

int CaptureContinuous(ArgCursor& arguments) {
    const auto file = arguments.next(sep::D);
    if (!file) return bad_argument(1412);
    const auto kind = arguments.next(sep::C);
    const int k = kind ? capture_kind(*kind) : 0;
    if (k == 0) return bad_argument(1411);
    return start_capture(*file, IDC_CAPTURE_CONTINUOUS, k, 0, 1412);
}

int CaptureFinal(ArgCursor& arguments) {
    const auto file = arguments.next(sep::D);
    if (!file) return bad_argument(1423);
    const auto kind = arguments.next(sep::D);
    const int k = kind ? capture_kind(*kind) : 0;
    if (k == 0) return bad_argument(1422);
    const auto count = arguments.next(sep::C);
    // Failure is recorded before the count is checked, and only a capture that opened brings the
    // code back to 0. The earlier refusals of file and kind return before this assignment.
    rc() = 1;
    // A count below 1 is refused before the file is looked at, so nothing is created for it.
    if (!count || read_number(*count) < 1) return bad_argument(1508);
    const int result = start_capture(*file, IDC_CAPTURE_FINAL, k, read_number(*count), 1423);
    rc() = result == kDone ? 0 : 1;
    return result;
}

// A capture whose writes failed answers so here, in the result code as well (otherwise left
// as it was): a script that stops it learns that the file lacks what it captured.
int CaptureOff(ArgCursor&) {
    if (CaptureStop() == 0) return kDone;
    rc() = 1;
    return kFailed;
}

int CaptureScreen(ArgCursor& arguments) {
    const auto file = arguments.next(sep::A);
    if (!file) return bad_argument(1437);
    return start_capture(*file, IDC_CAPTURE_SCREEN, IDC_CAPTURE_TRANSLATED, 0, 1437);
}

int CaptureBufferPrinter(ArgCursor&) {
    return print_area(0);
}
int PrintArea(ArgCursor&) {
    return print_area(2);
}
int PrintBuffer(ArgCursor&) {
    return print_area(0);
}
int PrintScreen(ArgCursor&) {
    return print_area(1);
}

int CloseSession(ArgCursor&) {
    if (app().session_open) trmvue32::CloseSession(false);
    return kDone;
}

int Cls(ArgCursor&) {
    EmuClearBuffer();
    return kDone;
}
int Copy(ArgCursor&) {
    EmuCopy();
    return kDone;
}
int Paste(ArgCursor&) {
    EmuPaste();
    return kDone;
}
int SelectAll(ArgCursor&) {
    EmuSelectAll();
    return kDone;
}

int CursorMove(ArgCursor& arguments) {
    const auto row = arguments.next(sep::C);
    if (!row) return bad_argument(1415);
    const auto column = arguments.next(sep::D);
    if (!column) return bad_argument(1414);
    const std::int32_t r = read_number(*row), c = read_number(*column);
    const SessionProfile& w = app().working;
    if (r < 1 || r > w.lines || c < 1 || c > w.columns) {
        rc() = 1;
        return kFailed;
    }
    // Clients count from 1 with the row first, while the emulator is given zero-based values with
    // the column first: row 5, column 10 becomes EmuSetCursor(9, 4).
    EmuSetCursor(c - 1, r - 1);
    rc() = 0;
    return kDone;
}

int OpenSession(ArgCursor& arguments) {
    AppState& a = app();
    const auto host = arguments.next(sep::D);
    // A name must be shorter than its field to leave room for the terminating zero. Both arguments
    // are checked before current changes, so a bad session name does not leave a new host behind.
    if (!host || host->size() >= a.current.host_name.size())
        return bad_argument(1434, kOpenSessionCaption);
    const auto name = arguments.next(sep::C);
    if (!name || name->size() >= a.current.session_name.size())
        return bad_argument(1445, kOpenSessionCaption);
    // The session open renames the topic from the current name, which is already the new one
    // here: the topic follows from the name it had.
    const std::string old_name(field_text(a.current.session_name));
    set_field_text(a.current.host_name, *host);
    // The word NULL keeps the session name as it is, so a session cannot be given that name here.
    if (!same_word(*name, "NULL")) set_field_text(a.current.session_name, *name);
    trmvue32::OpenSession(a.current);
    DdeRenameTopic(old_name, field_text(a.current.session_name));
    return kDone;
}

int OpenSessionProfile(ArgCursor& arguments) {
    AppState& a = app();
    const auto file = arguments.next(sep::C);
    if (!file) return bad_argument(1435);
    // The load below writes straight into current, session name included, so it is refused while
    // the session's topic or the profile topic is in use.
    if (DdeTopicInUse(field_text(a.current.session_name)) || DdeTopicInUse(DdeProfileTopic()))
        return kFailed;
    if (!ProfileLoad(a.main_window, std::string(*file), a.current)) return bad_argument(1435);
    trmvue32::OpenSession(a.current);
    return kDone;
}

int ProfileOpen(ArgCursor& arguments) {
    AppState& a = app();
    const auto file = arguments.next(sep::C);
    if (!file) {
        rc() = 1;
        return bad_argument(1436);
    }
    std::string path(*file);
    if (same_word(*file, "DEFAULT")) {
        std::array<char, 256> directory{};
        path.clear();
        // The loop stops at the first file found, so default.pqv wins over common.pqv. If neither
        // is found, path stays empty and no load is tried.
        for (const char* name : {"default.pqv", "common.pqv"})
            if (GetFileLocationKVT(name, "PROFILE", directory.data(), int(directory.size())) >= 0) {
                path = ProfileJoinPath(directory.data(), name);
                break;
            }
    }
    if (path.empty() || !ProfileLoad(a.main_window, path, a.working)) {
        rc() = 1;
        return kFailed;
    }
    rc() = 0;
    return kDone;
}

int ProfileSave(ArgCursor& arguments) {
    const auto file = arguments.next(sep::C);
    if (!file) {
        rc() = 1;
        return bad_argument(1436);
    }
    // DEFAULT becomes a bare file name, which profile_save_path puts in the first writable profile
    // directory. A refused location is answered as a bad argument, a failed write as kFailed.
    const auto path = profile_save_path(same_word(*file, "DEFAULT") ? "DEFAULT.PQV" : *file);
    if (!path) {
        rc() = 1;
        return bad_argument(1436);
    }
    if (!ProfileSaveWorking(app().main_window, *path)) {
        rc() = 1;
        return kFailed;
    }
    rc() = 0;
    return kDone;
}

int ScriptAttach(ArgCursor& arguments) {
    const auto digit = arguments.next(sep::D);
    if (!digit) return bad_argument(1406);
    const auto file = arguments.next(sep::C);
    if (!file) return bad_argument(1405);
    // Failure is the standing answer from here until the last step sets 0. The file is tested
    // before the digit's range, so a missing file decides the answer even when the digit is bad
    // too.
    rc() = 1;
    const std::string path(*file);
    if (!IsKVTFileExists(path.c_str())) return kFailed;
    const std::int32_t n = read_number(*digit);
    if (n < 0 || n > 9) return bad_argument(1406);
    TermSession* session = term_session();
    if (!bind_script(n, path) || session == nullptr) return kFailed;
    WriteKeyMapFile(app().main_window, &session->key_map_record, 0);
    rc() = 0;
    return kDone;
}

int Select(ArgCursor& arguments) {
    const SessionProfile& c = app().current;
    const auto mode = arguments.next(sep::D);
    if (!mode) return bad_argument(1439);
    int selection = 0;
    if (same_word(*mode, "BLOCK"))
        selection = kBlockSelection;
    else if (same_word(*mode, "WP"))
        selection = kLineSelection;
    else
        return bad_argument(1440);
    // Each position is checked as soon as it is read, so the first bad one decides the message,
    // and the selection is not touched until all four have passed.
    const auto in = [](std::int32_t v, int last) { return v >= 1 && v <= last; };
    const auto start_row = arguments.next(sep::D);
    if (!start_row || !in(read_number(*start_row), c.lines)) return bad_argument(1478);
    const auto start_column = arguments.next(sep::D);
    if (!start_column) return bad_argument(1442);
    if (!in(read_number(*start_column), c.columns)) return bad_argument(1476);
    const auto end_row = arguments.next(sep::D);
    if (!end_row) return bad_argument(1443);
    if (!in(read_number(*end_row), c.lines)) return bad_argument(1477);
    const auto end_column = arguments.next(sep::G);
    if (!end_column) return bad_argument(1441);
    if (!in(read_number(*end_column), c.columns)) return bad_argument(1475);
    // WP with the arguments 2, 5, 3, 10 runs from row 2, column 5 to row 3, column 10 and becomes
    // EmuSetSelection(613, 4, 1, 9, 2).
    EmuSetSelection(selection, read_number(*start_column) - 1, read_number(*start_row) - 1,
                    read_number(*end_column) - 1, read_number(*end_row) - 1);
    return kDone;
}

int Send(ArgCursor& arguments) {
    const SessionProfile& c = app().current;
    const auto word = arguments.next(sep::C);
    if (!word) return bad_argument(1444);
    struct TransportCommand {
        std::string_view word;
        int command;
        bool needs_break, needs_line_mode;
    };
    static constexpr TransportCommand kCommands[] = {
        {"BREAK", 2, true, false},  {"IP", 4, false, false},     {"FLUSH", 3, false, false},
        {"DELCHR", 5, false, true}, {"DELLINE", 6, false, true}, {"SNDLINE", 7, false, true},
        {"AYT", 1, false, false},
    };
    for (const TransportCommand& t : kCommands) {
        if (!same_word(*word, t.word)) continue;
        // A known word whose condition the current profile does not meet fails with code 1 and no
        // message, whereas an unknown word ends in bad_argument below.
        if ((t.needs_break && (c.mode_word3 & kMode3Break) == 0) ||
            (t.needs_line_mode && (c.telnet_word & kTelnetLineMode) == 0)) {
            rc() = 1;
            return kFailed;
        }
        SendTransportCommand(t.command);
        rc() = 0;
        return kDone;
    }
    return bad_argument(1444);
}

} // namespace trmvue32::dde_commands
