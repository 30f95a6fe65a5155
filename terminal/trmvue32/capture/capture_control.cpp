// Opening and stopping a capture, and the menu item that follows it.
#include "capture_control.h"

#include "capture_ids.h"

#include "app_state.h"
#include "capture_sink.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "kvtut32.h"
#include "print_ids.h"
#include "resource_ids.h"

#include "win/kernel.h"

#include <array>
#include <climits>
#include <cstdint>
#include <utility>

namespace trmvue32 {
namespace {

// The count text as a number: leading blanks, an optional sign, digits; no digits give 0.
int count_of(const std::string& text) {
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return 0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), INT_MAX);
    return int(negative ? -value : value);
}

void set_capture_menu(bool running) {
    HMENU menu = app().main_menu;
    if (menu == nullptr) return;
    if (running)
        ModifyMenuA(menu, IDM_CAPTURE, MF_BYCOMMAND | MF_STRING, IDM_CAPTURE_OFF,
                    ResString(IDS_CAPTURE_OFF).c_str());
    else
        ModifyMenuA(menu, IDM_CAPTURE_OFF, MF_BYCOMMAND | MF_STRING, IDM_CAPTURE,
                    ResString(IDS_CAPTURE_MENU).c_str());
    if (app().main_window != nullptr) DrawMenuBar(app().main_window);
}

// Why a write failed, as the message names it.
std::string reason_of(DWORD error) {
    constexpr struct {
        DWORD error;
        const char* reason;
    } reasons[] = {
        {ERROR_DISK_FULL, "the disk is full"},
        {ERROR_HANDLE_DISK_FULL, "the disk is full"},
        {ERROR_ACCESS_DENIED, "access is denied"},
        {ERROR_WRITE_PROTECT, "the disk is write-protected"},
        {ERROR_PATH_NOT_FOUND, "its folder does not exist"},
    };
    for (const auto& known : reasons)
        if (known.error == error) return known.reason;
    return "system error " + std::to_string(error);
}

std::string write_failure_text(const std::string& path, DWORD error) {
    return FormatRes(IDS_CAPTURE_WRITE_FAILED, {path, reason_of(error)});
}

// A write that failed has stopped the capture; it is found in the middle of the host's data,
// so its message waits for the message loop, or for the next capture command if that comes
// first: messages come in the order their failures happened.
struct PendingFailure {
    std::string text;
    UINT_PTR timer = 0;
};

PendingFailure& pending_failure() {
    static PendingFailure pending;
    return pending;
}

void tell_pending_failure() {
    PendingFailure& pending = pending_failure();
    if (pending.timer != 0) KillTimer(nullptr, std::exchange(pending.timer, 0));
    const std::string text = std::exchange(pending.text, {});
    if (!text.empty()) AppMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

void report_write_failure(const std::string& path, DWORD error) {
    set_capture_menu(false);
    PendingFailure& pending = pending_failure();
    pending.text = write_failure_text(path, error);
    if (pending.timer == 0)
        pending.timer =
            SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) { tell_pending_failure(); });
}

CaptureKind kind_of(int kind) {
    switch (kind) {
    case IDC_CAPTURE_ALL:
        return CaptureKind::all;
    case IDC_CAPTURE_HOST:
        return CaptureKind::host;
    default:
        return CaptureKind::pc;
    }
}

} // namespace

CaptureSettings& capture_settings() {
    static CaptureSettings settings;
    return settings;
}

namespace {

bool own_capture_of(const std::string& file) {
    const CaptureSink& sink = EmuWiredServices().capture();
    return sink.active() && lstrcmpiA(sink.path().c_str(), file.c_str()) == 0;
}

int refuse_held_file(const std::string& file) {
    AppMessage(FormatRes(IDS_CAPTURE_FILE_HELD, {file}), MB_OK | MB_ICONEXCLAMATION);
    return kCaptureRefused;
}

} // namespace

// A running capture holds its file shared for reading only, so opening it for writing is
// refused while it runs, whichever process holds it.
bool CaptureFileHeldElsewhere(const std::string& file) {
    if (own_capture_of(file)) return false;
    HANDLE probe = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string DefaultCaptureFile() {
    std::array<char, MAX_PATH> directory{};
    GetTempPathA(DWORD(directory.size()), directory.data());
    std::string folder = directory.data();
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    for (int n = 1; n <= 9; ++n) {
        const std::string file =
            folder + "default" + (n == 1 ? std::string() : std::to_string(n)) + ".cap";
        if (!CaptureFileHeldElsewhere(file)) return file;
    }
    return folder + "default.cap";
}

int CaptureOpen(int open_mode) {
    tell_pending_failure();
    CaptureSettings& s = capture_settings();
    EmuServices& services = EmuWiredServices();
    if (services.print_capture().continuous_print()) return kCaptureRefused;
    // Two captures into one file would mix their characters, the first never learning of it.
    if (CaptureFileHeldElsewhere(s.file)) return refuse_held_file(s.file);
    // This terminal's own capture of the file gives it up first, its characters written, so
    // that what it holds counts as the file's.
    if (own_capture_of(s.file)) services.capture().stop();
    const bool exists = IsKVTFileExists(s.file.c_str()) != 0;
    if (exists && open_mode == kCaptureAsk &&
        AppMessage(ResString(IDS_OVERWRITE_CAPTURE), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return kCaptureRefused;
    const bool keep = exists && open_mode == kCaptureAppend;
    HANDLE file = CreateFileA(s.file.c_str(), GENERIC_WRITE, 0, nullptr,
                              keep ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? refuse_held_file(s.file)
                                                         : kCaptureCannotCreate;
    CloseHandle(file);

    if (s.amount == IDC_CAPTURE_FINAL || s.amount == IDC_CAPTURE_CONTINUOUS) {
        const bool final = s.amount == IDC_CAPTURE_FINAL;
        const int count = final ? count_of(s.count_text) : CaptureSink::kContinuousChunk;
        if (count <= 0) {
            AppMessage(ResString(IDS_CAPTURE_COUNT_INVALID), MB_OK, nullptr, nullptr);
            return kCaptureRefused;
        }
        // A capture already running is stopped first, its characters written, so that the
        // new one starts with an empty ring of its own size.
        services.capture().on_write_failed(report_write_failure);
        if (!services.capture().start(
                s.file, final ? CaptureAmount::final_characters : CaptureAmount::continuous,
                kind_of(s.kind), count))
            return kCaptureRefused;
        set_capture_menu(true);
        return kCaptureOpened;
    }
    // The screen or the whole buffer goes to the file at once, appended to what it holds;
    // nothing keeps running afterwards, so continuous printing may start right away.
    if (EmuCurrentView() != nullptr &&
        !EmuSaveToFile(s.file.c_str(), s.amount == IDC_CAPTURE_BUFFER)) {
        AppMessage(write_failure_text(s.file, GetLastError()), MB_OK | MB_ICONEXCLAMATION);
        return kCaptureWriteFailed;
    }
    return kCaptureOpened;
}

int CaptureStart(const std::string& file, int amount, int kind, int count, int open_mode) {
    CaptureSettings& s = capture_settings();
    s.file = file;
    s.amount = amount;
    s.kind = kind;
    s.count_text = std::to_string(count);
    return CaptureOpen(open_mode);
}

int CaptureStop() {
    EmuServices& services = EmuWiredServices();
    // Continuous printing's collecting ends only with continuous printing.
    if (services.print_capture().continuous_print()) return 0;
    services.capture().stop(); // the last characters written may fail too
    tell_pending_failure();
    set_capture_menu(false);
    return services.capture().write_failed() ? kCaptureWriteFailed : 0;
}

bool Capturing() {
    EmuServices& services = EmuWiredServices();
    return services.capture().active() && !services.print_capture().continuous_print();
}

} // namespace trmvue32
