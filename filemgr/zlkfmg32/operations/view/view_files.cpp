// Transfer modes, view temporaries, the viewer's arguments and start, the download and the
// view run.
#include "view_files.h"

#include "../operation_ids.h"
#include "message_texts.h"
#include "name_kinds.h"
#include "progress.h"
#include "text_block.h"

#include "kvtut32.h"
#include "volsw32.h"
#include "win/kernel.h"
#include "win/kernel/linux_paths.h"
#include "win/user.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace zlkfmg32 {

namespace {

// Runs the view of a list of remote or local names: each file is copied into a temporary of this
// instance, and the program WIN.INI associates with its extension is started on that copy.
// run_view drives it, going through download_for_view, viewer_arguments and start_viewer for one
// name after another while a progress dialog can cancel. Started processes pass to a timer that
// watches them briefly and reports one that ends with an error. The temporaries, the watched
// viewers, the timer id and the file system being viewed are file-level state, so the code expects
// one view run at a time.
constexpr const char* kSection = "Zelkor FTP";
// Bytes asked of WRead at a time; download_for_view looks for a cancel between these blocks.
constexpr int kViewBlock = 2048;

// Names are added as the files are made, and remove_view_temporaries deletes nothing that is not
// in this list.
std::vector<std::string> g_temporaries;
// Set only while run_view is working. ViewCancelDP passes on its address, not its value, so the
// dialog procedure sees whichever file system is current.
HGLOBAL g_view_fs = nullptr;

// The casts to unsigned char matter: tolower is undefined for the negative values a plain char can
// hold.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

INT_PTR CALLBACK ViewCancelDP(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    return progress_cancel_procedure(dialog, message, wparam,
                                     {.information_icon = true, .abort_fs = &g_view_fs});
}

// An empty argument needs quotes as well, or it would leave no trace on the command line.
bool needs_quotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
}

// A viewer that was started and is watched for a moment: one that ends at once with an error
// has shown nothing, and says why only where the user cannot see it.
struct WatchedViewer {
    // Owned by the entry; watch_viewers closes it when the entry is dropped.
    HANDLE process;
    std::string program;
    std::string name;
    // GetTickCount at the start. Ages are taken by unsigned subtraction, which stays right when
    // the counter wraps.
    DWORD started;
};

constexpr UINT kViewerWatchMs = 200;
// How long after its start a viewer's end counts as "at once"; a loaded machine starts a
// program slowly, and a viewer that stays up this long has shown its window.
constexpr DWORD kAtOnceMs = 10000;

std::vector<WatchedViewer> g_viewers;
UINT_PTR g_viewer_timer = 0;

// Timer callback that drops the viewers that have ended or outlived kAtOnceMs, and collects a
// message for those with a nonzero exit code. A tick skipped during an operation loses nothing,
// because the entries stay for the next one.
void CALLBACK watch_viewers(HWND, UINT, UINT_PTR, DWORD) {
    // A box waits while an operation runs: it would come up inside the operation's own pump.
    const auto& busy = operation_host().busy_state;
    if (busy && busy() > 1) return;
    std::vector<std::string> failures;
    std::erase_if(g_viewers, [&](const WatchedViewer& viewer) {
        DWORD code = STILL_ACTIVE;
        const bool known = GetExitCodeProcess(viewer.process, &code) != 0;
        // When the exit code cannot be read, or equals STILL_ACTIVE, the viewer counts as running
        // and is dropped without a message once its time is up.
        const bool ended = known && code != STILL_ACTIVE;
        // The end is tested before the age, so a viewer that failed while ticks were held back is
        // still reported, even if more than ten seconds have passed.
        if (!ended && GetTickCount() - viewer.started < kAtOnceMs) return false;
        if (ended && code != 0)
            failures.push_back(format_message(message_string(kMsgViewerFailed), viewer.name) + " " +
                               format_message(message_string(kStrViewerExit), long(code)) + " " +
                               viewer.program + ".");
        CloseHandle(viewer.process);
        return true;
    });
    // With nothing left to watch the timer stops; the zero id tells watch_viewer to set a new one.
    if (g_viewers.empty() && g_viewer_timer) {
        KillTimer(nullptr, g_viewer_timer);
        g_viewer_timer = 0;
    }
    // The boxes come last because a box runs a message loop that can dispatch this timer again. By
    // now the list and timer id are settled, so a nested call finds them consistent.
    for (const std::string& failure : failures)
        show_error_text(operation_host().main_window, failure, 0);
}

// Takes over the process handle, which the caller must not close afterwards. One timer serves all
// the watched viewers.
void watch_viewer(HANDLE process, const std::string& program, const std::string& name) {
    g_viewers.push_back({process, program, name, GetTickCount()});
    if (!g_viewer_timer) g_viewer_timer = SetTimer(nullptr, 0, kViewerWatchMs, watch_viewers);
}

// A program of this machine (named by its Linux path) knows nothing of drives: it is handed
// the Linux path the temporary's DOS path maps to. The suite's own programs take DOS paths.
void give_linux_path(std::vector<std::string>& arguments, const std::string& temporary) {
    // Only a program named by an absolute Linux path gets the translation; for others the
    // arguments stay as they are.
    if (arguments.empty() || arguments.front().empty() || arguments.front().front() != '/') return;
    char linux_path[MAX_PATH * 4] = {};
    const DWORD length = GetLinuxPathNameA(temporary.c_str(), linux_path, sizeof linux_path);
    // Zero means failure and a length of at least the buffer size means the path did not fit;
    // either way the DOS path is kept.
    if (length == 0 || length >= sizeof linux_path) return;
    // Starts after the program itself, and replaces only arguments that equal the temporary's path
    // as a whole, which is how viewer_arguments adds it.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == temporary) arguments[i] = linux_path;
}

} // namespace

// Because an unset key yields its own name, that name acts as a listed extension: without a
// "Spreadsheet" entry, "sheet.spreadsheet" still counts as a binary kind.
SettingLookup settings_lookup() {
    return [](const char* key) {
        char buffer[256] = {};
        GetProfileStringKVT(kSection, key, key, buffer, sizeof buffer, 0, 0);
        return std::string(buffer);
    };
}

// "archive.tar.bin" gives "bin"; "README" and "name." both give an empty extension.
std::string_view extension_of(std::string_view name) {
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Splits the list at blanks, tabs, commas and semicolons, so "exe,com" holds two words and "binx"
// does not match "bin". An empty extension matches nothing.
bool extension_listed(std::string_view extension, std::string_view list) {
    if (extension.empty()) return false;
    std::size_t at = 0;
    while (at < list.size()) {
        const auto start = list.find_first_not_of(" \t,;", at);
        if (start == std::string_view::npos) break;
        auto end = list.find_first_of(" \t,;", start);
        if (end == std::string_view::npos) end = list.size();
        if (same_ignoring_case(list.substr(start, end - start), extension)) return true;
        at = end;
    }
    return false;
}

// A match in one of the lists is enough to leave out FS_OPEN_TEXT, so a name without an extension
// is read as text.
int view_open_mode(std::string_view name, const SettingLookup& lookup) {
    static constexpr std::array kBinaryKinds{"Binary",      "Executable", "Directory",
                                             "WordProcess", "Profile",    "Spreadsheet"};
    const auto extension = extension_of(name);
    for (const char* key : kBinaryKinds)
        if (extension_listed(extension, lookup(key))) return FS_OPEN_READ;
    return FS_OPEN_TEXT | FS_OPEN_READ;
}

// The default is the reverse of view_open_mode's: "README" is viewed with FS_OPEN_TEXT but printed
// without it.
int print_open_mode(std::string_view name, const SettingLookup& lookup) {
    return extension_listed(extension_of(name), lookup("Text")) ? FS_OPEN_TEXT | FS_OPEN_READ
                                                                : FS_OPEN_READ;
}

// Cuts the association at each caret and puts the path after each non-empty piece. "a.exe ^.x -p
// ^.y" has the pieces "a.exe " and " -p ", giving a.exe, path, -p, path. The path is pushed whole
// and never split, so blanks in it do no harm.
std::vector<std::string> viewer_arguments(std::string_view association, const std::string& path) {
    std::vector<std::string> arguments;
    auto add_words = [&](std::string_view text) {
        std::size_t at = 0;
        while (true) {
            const auto start = text.find_first_not_of(" \t", at);
            if (start == std::string_view::npos) return;
            auto end = text.find_first_of(" \t", start);
            if (end == std::string_view::npos) end = text.size();
            arguments.emplace_back(text.substr(start, end - start));
            at = end;
        }
    };
    bool any_piece = false;
    std::size_t at = 0;
    while (at < association.size()) {
        const auto caret = association.find('^', at);
        const auto piece = association.substr(
            at, caret == std::string_view::npos ? std::string_view::npos : caret - at);
        if (!piece.empty()) {
            any_piece = true;
            add_words(piece);
            arguments.push_back(path);
        }
        if (caret == std::string_view::npos) break;
        // The association's own ".ext" after the caret is not part of the command.
        const auto blank = association.find(' ', caret + 1);
        // The blank itself stays at the front of the next piece, where add_words skips it.
        at = blank == std::string_view::npos ? association.size() : blank;
    }
    // "^.txt" comes here: the piece before the caret is empty and nothing follows the extension,
    // so the association's own words are used, then the path.
    if (!any_piece) {
        add_words(association);
        arguments.push_back(path);
    }
    return arguments;
}

// A name without an extension gets Notepad without a look at WIN.INI. The trailing blank of the
// default is harmless, since viewer_arguments splits at blanks.
std::string association_of(std::string_view name) {
    const auto extension = extension_of(name);
    if (extension.empty()) return "notepad.exe ";
    char buffer[256] = {};
    const std::string key(extension);
    GetProfileStringA("Extensions", key.c_str(), "notepad.exe ", buffer, sizeof buffer);
    return buffer;
}

std::string quoted_command_line(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += ' ';
        if (!needs_quotes(argument)) {
            line += argument;
            continue;
        }
        line += '"';
        std::size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Before a quote, n backslashes become 2n+1: the pairs stand for the originals and the
            // odd one escapes the quote. Before other characters they stay n.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // Backslashes at the end are doubled, or the last would escape the closing quote and join
        // this argument to the next.
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

// The kind is copied out before the block is unlocked, as the pointer must not be used after that.
// A null or unlockable handle gets the download text.
std::string_view viewing_text(HGLOBAL fs) {
    auto* record = fs ? static_cast<LPFS_RECORD>(GlobalLock(fs)) : nullptr;
    const bool local = record && record->bKind == FS_KIND_LOCAL;
    if (record) GlobalUnlock(fs);
    return message_string(local ? kStrOpeningForView : kStrDownloading);
}

std::string no_viewer_text(std::string_view name) {
    std::string text = format_message(message_string(kMsgNoViewer), name);
    const auto extension = extension_of(name);
    if (extension.empty()) return text;
    // For PLAN.ZZZ this is "ZZZ=<program> ^.ZZZ", the form viewer_arguments takes apart.
    const std::string line = std::string(extension) + "=<program> ^." + std::string(extension);
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return text + " " + format_message(message_string(kStrAddViewer), line) + windows +
           "\\WIN.INI.";
}

bool start_viewer(const std::vector<std::string>& arguments, HANDLE* started_process) {
    if (arguments.empty()) return false;
    std::string line = quoted_command_line(arguments);
    char current[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // CreateProcessA is given no directory, so the viewer inherits the current one; it is moved to
    // the drive's root for the start and put back right after, whether or not the start succeeds.
    // A current directory without a drive letter is left alone.
    if (length >= 2 && current[1] == ':') {
        const char root[4] = {current[0], ':', '\\', 0};
        SetCurrentDirectoryA(root);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The command line must be writable memory, hence line.data() on a local string.
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
    if (length > 0) SetCurrentDirectoryA(current);
    if (!started) return false;
    CloseHandle(process.hThread);
    if (started_process)
        *started_process = process.hProcess;
    else
        CloseHandle(process.hProcess);
    return true;
}

// The zero makes GetTempFileNameA choose a unique name and create the file, so an empty file
// already exists on return. That is why download_for_view opens it with TRUNCATE_EXISTING.
std::string make_view_temporary() {
    char directory[MAX_PATH] = {};
    if (GetTempPathA(sizeof directory, directory) == 0) std::strcpy(directory, ".");
    char name[MAX_PATH] = {};
    // The platform creates the name exclusively and private to the user; a name someone else
    // planted is passed over.
    if (GetTempFileNameA(directory, "zfv", 0, name) == 0) return {};
    g_temporaries.emplace_back(name);
    return name;
}

// Skips names that are gone or now carry hidden, system or directory attributes. The list is
// emptied at the end even if a deletion failed, so a name is tried once.
void remove_view_temporaries() {
    for (const auto& name : g_temporaries) {
        const DWORD attributes = GetFileAttributesA(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY))
            continue;
        DeleteFileA(name.c_str());
    }
    g_temporaries.clear();
}

const std::vector<std::string>& view_temporaries() {
    return g_temporaries;
}

// Creates the temporary first, then opens the source and copies block by block. After a failed or
// cancelled copy the partial file stays listed in g_temporaries for later removal.
int download_for_view(HGLOBAL fs, const char* name, std::string& temporary) {
    temporary = make_view_temporary();
    if (temporary.empty()) return FSERR_IO;
    HANDLE out = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return FSERR_IO;
    HGLOBAL name_block = text_block(name);
    HGLOBAL od = nullptr;
    // The switch asks for an extra block that the drivers do not read.
    HGLOBAL extra = GlobalAlloc(GHND, 16);
    int result = FileOpen(&od, name_block, fs, view_open_mode(name, settings_lookup()), extra);
    GlobalFree(extra);
    GlobalFree(name_block);
    if (result < 0) {
        // A failed open may still have set od; it is then released with FreeOD, while an opened
        // one goes through WClose.
        if (od) FreeOD(od);
        CloseHandle(out);
        remove_view_temporaries();
        return result;
    }
    std::array<char, kViewBlock> buffer;
    while (true) {
        result = WRead(od, buffer.data(), int(buffer.size()));
        // No data yet: the queue is drained so that a press on the cancel button can arrive, then
        // the read is tried again.
        if (result == FSERR_WOULDBLOCK) {
            drain_queue();
            if (cancel_requested()) {
                result = FSERR_CANCELLED;
                break;
            }
            continue;
        }
        if (result <= 0) break;
        if (cancel_requested()) {
            result = FSERR_CANCELLED;
            break;
        }
        DWORD written = 0;
        // A short write counts as a failure even when WriteFile reports success, since the viewer
        // would be shown a cut file.
        if (!WriteFile(out, buffer.data(), DWORD(result), &written, nullptr) ||
            written != DWORD(result)) {
            result = FSERR_IO;
            break;
        }
    }
    WClose(od);
    // The file was opened without sharing, so it must be closed before a viewer can open it.
    CloseHandle(out);
    return result;
}

// Works through the names until the end, a cancel or a failed download. Directories and viewers
// that cannot be started are reported, and the run goes on with the next name.
int run_view(HGLOBAL fs, HGLOBAL names) {
    auto* list = static_cast<LPNAME_LIST>(GlobalLock(names));
    if (!list) return FSERR_NONAMES;
    HWND owner = operation_host().main_window;
    int result = 0;
    // Must be set before the dialog is created, since ViewCancelDP refers to it. The inner block
    // destroys the ProgressRun before it is cleared again.
    g_view_fs = fs;
    {
        ProgressRun run(create_progress_dialog("VIEWCANCEL", ViewCancelDP));
        for (int i = 0; i < int(list->wCount) && result >= 0; ++i) {
            SetDlgItemTextA(run.dialog(), IDC_OP_VIEWING, std::string(viewing_text(fs)).c_str());
            drain_queue();
            if (cancel_requested()) {
                result = FSERR_CANCELLED;
                break;
            }
            const char* locked = LockNameListName(list, i);
            // Copied because the pointer is only good until UnlockNameListName.
            const std::string name = locked ? locked : "";
            UnlockNameListName(list);
            std::string temporary;
            // A directory is reported and passed over before a temporary is made for it.
            result = name_is_directory(fs, name.c_str())
                         ? FSERR_BADNAME
                         : download_for_view(fs, name.c_str(), temporary);
            if (result == FSERR_BADNAME) {
                show_error_text(owner, format_message(message_string(kMsgNoViewDir), name), result);
                // Cleared so that the loop condition holds for the next name; a directory at the
                // end of the list therefore leaves a result of 0.
                result = 0;
                continue;
            }
            // A cancel that came in during the last block counts too: the finished download is not
            // shown, and no error box appears.
            if (result == FSERR_CANCELLED || cancel_requested()) {
                result = FSERR_CANCELLED;
                break;
            }
            if (result < 0) {
                show_error_text(owner, format_message(message_string(kMsgNoView), name), result);
                break;
            }
            std::vector<std::string> arguments = viewer_arguments(association_of(name), temporary);
            give_linux_path(arguments, temporary);
            HANDLE process = nullptr;
            // A start that fails leaves result alone. On success the process handle passes to
            // watch_viewer, and the temporary is kept because the viewer may still be reading it.
            if (!start_viewer(arguments, &process))
                show_error_text(owner, no_viewer_text(name), 0);
            else
                watch_viewer(process, arguments.front(), name);
            drain_queue();
        }
    }
    g_view_fs = nullptr;
    GlobalUnlock(names);
    return result;
}

} // namespace zlkfmg32
