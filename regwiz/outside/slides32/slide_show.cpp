// The slide-show library: the "SlideShow" control that cycles through the bitmaps a slide
// file lists while a session runs, and ScriptWait, a small window that shows the session's
// progress and waits for its end. The slide file is text, one BMP file a line, each shown
// for two seconds; the control's text names it (up to its last "~").
//
// The control takes WZ_SLIDESTART (lParam: in its low word the message it posts its parent
// when the show is over) and WZ_SLIDESTOP (the show ends after the slide on screen).
#include "bmpkit32.h"
#include "user/dialogs/template_builder.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT WZ_SLIDESTART = 0x401;
constexpr UINT WZ_SLIDESTOP = 0x404;
constexpr UINT WZ_COMMSTATUS = 0x45E;
constexpr UINT_PTR slide_timer = 1;
constexpr UINT slide_ms = 2000;
constexpr int status_finished = 35;

HBITMAP load_bitmap(const std::string& file) {
    static HMODULE kit = LoadLibraryA("BMPKIT32.DLL");
    auto load =
        kit ? reinterpret_cast<MARLOWENLOADBITMAPPROC>(GetProcAddress(kit, "MarlowenLoadBitmap"))
            : nullptr;
    return load ? load(file.c_str(), nullptr) : nullptr;
}

struct Show {
    std::vector<std::string> slides;
    size_t current = 0;
    HBITMAP bitmap = nullptr;
    UINT done_message = 0;
    bool running = false;
    ~Show() {
        if (bitmap) DeleteObject(bitmap);
    }
};

Show* show_of(HWND w) {
    return reinterpret_cast<Show*>(GetWindowLongPtrA(w, 0));
}

std::vector<std::string> read_slides(HWND w) {
    char name[128] = {};
    GetWindowTextA(w, name, sizeof name);
    std::string file = name;
    if (size_t tilde = file.rfind('~'); tilde != std::string::npos) file.erase(tilde);
    std::vector<std::string> slides;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return slides;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(h);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) slides.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return slides;
}

void next_slide(HWND w, Show& s) {
    if (s.bitmap) DeleteObject(s.bitmap);
    s.bitmap = s.slides.empty() ? nullptr : load_bitmap(s.slides[s.current % s.slides.size()]);
    ++s.current;
    InvalidateRect(w, nullptr, TRUE);
}

LRESULT CALLBACK slide_proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new Show));
        return 0;
    case WM_DESTROY:
        KillTimer(w, slide_timer);
        delete show_of(w);
        SetWindowLongPtrA(w, 0, 0);
        return 0;
    case WZ_SLIDESTART:
        if (Show* s = show_of(w)) {
            s->slides = read_slides(w);
            s->done_message = LOWORD(lParam);
            s->running = true;
            next_slide(w, *s);
            SetTimer(w, slide_timer, slide_ms, nullptr);
        }
        return 0;
    case WZ_SLIDESTOP:
        if (Show* s = show_of(w); s && s->running) {
            s->running = false;
            KillTimer(w, slide_timer);
            if (s->done_message) PostMessageA(GetParent(w), s->done_message, 0, 0);
        }
        return 0;
    case WM_TIMER:
        if (Show* s = show_of(w)) next_slide(w, *s);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (Show* s = show_of(w); s && s->bitmap) {
            BITMAP info{};
            GetObjectA(s->bitmap, sizeof info, &info);
            RECT r{};
            GetClientRect(w, &r);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, s->bitmap);
            BitBlt(dc, std::max<LONG>(0, (r.right - info.bmWidth) / 2),
                   std::max<LONG>(0, (r.bottom - info.bmHeight) / 2), info.bmWidth, info.bmHeight,
                   memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(w, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(w, msg, wParam, lParam);
    }
}

// Registered while the library is loaded, for every module of the process.
struct SlideClass {
    SlideClass() {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = slide_proc;
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "SlideShow";
        RegisterClassA(&wc);
    }
    ~SlideClass() { UnregisterClassA("SlideShow", nullptr); }
} slide_class;

// The waiting window: the session's status texts, and Cancel.
struct Wait {
    HMODULE comms = nullptr;
    bool cancelled = false;
    int result = -1;
};

template <typename F> F ordinal(HMODULE m, int n) {
    return m ? reinterpret_cast<F>(
                   GetProcAddress(m, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(n))))
             : nullptr;
}

constexpr int status_id = 100;

INT_PTR CALLBACK wait_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* wait = reinterpret_cast<Wait*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        wait = reinterpret_cast<Wait*>(lParam);
        if (auto status = ordinal<int (*)(HWND, UINT)>(wait->comms, 185))
            status(dialog, WZ_COMMSTATUS);
        return TRUE;
    case WZ_COMMSTATUS:
        if (lParam && !wait->cancelled)
            SetDlgItemTextA(dialog, status_id, reinterpret_cast<const char*>(lParam));
        if (int(wParam) == status_finished) {
            if (auto status = ordinal<int (*)(HWND, UINT)>(wait->comms, 185)) status(nullptr, 0);
            int result = -1;
            if (auto get = ordinal<int (*)(int*, int)>(wait->comms, 227)) get(&result, 0);
            wait->result = wait->cancelled ? -1 : result;
            EndDialog(dialog, 1);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && !wait->cancelled) {
            wait->cancelled = true;
            SetDlgItemTextA(dialog, status_id, "User Cancelled");
            if (auto abort = ordinal<int (*)()>(wait->comms, 210)) abort();
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

extern "C" KVT_API int WINAPI ScriptWait(HWND owner, int, int) {
    Wait wait;
    wait.comms = GetModuleHandleA("MRLWN32.DLL");
    if (!wait.comms) return -1;
    kvt::user::TemplateBuilder t("Registration", 200, 60,
                                 WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER);
    t.item(kvt::user::ItemClass::static_text, status_id, "Please wait...", 8, 10, 184, 10, SS_LEFT);
    t.item(kvt::user::ItemClass::button, IDCANCEL, "Cancel", 75, 38, 50, 14,
           BS_PUSHBUTTON | WS_TABSTOP);
    DialogBoxIndirectParamA(nullptr, t.get(), owner, wait_proc, reinterpret_cast<LPARAM>(&wait));
    return wait.result;
}
