// Application registration, the file helpers, the communications INI file and the
// system information the wizard asks of the library.
#include "library_state.h"

#include "win/kernel.h"
#include "win/user.h"

#include <cstring>

namespace mrlwn32 {

// Keeps one application record and one session record for the process, each built on first use,
// and offers the exported calls that fill or read them. Preparing clears the application record
// and registering fills it, so preparing must come first or the registration is lost. The INI path
// is worked out once and then shared by the settings reader and the export that hands it out.
// Status messages go to the window and message number held in the session record.
Application& application() {
    static Application a;
    return a;
}

SessionState& session() {
    static SessionState s;
    return s;
}

// The lambda runs on the first call only. A backslash is added just where it is lacking:
// "C:\WINDOWS" gives "C:\WINDOWS\MRLWN32.INI", while a root such as "C:\" gets no second one.
const std::string& comms_ini() {
    static const std::string path = [] {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        std::string dir = windows;
        if (!dir.empty() && dir.back() != '\\') dir += '\\';
        return dir + "MRLWN32.INI";
    }();
    return path;
}

// A missing file, section or key gives the fallback; a longer value is cut to 255 characters.
std::string comms_setting(const char* section, const char* key, const char* fallback) {
    char value[256] = {};
    GetPrivateProfileStringA(section, key, fallback, value, sizeof value, comms_ini().c_str());
    return value;
}

void status(int index, const std::string& text) {
    const SessionState& s = session();
    // Until both a window and a message number are set, status texts are dropped.
    if (s.status_window == nullptr || s.status_message == 0) return;
    // An empty text is sent as a zero lParam, so the receiver must expect a null pointer.
    SendMessageA(s.status_window, s.status_message, WPARAM(index),
                 text.empty() ? 0 : reinterpret_cast<LPARAM>(text.c_str()));
}

bool write_system_section(const std::string& ini_file) {
    auto put = [&](const char* key, const std::string& value) {
        return WritePrivateProfileStringA("System", key, value.c_str(), ini_file.c_str()) != FALSE;
    };
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    MEMORYSTATUS memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string os = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? "Windows NT" : "Windows";
    std::string display = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                          std::to_string(GetSystemMetrics(SM_CYSCREEN));
    // The chain stops at the first key that cannot be written, and the keys before it stay in the
    // file.
    return put("CPU", std::to_string(system.dwProcessorType)) && put("OS", os) &&
           put("Windows version", std::to_string(version.dwMajorVersion) + "." +
                                      std::to_string(version.dwMinorVersion)) &&
           put("Windows Directory", windows) && put("Display", display) &&
           put("Mouse", GetSystemMetrics(SM_MOUSEPRESENT) ? "Yes" : "No") &&
           put("Free Memory", std::to_string(memory.dwAvailPhys)) &&
           put("System Ram", std::to_string(memory.dwTotalPhys));
}

} // namespace mrlwn32

using namespace mrlwn32;

extern "C" {

KVT_API int WINAPI MrlPrepareApplication(int, int) {
    application() = {};
    return 1;
}

KVT_API int WINAPI MrlRegisterApplication(HINSTANCE instance, LPCSTR wizard_ini, LPCSTR name,
                                          LPCSTR, LPCSTR, WORD flags) {
    Application& a = application();
    a.instance = instance;
    a.wizard_ini = wizard_ini ? wizard_ini : "";
    // A null or empty name falls back to "Registration", so the stored name is never empty after
    // this call.
    a.name = name && *name ? name : "Registration";
    a.flags = flags;
    return 1;
}

KVT_API int WINAPI MrlFileExists(LPCSTR path) {
    if (!path || !*path) return 0;
    DWORD attributes = GetFileAttributesA(path);
    // A directory counts as not existing.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The full path of a file, for the file and INI calls that follow at once.
KVT_API LPCSTR WINAPI MrlResolvePath(LPCSTR path) {
    // One buffer serves all calls: the next call overwrites the path returned by the last, so a
    // caller that needs two paths must copy the first.
    static char resolved[MAX_PATH];
    if (!path) return "";
    if (GetFullPathNameA(path, MAX_PATH, resolved, nullptr) == 0) {
        std::strncpy(resolved, path, MAX_PATH - 1);
        // strncpy adds no terminator when the path fills the buffer, so it is set here.
        resolved[MAX_PATH - 1] = '\0';
    }
    return resolved;
}

// The first occurrence of the pattern (case not counting) replaced; 0 when there is none.
KVT_API int WINAPI MrlReplacePattern(LPSTR destination, LPCSTR source, LPCSTR pattern,
                                     LPCSTR replacement) {
    if (!destination || !source || !pattern || !*pattern) return 0;
    std::string text = source, wanted = pattern;
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Lowering works byte by byte and keeps the length, so the position found also fits the
    // original text. In "Dear $NAME" the pattern "$name" is found at 5; five characters are
    // replaced, and "Ann" gives "Dear Ann".
    size_t at = lower(text).find(lower(wanted));
    if (at == std::string::npos) {
        std::strcpy(destination, source);
        return 0;
    }
    text.replace(at, wanted.size(), replacement ? replacement : "");
    std::strcpy(destination, text.c_str());
    return 1;
}

KVT_API LPCSTR WINAPI MrlCommsIniFile() {
    // The string is static, so the pointer stays valid between calls.
    return comms_ini().c_str();
}

KVT_API int WINAPI MrlWriteSystemInfo(LPCSTR path) {
    return path && write_system_section(path) ? 1 : 0;
}

KVT_API int WINAPI MrlScreenOpened(HWND) {
    return 1;
}

KVT_API int WINAPI MrlSetScreenOption(int option) {
    session().screen_option = option;
    return 1;
}

// The access-number lists of packet networks: this library dials a telephone number only,
// so the lists stay empty.
KVT_API int WINAPI MrlFillAccessNumbers(int mode, HWND countries, HWND cities, DWORD*) {
    // Only mode 0 empties the two lists; the result is 0 in either case.
    if (mode == 0) {
        if (countries) SendMessageA(countries, CB_RESETCONTENT, 0, 0);
        if (cities) SendMessageA(cities, CB_RESETCONTENT, 0, 0);
    }
    return 0;
}

KVT_API int WINAPI MrlStoreAccessNumber(LPCSTR, LPCSTR) {
    return 0;
}

KVT_API int WINAPI MrlStorePinId(LPCSTR pin) {
    session().pin_id = pin ? pin : "";
    // Without a registered wizard INI file the number is kept in the session only.
    if (!application().wizard_ini.empty())
        WritePrivateProfileStringA("Register", "PinId", session().pin_id.c_str(),
                                   application().wizard_ini.c_str());
    return 1;
}

} // extern "C"
