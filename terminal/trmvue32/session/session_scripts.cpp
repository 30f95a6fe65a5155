// Window title, script folder, script file dialog and script launch.
#include "session_scripts.h"

#include "app_state.h"
#include "file_chooser.h"
#include "kvtut32.h"
#include "resource_ids.h"
#include "session_link.h"
#include "term_session.h"

#include "win/commdlg.h"
#include "win/dde.h"
#include "win/kernel.h"

#include <array>

namespace trmvue32 {

// Builds the window title, finds the script folder and starts the script processor as a separate
// process that a timer then watches. Titles count instances from one in a two-character slot, so n
// of 0 gives "(01) - " and n of 9 gives "(10) - ", and the whole is cut to 127 characters.
// StartScript records the process handle, its id and a running flag in the shared application
// state; the timer callback clears them when the process ends, and IsScriptConversation compares
// DDE partners with the recorded id.
std::string FormatSessionTitle(std::string_view name, int n) {
    std::string out = "(0 ) - ";
    if (n < 9) {
        out[2] = char('0' + n + 1);
    } else {
        const std::string digits = std::to_string(n + 1);
        out[1] = digits[0];
        out[2] = digits.size() > 1 ? digits[1] : ' ';
    }
    out.append(name);
    return out.substr(0, 127);
}

void SetSessionTitle(HWND window, std::string_view name) {
    // Without a terminal session the number is 0, which the title shows as 01.
    const int n = term_session() != nullptr ? term_session()->instance_number : 0;
    SetWindowTextA(window, FormatSessionTitle(name, n).c_str());
}

std::string GetScriptFolder() {
    std::array<char, 100> folder{};
    // A missing or empty setting falls back to the profile directory.
    if (GetKeyStringKVT("SCRIPT", folder.data(), int(folder.size())) > 0 && folder[0] != '\0')
        return folder.data();
    return app().profile_directory;
}

std::string ChooseScriptFile(HWND owner, const std::string& title, const std::string& directory) {
    return ChooseFileToOpen(owner,
                            {.filter_id = IDS_SCRIPT_FILTER,
                             .first_name = "*.sqv",
                             .directory = directory,
                             .title = title.c_str(),
                             .default_extension = "SQV",
                             .flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY})
        .value_or(std::string());
}

std::string ScriptLaunchCommandLine(std::string_view script_path) {
    const AppState& a = app();
    // The length lets the receiver take a text whole: an 8-character path C:\a.sqv becomes "8
    // C:\a.sqv".
    auto part = [](std::string_view text) {
        return std::to_string(text.size()) + " " + std::string(text);
    };
    return "cuevan32.exe " + part(script_path) + " " + part(a.app_class) + " " +
           part(a.current_path) + " " +
           std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(a.main_window)));
}

namespace {

constexpr UINT kScriptWatchPeriodMs = 250;
UINT_PTR script_watch = 0;

// Closing the handle does not end the process. The running flag is left to the caller, and
// repeated calls do no harm.
void forget_script_process() {
    AppState& a = app();
    if (a.script_process != nullptr) CloseHandle(a.script_process);
    a.script_process = nullptr;
    a.script_process_id = 0;
    if (script_watch != 0) KillTimer(nullptr, script_watch);
    script_watch = 0;
}

// The timer has no window, so this runs only while the thread dispatches messages. The wait of 0
// merely polls, so the callback never blocks.
void CALLBACK watch_script(HWND, UINT, UINT_PTR, DWORD) {
    AppState& a = app();
    if (a.script_process == nullptr || WaitForSingleObject(a.script_process, 0) != WAIT_OBJECT_0)
        return;
    forget_script_process();
    a.script_running = false;
}

} // namespace

bool StartScript(std::string_view script_path) {
    std::string command = ScriptLaunchCommandLine(script_path);
    // WinExec's start, keeping the process's handle: its end offers Run Script again.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION started{};
    // With no program name given, the first word of the command line names it. The call needs a
    // writable buffer, hence the local string.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        MessageBeep(0);
        AppMessage(ResString(IDS_CANNOT_RUN_SCRIPT), MB_ICONEXCLAMATION);
        return false;
    }
    CloseHandle(started.hThread);
    // Drops the previous script's handle and timer before the new ones are stored; that script may
    // run on, but is no longer watched here.
    forget_script_process();
    AppState& a = app();
    a.script_process = started.hProcess;
    a.script_process_id = started.dwProcessId;
    // Without a window the system picks the timer's id, which must be kept for KillTimer.
    script_watch = SetTimer(nullptr, 0, kScriptWatchPeriodMs, &watch_script);
    a.script_running = true;
    // The hold starts now, not at the script's first advise: a logon script is launched before
    // the connect, and a prompt the host sends at once must wait for the script's WAITFOR. The
    // link watches the process through a handle of its own.
    if (a.link != nullptr)
        a.link->set_script_running(OpenProcess(SYNCHRONIZE, FALSE, started.dwProcessId));
    return true;
}

bool IsScriptConversation(HCONV conversation) {
    const AppState& a = app();
    // No process is on record, for instance because the timer has already seen it end, so there is
    // nothing to compare with.
    if (a.script_process_id == 0) return true;
    CONVINFO info{};
    info.cb = sizeof info;
    DWORD partner = 0;
    // The partner's window may be gone by the time the conversation ends; doubt counts as yes, and
    // only a known different process gives false.
    if (DdeQueryConvInfo(conversation, QID_SYNC, &info) == 0 || info.hwndPartner == nullptr ||
        GetWindowThreadProcessId(info.hwndPartner, &partner) == 0)
        return true;
    return partner == a.script_process_id;
}

} // namespace trmvue32
