// What a window stores for its owner: window longs and extra bytes, properties and text.
#include "messages.h"
#include "remote_windows.h"
#include "window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace kvt::user {
namespace {

// Turns a property name or an integer atom into one string form, so both kinds share a single
// list. An atom becomes "#" and its decimal value: MAKEINTATOM(42) gives "#42", and the string
// "#42" names the same property. A null name would pass as atom 0, so callers turn null away
// first.
std::string property_key(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return name;
}

// Property names match without regard to case, so "Icon" and "ICON" are one entry.
bool same_key(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Reads (and with `set`, replaces) a window long; width is 4 or pointer-sized.
bool window_long(const WindowPtr& w, int index, size_t width, LONG_PTR* old, const LONG_PTR* set) {
    // A non-negative index is a byte offset into the extra bytes, and the whole value must fit.
    // With 8 extra bytes and index 4, a 4-byte access passes (4 + 4 = 8) but an 8-byte one fails
    // (4 + 8 = 12).
    if (index >= 0) {
        std::lock_guard lock(window_lock());
        if (size_t(index) + width > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        LONG_PTR value = 0;
        // The offset need not be aligned for the value's type, so the bytes are copied rather than
        // read through a cast pointer.
        std::memcpy(&value, w->extra.data() + index, width);
        // Only the low four bytes were filled; this extends the sign, so a stored -1 reads back as
        // -1 and not 4294967295.
        if (width == sizeof(LONG)) value = LONG(value);
        if (set) std::memcpy(w->extra.data() + index, set, width);
        *old = value;
        return true;
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        DWORD current;
        {
            // The lock covers just the read. It is released before the style messages go out,
            // because the window's procedure runs during them.
            std::lock_guard lock(window_lock());
            current = index == GWL_STYLE ? w->style : w->ex_style;
        }
        *old = LONG(current);
        if (!set) return true;
        STYLESTRUCT change{current, DWORD(*set)};
        // The procedure may edit styleNew here, so what gets stored below is the struct's value
        // and not the caller's.
        send_message(w->handle, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        {
            std::lock_guard lock(window_lock());
            (index == GWL_STYLE ? w->style : w->ex_style) = change.styleNew;
        }
        send_message(w->handle, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        return true;
    }
    // The remaining indexes send no messages, so one lock can span both the read and the
    // replacement, and no other holder of the lock comes between them.
    std::lock_guard lock(window_lock());
    switch (index) {
    case GWL_WNDPROC:
        *old = reinterpret_cast<LONG_PTR>(w->proc);
        if (set) w->proc = reinterpret_cast<WNDPROC>(*set);
        return true;
    case GWL_HINSTANCE:
        *old = reinterpret_cast<LONG_PTR>(w->instance);
        if (set) w->instance = reinterpret_cast<HINSTANCE>(*set);
        return true;
    case GWL_HWNDPARENT:
        // Reads the parent of a child; for a top-level window this is its owner.
        *old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        if (set && !w->parent) w->owner = reinterpret_cast<HWND>(*set);
        return true;
    case GWL_ID:
        *old = LONG_PTR(w->id);
        if (set) w->id = UINT_PTR(*set);
        return true;
    case GWL_USERDATA:
        *old = w->user_data;
        if (set) w->user_data = *set;
        return true;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
}

} // namespace
} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    WindowPtr w = find_window(hWnd);
    LONG_PTR value = 0;
    // A failed lookup and a stored 0 both return 0.
    if (!w || !window_long(w, nIndex, sizeof(LONG_PTR), &value, nullptr)) return 0;
    return value;
}

KVT_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    WindowPtr w = find_window(hWnd);
    LONG_PTR value = 0;
    if (!w) return 0;
    SetLastError(0); // a previous value of 0 is told from failure by the error
    if (!window_long(w, nIndex, sizeof(LONG_PTR), &value, &dwNewLong)) return 0;
    return value;
}

KVT_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    WindowPtr w = find_window(hWnd);
    LONG_PTR value = 0;
    // The width matters only for extra bytes; the named indexes yield their full value, which is
    // cut on return.
    if (!w || !window_long(w, nIndex, sizeof(LONG), &value, nullptr)) return 0;
    return LONG(value); // a pointer comes back cut to 32 bits, as on Win64
}

KVT_API LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    WindowPtr w = find_window(hWnd);
    if (!w) return 0;
    if (nIndex == GWL_WNDPROC || nIndex == GWL_HINSTANCE || nIndex == GWL_HWNDPARENT) {
        // 32 bits cannot carry a pointer: storing one would leave a wild address behind.
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    SetLastError(0);
    // Widening keeps the sign, so a user data value of -1 is stored as -1 at pointer width.
    LONG_PTR wide = dwNewLong;
    LONG_PTR value = 0;
    if (!window_long(w, nIndex, sizeof(LONG), &value, &wide)) return 0;
    return LONG(value);
}

KVT_API BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    if (!lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string key = property_key(lpString);
    std::lock_guard lock(window_lock());
    // An existing entry is overwritten in place, which keeps at most one entry per key and leaves
    // the enumeration order unchanged.
    for (auto& [name, data] : w->properties)
        if (same_key(name, key)) {
            data = hData;
            return TRUE;
        }
    w->properties.emplace_back(std::move(key), hData);
    return TRUE;
}

KVT_API HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString) {
    WindowPtr w = find_window(hWnd);
    if (!w || !lpString) return nullptr;
    std::string key = property_key(lpString);
    std::lock_guard lock(window_lock());
    for (auto& [name, data] : w->properties)
        if (same_key(name, key)) return data;
    return nullptr;
}

KVT_API HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString) {
    WindowPtr w = find_window(hWnd);
    if (!w || !lpString) return nullptr;
    std::string key = property_key(lpString);
    std::lock_guard lock(window_lock());
    auto it = std::find_if(w->properties.begin(), w->properties.end(),
                           [&](auto& p) { return same_key(p.first, key); });
    if (it == w->properties.end()) return nullptr;
    // The handle is taken out before the erase, which invalidates the iterator. It is handed back
    // to the caller and not closed or freed here.
    HANDLE data = it->second;
    w->properties.erase(it);
    return data;
}

KVT_API int WINAPI EnumPropsA(HWND hWnd, PROPENUMPROCA lpEnumFunc) {
    WindowPtr w = find_window(hWnd);
    if (!w || !lpEnumFunc) return -1;
    // The callback runs on a copy and without the lock, so it can add or remove properties without
    // disturbing this loop. Changes it makes don't show up in the current enumeration.
    std::vector<std::pair<std::string, HANDLE>> copy;
    {
        std::lock_guard lock(window_lock());
        copy = w->properties;
    }
    // Stays -1 when the window has no properties; otherwise the callback's last result replaces
    // it.
    int result = -1;
    for (auto& [name, data] : copy) {
        LPCSTR key = name.c_str();
        // Undoes property_key: "#42" reaches the callback as atom 42, while a lone "#" or "#4a"
        // stays a string. A string key points into the copy and dies with it, so the callback must
        // not keep the pointer.
        if (name.size() > 1 && name[0] == '#' &&
            std::all_of(name.begin() + 1, name.end(), ::isdigit))
            key = MAKEINTATOM(std::stoul(name.substr(1)));
        result = lpEnumFunc(hWnd, key, data);
        if (!result) break;
    }
    return result;
}

KVT_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!peek_window(hWnd)) return remote_set_window_text(hWnd, lpString);
    // A null text is sent as an empty string, so the procedure receives a valid pointer either
    // way.
    return send_message(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : ""))
               ? TRUE
               : FALSE;
}

KVT_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    WindowPtr w = peek_window(hWnd);
    if (!w) return remote_get_window_text(hWnd, lpString, nMaxCount);
    if (!lpString || nMaxCount <= 0) return 0;
    DWORD thread;
    {
        std::lock_guard lock(window_lock());
        thread = w->thread;
    }
    if (thread == current_thread_id()) {
        // Terminated beforehand, so the caller gets an empty string if the procedure leaves the
        // buffer untouched.
        lpString[0] = 0;
        return int(
            send_message(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
    }
    // Another thread's window: its stored text, without waiting on that thread.
    std::lock_guard lock(window_lock());
    // The count is at least 1 here, so the subtraction can't wrap. One byte is kept for the
    // terminator: "Notepad" with a count of 5 copies "Note" and returns 4.
    size_t n = std::min(w->text.size(), size_t(nMaxCount - 1));
    std::memcpy(lpString, w->text.data(), n);
    lpString[n] = 0;
    return int(n);
}

KVT_API int WINAPI GetWindowTextLengthA(HWND hWnd) {
    WindowPtr w = peek_window(hWnd);
    if (!w) return remote_get_window_text_length(hWnd);
    DWORD thread;
    {
        std::lock_guard lock(window_lock());
        thread = w->thread;
        // Follows GetWindowTextA: another thread's window answers from its stored text, and the
        // calling thread's own window is asked by message once the lock is released.
        if (thread != current_thread_id()) return int(w->text.size());
    }
    return int(send_message(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

} // extern "C"
