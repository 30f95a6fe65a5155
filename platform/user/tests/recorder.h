// A window class whose procedure records every message it sees, with a hook a test can set
// to answer or act on particular messages.
#pragma once

#include "win/user.h"

#include <functional>
#include <optional>
#include <vector>

namespace kvt::user::tests {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

struct Recorder {
    std::vector<Seen> seen;
    // Returns a result to stop DefWindowProc; nullopt passes the message on.
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> hook;

    // The messages seen, in order, leaving out those a test does not care about.
    std::vector<UINT> messages(HWND only = nullptr) const {
        std::vector<UINT> out;
        for (const Seen& s : seen) {
            if (only && s.hwnd != only) continue;
            switch (s.message) {
            case WM_NCHITTEST:
            case WM_SETCURSOR:
            case WM_GETTEXT:
            case WM_GETTEXTLENGTH:
            case WM_NCPAINT:
            case WM_STYLECHANGING:
            case WM_STYLECHANGED:
                continue;
            default:
                out.push_back(s.message);
            }
        }
        return out;
    }
    std::vector<HWND> windows_for(UINT message) const {
        std::vector<HWND> out;
        for (const Seen& s : seen)
            if (s.message == message) out.push_back(s.hwnd);
        return out;
    }
};

inline Recorder& recorder() {
    static Recorder r;
    return r;
}

inline LRESULT CALLBACK recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    recorder().seen.push_back({hwnd, message, wparam, lparam});
    if (recorder().hook)
        if (auto result = recorder().hook(hwnd, message, wparam, lparam)) return *result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

inline const char* register_recording_class(UINT style = 0, int window_extra = 0) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = recording_proc;
    wc.cbWndExtra = window_extra;
    wc.lpszClassName = "Recording";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    return "Recording";
}

} // namespace kvt::user::tests
