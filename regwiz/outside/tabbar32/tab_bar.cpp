// The tab row's window: tabs as raised boxes sized to their captions, the active one
// lighter and standing up to the page below.
#include "tabbar32.h"

#include "win/gdi.h"
#include "win/kernel.h"

#include <string>
#include <vector>

namespace {

constexpr const char* tab_class = "TabBar32";

struct Tab {
    int id;
    std::string caption;
    RECT place{};
};

struct Tabs {
    std::vector<Tab> tabs;
    int active = -1;
};

Tabs* tabs_of(HWND w) {
    return reinterpret_cast<Tabs*>(GetWindowLongPtrA(w, 0));
}

void lay_out(HWND w, HDC dc, Tabs& t) {
    int x = 2;
    for (auto& tab : t.tabs) {
        SIZE size{};
        GetTextExtentPoint32A(dc, tab.caption.c_str(), int(tab.caption.size()), &size);
        tab.place = {x, 3, x + size.cx + 16, tab_bar_height};
        x = tab.place.right + 1;
    }
}

void line(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paint(HWND w, HDC dc) {
    Tabs* t = tabs_of(w);
    RECT client{};
    GetClientRect(w, &client);
    HBRUSH face = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
    FillRect(dc, &client, face);
    DeleteObject(face);
    if (!t) return;
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    lay_out(w, dc, *t);
    line(dc, RGB(255, 255, 255), 0, tab_bar_height - 1, client.right, tab_bar_height - 1);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < t->tabs.size(); ++i) {
        RECT r = t->tabs[i].place;
        bool active = int(i) == t->active;
        if (active) {
            r.top -= 2;
            HBRUSH page = CreateSolidBrush(RGB(0xD4, 0xD4, 0xD4));
            FillRect(dc, &r, page);
            DeleteObject(page);
        }
        line(dc, RGB(255, 255, 255), r.left, r.bottom - 1, r.left, r.top);
        line(dc, RGB(255, 255, 255), r.left, r.top, r.right - 1, r.top);
        line(dc, RGB(0x80, 0x80, 0x80), r.right - 1, r.top, r.right - 1, r.bottom - 1);
        SetTextColor(dc, RGB(0, 0, 0));
        DrawTextA(dc, t->tabs[i].caption.c_str(), -1, &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old_font);
}

void choose(HWND w, int index) {
    Tabs* t = tabs_of(w);
    if (!t || index < 0 || index >= int(t->tabs.size())) return;
    t->active = index;
    InvalidateRect(w, nullptr, TRUE);
    SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(t->tabs[size_t(index)].id, tab_chosen),
                 reinterpret_cast<LPARAM>(w));
}

LRESULT CALLBACK tab_proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new Tabs));
        return 0;
    case WM_DESTROY:
        delete tabs_of(w);
        SetWindowLongPtrA(w, 0, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paint(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        Tabs* t = tabs_of(w);
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        SetFocus(w);
        if (t)
            for (size_t i = 0; i < t->tabs.size(); ++i)
                if (PtInRect(&t->tabs[i].place, p)) choose(w, int(i));
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (Tabs* t = tabs_of(w); t && (wParam == VK_LEFT || wParam == VK_RIGHT))
            choose(w, t->active + (wParam == VK_LEFT ? -1 : 1));
        return 0;
    default:
        return DefWindowProcA(w, msg, wParam, lParam);
    }
}

void register_class() {
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, tab_class, &wc)) return;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = tab_proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = tab_class;
    RegisterClassA(&wc);
}

} // namespace

extern "C" {

KVT_API HWND WINAPI CreateTabCtrl(HWND parent, int) {
    register_class();
    RECT r{};
    GetClientRect(parent, &r);
    return CreateWindowExA(0, tab_class, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, r.right,
                           tab_bar_height, parent, nullptr, nullptr, nullptr);
}

KVT_API void WINAPI DestroyTabCtrl(HWND tabs) {
    if (tabs) DestroyWindow(tabs);
}

KVT_API void WINAPI SizeTabCtrl(HWND tabs) {
    RECT r{};
    GetClientRect(GetParent(tabs), &r);
    MoveWindow(tabs, 0, 0, r.right, tab_bar_height, TRUE);
}

KVT_API void WINAPI AppendTab(HWND tabs, int id, LPCSTR caption) {
    if (Tabs* t = tabs_of(tabs)) {
        t->tabs.push_back({id, caption ? caption : "", {}});
        InvalidateRect(tabs, nullptr, TRUE);
    }
}

KVT_API void WINAPI ActivateTab(HWND tabs, int index) {
    if (Tabs* t = tabs_of(tabs); t && index >= 0 && index < int(t->tabs.size())) {
        t->active = index;
        InvalidateRect(tabs, nullptr, TRUE);
    }
}

} // extern "C"
