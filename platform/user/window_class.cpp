// The class table: RegisterClass(Ex), UnregisterClass, GetClassInfo(Ex), GetClassName and the
// class longs.
#include "window_class.h"

#include "remote_windows.h"
#include "window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace kvt::user {
namespace {

// Keeps the process's registered window classes and serves the calls that register, find, query,
// change and remove them. Both registration calls end in register_class, which checks for
// duplicates and copies the caller's structure into a shared WindowClass. Searches by name go
// through lookup, while calls that start from a window handle take the class from the window
// itself. The four class-long calls share class_long for reading and writing. The table and the
// class fields are guarded by window_lock(), the same recursive lock that guards the windows.
struct ClassTable {
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM next_atom = 0xC000;
};

ClassTable& classes() {
    static auto* t = new ClassTable;
    return *t;
}

// An integer atom travels in the pointer itself, so it has to be recognised before the name is
// read as a string. String names compare without regard to case.
bool names_match(const WindowClass& c, LPCSTR name) {
    if (IS_INTRESOURCE(name)) return c.atom == ATOM(reinterpret_cast<uintptr_t>(name));
    return strcasecmp(c.name.c_str(), name) == 0;
}

// A class of the same instance wins at once, wherever it stands in the table. Other matches are
// only remembered while the search goes on, so the last acceptable one is returned if no exact
// instance turns up. With local_only set there is no such fallback. Callers hold window_lock().
std::shared_ptr<WindowClass> lookup(LPCSTR name, HINSTANCE instance, bool local_only) {
    std::shared_ptr<WindowClass> global;
    for (auto& c : classes().classes) {
        if (!names_match(*c, name)) continue;
        if (c->instance == instance) return c;
        // A null instance on either side counts as a match for the fallback, even without
        // CS_GLOBALCLASS.
        if (!local_only && ((c->style & CS_GLOBALCLASS) || !instance || !c->instance)) global = c;
    }
    return global;
}

ATOM register_class(const WNDCLASSEXA& wc) {
    // The order of the tests matters: a null name is caught first, and the first character is read
    // only once the name is known not to be an atom.
    if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !*wc.lpszClassName) ||
        wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held until the class is in the table, so two threads cannot both pass the duplicate checks
    // with the same name.
    std::lock_guard lock(window_lock());
    if (auto existing = lookup(wc.lpszClassName, wc.hInstance, true)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // A global class of the same name from another instance also blocks a new one.
    for (auto& c : classes().classes)
        if (names_match(*c, wc.lpszClassName) && (c->style & CS_GLOBALCLASS) &&
            (wc.style & CS_GLOBALCLASS)) {
            // Reached only when both classes are global. A local class may share its name with
            // another instance's global one, since lookup prefers the instance's own.
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WindowClass>();
    // A class registered by integer keeps that number as its atom and gets a printable name: 5
    // becomes "#5". No value is drawn from next_atom.
    if (IS_INTRESOURCE(wc.lpszClassName)) {
        c->atom = ATOM(reinterpret_cast<uintptr_t>(wc.lpszClassName));
        c->name = "#" + std::to_string(c->atom);
    } else {
        c->name = wc.lpszClassName;
        // Atoms for string names count up from 0xC000 and are not handed back when a class is
        // unregistered.
        c->atom = classes().next_atom++;
    }
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->class_extra_bytes = wc.cbClsExtra;
    c->window_extra_bytes = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->small_icon = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // The menu is kept either as an integer id or as a copied string, so the caller's string need
    // not outlive the call.
    if (wc.lpszMenuName && IS_INTRESOURCE(wc.lpszMenuName))
        c->menu_resource_id = reinterpret_cast<ULONG_PTR>(wc.lpszMenuName);
    else if (wc.lpszMenuName)
        c->menu_name = wc.lpszMenuName;
    // Class extra bytes start at zero, and the vector's size is the bound that class_long checks
    // against.
    c->extra.assign(size_t(wc.cbClsExtra), 0);
    classes().classes.push_back(c);
    return c->atom;
}

// Returns an integer id in pointer form, a pointer into the class's own string, or null when there
// is no menu. The string pointer holds only while the class lives and its menu name is unchanged.
LPCSTR menu_name_of(const WindowClass& c) {
    if (c.menu_resource_id) return MAKEINTRESOURCEA(c.menu_resource_id);
    return c.menu_name.empty() ? nullptr : c.menu_name.c_str();
}

// Leaves cbSize as the caller set it. The name pointers written here are borrowed from the class,
// not copied.
void fill_info(const WindowClass& c, WNDCLASSEXA& wc) {
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.cbClsExtra = c.class_extra_bytes;
    wc.cbWndExtra = c.window_extra_bytes;
    wc.hInstance = c.instance;
    wc.hIcon = c.icon;
    wc.hIconSm = c.small_icon;
    wc.hCursor = c.cursor;
    wc.hbrBackground = c.background;
    wc.lpszMenuName = menu_name_of(c);
    wc.lpszClassName = c.name.c_str();
}

// A failed search leaves the error that find_window set. The shared pointer keeps the class alive
// for the caller even if it leaves the table.
std::shared_ptr<WindowClass> class_of(HWND hwnd) {
    WindowPtr w = find_window(hwnd);
    return w ? w->window_class : nullptr;
}

// The class longs; index >= 0 reads the class extra bytes.
bool class_long(WindowClass& c, int index, size_t width, LONG_PTR* value, const LONG_PTR* set) {
    if (index >= 0) {
        // The whole value must fit: with 8 extra bytes, index 4 works for a width of 4 (4 + 4 = 8)
        // but fails for a width of 8 (12 > 8).
        if (size_t(index) + width > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        LONG_PTR old = 0;
        std::memcpy(&old, c.extra.data() + index, width);
        // Sign-extends a 32-bit value, so four bytes of 0xFF read back as -1 and not as
        // 4294967295.
        if (width == 4) old = LONG(old);
        if (set) std::memcpy(c.extra.data() + index, set, width);
        *value = old;
        return true;
    }
    LONG_PTR old;
    // The named fields ignore width; it matters only for the extra bytes above.
    switch (index) {
    case GCL_MENUNAME:
        old = reinterpret_cast<LONG_PTR>(menu_name_of(c));
        break;
    case GCL_HBRBACKGROUND:
        old = reinterpret_cast<LONG_PTR>(c.background);
        break;
    case GCL_HCURSOR:
        old = reinterpret_cast<LONG_PTR>(c.cursor);
        break;
    case GCL_HICON:
        old = reinterpret_cast<LONG_PTR>(c.icon);
        break;
    case GCL_HICONSM:
        old = reinterpret_cast<LONG_PTR>(c.small_icon);
        break;
    case GCL_HMODULE:
        old = reinterpret_cast<LONG_PTR>(c.instance);
        break;
    case GCL_CBWNDEXTRA:
        old = c.window_extra_bytes;
        break;
    case GCL_CBCLSEXTRA:
        old = c.class_extra_bytes;
        break;
    case GCL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(c.proc);
        break;
    case GCL_STYLE:
        old = LONG_PTR(c.style);
        break;
    case GCW_ATOM:
        old = c.atom;
        break;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    *value = old;
    // The old value is already stored for the caller, so a successful write returns what was there
    // before.
    if (!set) return true;
    LONG_PTR v = *set;
    switch (index) {
    case GCL_MENUNAME: // only an integer id can be kept; a string pointer would dangle
        c.menu_name.clear();
        c.menu_resource_id = IS_INTRESOURCE(v) ? ULONG_PTR(v) : 0;
        if (!IS_INTRESOURCE(v) && v) c.menu_name = reinterpret_cast<LPCSTR>(v);
        break;
    case GCL_HBRBACKGROUND:
        c.background = reinterpret_cast<HBRUSH>(v);
        break;
    case GCL_HCURSOR:
        c.cursor = reinterpret_cast<HCURSOR>(v);
        break;
    case GCL_HICON:
        c.icon = reinterpret_cast<HICON>(v);
        break;
    case GCL_HICONSM:
        c.small_icon = reinterpret_cast<HICON>(v);
        break;
    case GCL_HMODULE:
        c.instance = reinterpret_cast<HINSTANCE>(v);
        break;
    case GCL_CBWNDEXTRA:
        // Only windows created later are affected, because create_window sizes each window's extra
        // bytes once.
        c.window_extra_bytes = int(v);
        break;
    case GCL_WNDPROC:
        // Existing windows keep the procedure that create_window copied into them; only later ones
        // start with this one.
        c.proc = reinterpret_cast<WNDPROC>(v);
        break;
    case GCL_STYLE:
        c.style = UINT(v);
        break;
    default:
        // The atom and the class extra size end up here: they can be read above but not replaced.
        SetLastError(ERROR_INVALID_INDEX);
        return false; // the rest is read-only
    }
    return true;
}

} // namespace

std::shared_ptr<WindowClass> find_class(LPCSTR name, HINSTANCE instance) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(window_lock());
    auto c = lookup(name, instance, false);
    if (!c) SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return c;
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zeroed first, so the small icon, which WNDCLASSA lacks, stays null.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = lpWndClass->style;
    wc.lpfnWndProc = lpWndClass->lpfnWndProc;
    wc.cbClsExtra = lpWndClass->cbClsExtra;
    wc.cbWndExtra = lpWndClass->cbWndExtra;
    wc.hInstance = lpWndClass->hInstance;
    wc.hIcon = lpWndClass->hIcon;
    wc.hCursor = lpWndClass->hCursor;
    wc.hbrBackground = lpWndClass->hbrBackground;
    wc.lpszMenuName = lpWndClass->lpszMenuName;
    wc.lpszClassName = lpWndClass->lpszClassName;
    return register_class(wc);
}

KVT_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpWndClass) {
    if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return register_class(*lpWndClass);
}

KVT_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
    if (!lpClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(window_lock());
    // Searches this instance only, so a caller cannot remove a global class through the fallback
    // that find_class uses.
    auto c = lookup(lpClassName, hInstance, true);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // create_window raises this count and free_window lowers it, so a class stays registered until
    // its last window is freed.
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Removes the table's reference only; the object lives on while someone else still holds a
    // pointer to it.
    std::erase(classes().classes, c);
    return TRUE;
}

KVT_API BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx) {
    if (!lpwcx) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Spans the search and the copying, so the fields come from one consistent state. find_class
    // takes the lock again, which a recursive mutex allows.
    std::lock_guard lock(window_lock());
    auto c = find_class(lpszClass, hInstance);
    if (!c) return FALSE;
    fill_info(*c, *lpwcx);
    // The caller may register a superclass under another instance: name its own one.
    if (c->instance == nullptr || (c->style & CS_GLOBALCLASS)) lpwcx->hInstance = hInstance;
    return TRUE;
}

KVT_API BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Reuses the extended query, including its choice of instance, and then drops the small icon.
    if (!GetClassInfoExA(hInstance, lpClassName, &wc)) return FALSE;
    lpWndClass->style = wc.style;
    lpWndClass->lpfnWndProc = wc.lpfnWndProc;
    lpWndClass->cbClsExtra = wc.cbClsExtra;
    lpWndClass->cbWndExtra = wc.cbWndExtra;
    lpWndClass->hInstance = wc.hInstance;
    lpWndClass->hIcon = wc.hIcon;
    lpWndClass->hCursor = wc.hCursor;
    lpWndClass->hbrBackground = wc.hbrBackground;
    lpWndClass->lpszMenuName = wc.lpszMenuName;
    lpWndClass->lpszClassName = wc.lpszClassName;
    return TRUE;
}

KVT_API int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    std::string name;
    if (auto c = class_of(hWnd)) {
        std::lock_guard lock(window_lock());
        // The name is copied under the lock, so the rest of the call works without it.
        name = c->name;
    } else if (auto remote = find_remote_window(hWnd)) {
        // Another process's window: its class is named in the desktop's registry.
        SetLastError(ERROR_SUCCESS);
        name = remote->class_name;
    } else {
        return 0;
    }
    if (!lpClassName || nMaxCount <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One place is kept for the terminator: "Button" with nMaxCount 4 gives "But" and returns 3. A
    // longer name is cut without an error.
    size_t n = std::min(name.size(), size_t(nMaxCount - 1));
    std::memcpy(lpClassName, name.data(), n);
    lpClassName[n] = 0;
    return int(n);
}

// Returns 0 on failure, but 0 can also be the stored value.
KVT_API ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex) {
    auto c = class_of(hWnd);
    if (!c) return 0;
    std::lock_guard lock(window_lock());
    LONG_PTR value = 0;
    return class_long(*c, nIndex, sizeof(LONG_PTR), &value, nullptr) ? ULONG_PTR(value) : 0;
}

KVT_API ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    auto c = class_of(hWnd);
    if (!c) return 0;
    std::lock_guard lock(window_lock());
    LONG_PTR value = 0;
    return class_long(*c, nIndex, sizeof(LONG_PTR), &value, &dwNewLong) ? ULONG_PTR(value) : 0;
}

KVT_API DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex) {
    auto c = class_of(hWnd);
    if (!c) return 0;
    std::lock_guard lock(window_lock());
    LONG_PTR value = 0;
    return class_long(*c, nIndex, sizeof(LONG), &value, nullptr) ? DWORD(value) : 0;
}

KVT_API DWORD WINAPI SetClassLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    auto c = class_of(hWnd);
    if (!c) return 0;
    std::lock_guard lock(window_lock());
    LONG_PTR value = 0;
    LONG_PTR wide = dwNewLong;
    if (nIndex >= 0) {
        LONG narrow = dwNewLong;
        // For the extra bytes class_long copies the first four bytes of this variable, so the
        // 32-bit value is placed exactly there. Named fields take the sign-extended value instead.
        std::memcpy(&wide, &narrow, sizeof narrow);
    }
    return class_long(*c, nIndex, sizeof(LONG), &value, &wide) ? DWORD(value) : 0;
}

} // extern "C"
