// The window tree: parents, owners, siblings in z-order, enumeration and window states.
#include "messages.h"
#include "remote_windows.h"
#include "window_internal.h"

#include <algorithm>
#include <optional>
#include <string>

using namespace kvt::user;

namespace {

// A window that FindWindow may return, with what it compares.
struct Candidate {
    HWND hwnd;
    // Both strings are copies, so the search can compare them after the lock is gone and even
    // after the window itself is destroyed.
    std::string class_name;
    std::string title;
};

std::optional<Candidate> local_candidate(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    std::lock_guard lock(window_lock());
    // A handle can still lead to a window that is already marked destroyed. Such a window gives no
    // candidate, so a search cannot return it. A window without a class stays in the search with
    // an empty class name.
    if (!w || w->destroyed) return std::nullopt;
    return Candidate{hwnd, w->window_class ? w->window_class->name : std::string(), w->text};
}

// The desktop's top-level windows: this process's in z-order, then the other processes'.
std::vector<Candidate> desktop_candidates() {
    std::vector<Candidate> all;
    for (HWND top : top_level_windows())
        if (auto c = local_candidate(top)) all.push_back(std::move(*c));
    // Remote windows come last, so when a local and a remote window both match, a search from the
    // start returns the local one.
    for (auto& remote : remote_top_levels())
        all.push_back({remote.hwnd, std::move(remote.class_name), std::move(remote.title)});
    return all;
}

// A class argument: null matches every class; an atom matches the class of that atom, which
// must be registered in this process to have a name.
class ClassMatcher {
  public:
    explicit ClassMatcher(LPCSTR name) {
        if (!name) return;
        // Cleared as soon as an argument is given, so an atom that cannot be resolved still
        // restricts the search instead of matching every class.
        any_ = false;
        // An atom travels as a small number in the pointer itself. It has to be told apart before
        // the else branch, which reads the pointer as a string.
        if (IS_INTRESOURCE(name)) {
            if (auto c = find_class(name, nullptr)) {
                std::lock_guard lock(window_lock());
                name_ = c->name;
            } else {
                // An unregistered atom becomes its decimal text: 0xC012 gives "#49170", which
                // matches only a class of that very name.
                name_ = "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
            }
        } else {
            name_ = name;
        }
    }
    bool matches(const std::string& class_name) const {
        return any_ || lstrcmpiA(class_name.c_str(), name_.c_str()) == 0;
    }

  private:
    bool any_ = true;
    std::string name_;
};

// Returns 0 when there is no such window, so a style test on a bad handle reads as "bit not set".
DWORD style_of(HWND hwnd) {
    WindowPtr w = find_window(hwnd);
    if (!w) return 0;
    std::lock_guard lock(window_lock());
    return w->style;
}

} // namespace

extern "C" {

KVT_API HWND WINAPI GetParent(HWND hWnd) {
    WindowPtr w = find_window(hWnd);
    if (!w) return nullptr;
    std::lock_guard lock(window_lock());
    // WS_CHILD is tested first, so a window with both bits reports its parent. A window with
    // neither bit gives null even if it has an owner.
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

KVT_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    WindowPtr w = find_window(hWnd);
    if (!w) return nullptr;
    std::lock_guard lock(window_lock());
    if (uCmd == GW_OWNER) return w->owner;
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    // The remaining commands work on the list that holds the window itself. With siblings A, B, C,
    // the next of B is C, while the next of C and the previous of A are null.
    std::vector<HWND> siblings = child_list(w->parent);
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        // The end test comes first because a window missing from the list leaves the iterator at
        // the end, where it must not be advanced.
        return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.begin() || it == siblings.end() ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

KVT_API HWND WINAPI GetTopWindow(HWND hWnd) {
    if (!hWnd || hWnd == desktop_handle()) {
        auto tops = top_level_windows();
        return tops.empty() ? nullptr : tops.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

KVT_API HWND WINAPI GetDesktopWindow(void) {
    return desktop_handle();
}

KVT_API int WINAPI GetDlgCtrlID(HWND hWnd) {
    WindowPtr w = find_window(hWnd);
    if (!w) return 0;
    std::lock_guard lock(window_lock());
    // 0 has three meanings here: no such window, not a child window, or a child whose id is 0.
    return (w->style & WS_CHILD) ? int(w->id) : 0;
}

KVT_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    WindowPtr w = find_window(hDlg);
    if (!w) return nullptr;
    std::lock_guard lock(window_lock());
    // Looks at direct children only, in list order. If two share an id, the first one is returned.
    for (HWND child : w->children)
        if (WindowPtr c = peek_window(child); c && int(c->id) == nIDDlgItem) return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

KVT_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
    std::lock_guard lock(window_lock());
    WindowPtr w = peek_window(hWnd);
    // Climbs one parent at a time and stops at the first window without WS_CHILD, so an owner
    // never counts as a parent. For a button in a panel in a dialog, the panel is compared first,
    // then the dialog. A window is not its own child.
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == hWndParent) return TRUE;
        w = peek_window(w->parent);
    }
    return FALSE;
}

KVT_API BOOL WINAPI IsWindow(HWND hWnd) {
    return peek_window(hWnd) != nullptr || is_remote_window(hWnd);
}
KVT_API BOOL WINAPI IsWindowVisible(HWND hWnd) {
    if (!peek_window(hWnd) && is_remote_window(hWnd)) return remote_is_window_visible(hWnd);
    return is_visible(hWnd);
}
KVT_API BOOL WINAPI IsIconic(HWND hWnd) {
    return (style_of(hWnd) & WS_MINIMIZE) != 0;
}
KVT_API BOOL WINAPI IsZoomed(HWND hWnd) {
    return (style_of(hWnd) & WS_MAXIMIZE) != 0;
}
KVT_API BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    // The lookup is needed because style_of gives 0 for a missing window, which would otherwise
    // read as enabled.
    return peek_window(hWnd) && !(style_of(hWnd) & WS_DISABLED);
}

KVT_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    bool was_disabled;
    {
        // The old state is read and the new one written under one lock, which is released before
        // the focus, capture and message calls below, since those can run window procedures.
        std::lock_guard lock(window_lock());
        was_disabled = w->style & WS_DISABLED;
        if (bEnable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (was_disabled == !bEnable) return was_disabled;
    if (!bEnable) {
        // A disabled window keeps neither the focus nor the capture.
        ThreadQueue& q = current_queue();
        // IsChild is false for the window itself, hence the separate comparison. Focus on a
        // descendant is dropped as well.
        if (q.focus && (q.focus == hWnd || IsChild(hWnd, q.focus))) set_focus(nullptr);
        if (q.capture == hWnd) ReleaseCapture();
    }
    // Sent after the style has changed, so a handler that asks IsWindowEnabled gets the new state.
    send_message(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return was_disabled;
}

KVT_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) return FALSE;
    // A callback may destroy windows that are still to come, so each local handle is looked up
    // again just before its turn. FALSE from the callback ends the whole enumeration, remote
    // windows included.
    for (HWND top : top_level_windows())
        if (peek_window(top) && !lpEnumFunc(top, lParam)) return FALSE;
    // Then those of the other processes of the desktop.
    for (const auto& remote : remote_top_levels())
        if (!lpEnumFunc(remote.hwnd, lParam)) return FALSE;
    return TRUE;
}

KVT_API HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass,
                                  LPCSTR lpszWindow) {
    if (hWndParent == HWND_MESSAGE) return nullptr; // message-only windows are not listed
    std::vector<Candidate> candidates;
    if (!hWndParent || hWndParent == desktop_handle()) {
        candidates = desktop_candidates();
    } else {
        if (!find_window(hWndParent)) return nullptr;
        // Only direct children are searched, not deeper descendants.
        for (HWND child : child_list(hWndParent))
            if (auto c = local_candidate(child)) candidates.push_back(std::move(*c));
    }
    auto it = candidates.begin();
    if (hWndChildAfter) {
        // The search resumes just behind the given window: with A, B, C and A given, it starts at
        // B. Passing each result back in thus walks through all matches. A window that is not
        // among the candidates ends the search with null.
        it = std::find_if(candidates.begin(), candidates.end(),
                          [&](const Candidate& c) { return c.hwnd == hWndChildAfter; });
        if (it == candidates.end()) return nullptr;
        ++it;
    }
    ClassMatcher by_class(lpszClass);
    for (; it != candidates.end(); ++it) {
        if (!by_class.matches(it->class_name)) continue;
        // A null title matches every window; otherwise the whole title must be equal, ignoring
        // case.
        if (lpszWindow && lstrcmpiA(it->title.c_str(), lpszWindow) != 0) continue;
        return it->hwnd;
    }
    return nullptr;
}

KVT_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

KVT_API BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
    if (!lpfn) return FALSE;
    for (HWND top : top_level_windows()) {
        WindowPtr w = peek_window(top);
        // Windows of other threads are passed over without calling back, so only a callback's
        // FALSE stops the loop early.
        if (w && w->thread == dwThreadId && !lpfn(top, lParam)) return FALSE;
    }
    return TRUE;
}

} // extern "C"
