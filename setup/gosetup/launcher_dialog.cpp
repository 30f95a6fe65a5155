// Laying the language buttons over the logo and painting the logo in its own colours.
#include "launcher_dialog.h"

#include "afx/window.h"
#include "languages.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

#include <vector>

namespace gosetup {
namespace {

constexpr const char* logo_name = "VAZUZEDORIR";

// Top-left corners (client coordinates) in the order of the language table, from the logo's
// gaps gx, gy and the buttons' size w, h.
POINT place_of(size_t index, int gx, int gy, int w, int h) {
    switch (index) {
    case 0:
        return {gx - 15, gy}; // English
    case 1:
        return {2 * gx + w - 15, gy}; // French
    case 2:
        return {3 * gx + 2 * w - 15, gy}; // Italian
    case 3:
        return {4 * gx + 3 * w - 15, gy}; // German
    case 4:
        return {gx, 2 * gy + h}; // Spanish
    case 5:
        return {2 * gx + w, 2 * gy + h}; // Dutch
    case 6:
        return {3 * gx + 2 * w, 2 * gy + h}; // Japanese
    case 7:
        return {4 * gx + 3 * w, 2 * gy + h}; // Korean
    case 8:
        return {3 * gx + 2 * w, 3 * gy + 2 * h}; // Chinese1
    case 9:
        return {4 * gx + 3 * w, 3 * gy + 2 * h}; // Chinese2
    default:
        // Cancel, in the free place of the last row: beside English (gx + w, gy) it would lie
        // over most of French, which could then hardly be clicked.
        return {2 * gx + w, 3 * gy + 2 * h};
    }
}

} // namespace

LauncherDialog::LauncherDialog(std::string directory)
    : afx::Dialog(150), directory_(std::move(directory)) {}

LauncherDialog::~LauncherDialog() {
    if (logo_) DeleteObject(logo_);
}

bool LauncherDialog::engine_exists(std::string_view folder) const {
    std::string path = directory_ + "\\install\\" + std::string(folder) + "\\_setup.exe";
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LauncherDialog::on_init_dialog() {
    afx::Dialog::on_init_dialog();
    lay_out();
    SetFocus(buttons_[0].hwnd() ? buttons_[0].hwnd() : item(languages[0].control));
    return false; // the focus is set
}

void LauncherDialog::lay_out() {
    // Centred on its owner or the screen.
    RECT r{};
    GetWindowRect(hwnd(), &r);
    HWND owner = GetWindow(hwnd(), GW_OWNER);
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    int x = area.left + ((area.right - area.left) - (r.right - r.left)) / 2;
    int y = area.top + ((area.bottom - area.top) - (r.bottom - r.top)) / 2;
    SetWindowPos(hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    logo_ = LoadBitmapA(afx::resource_handle(), logo_name);
    if (logo_) {
        BITMAP info{};
        GetObjectA(logo_, sizeof info, &info);
        logo_width_ = info.bmWidth;
        logo_height_ = info.bmHeight;
        // Two steps: the frame's thickness is known only once the window has a size.
        SetWindowPos(hwnd(), nullptr, 0, 0, logo_width_, logo_height_, SWP_NOMOVE | SWP_NOZORDER);
        RECT client{};
        GetClientRect(hwnd(), &client);
        SetWindowPos(hwnd(), nullptr, 0, 0, 2 * logo_width_ - client.right,
                     2 * logo_height_ - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    }

    for (size_t i = 0; i < languages.size(); ++i)
        buttons_[i].autoload(hwnd(), languages[i].control);
    RECT english{};
    GetClientRect(buttons_[0].hwnd() ? buttons_[0].hwnd() : item(languages[0].control), &english);
    int w = english.right, h = english.bottom;
    int gx = (logo_width_ - 4 * w) / 5, gy = (logo_height_ - 4 * h) / 5;
    for (size_t i = 0; i < languages.size(); ++i) {
        HWND button = item(languages[i].control);
        if (!button) continue;
        POINT at = place_of(i, gx, gy, w, h);
        SetWindowPos(button, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (!languages[i].folder.empty()) EnableWindow(button, engine_exists(languages[i].folder));
    }
}

HPALETTE LauncherDialog::logo_palette() const {
    // The resource's own header and colour table: the loaded bitmap is already the screen's.
    HMODULE module = afx::resource_handle();
    HRSRC found = FindResourceA(module, logo_name, RT_BITMAP);
    if (!found) return nullptr;
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
    DWORD size = SizeofResource(module, found);
    if (!header || size < sizeof(BITMAPINFOHEADER) || header->biBitCount > 8) return nullptr;
    int count = 1 << header->biBitCount;
    if (size < header->biSize + sizeof(RGBQUAD) * size_t(count)) return nullptr;
    const auto* table = reinterpret_cast<const RGBQUAD*>(
        reinterpret_cast<const unsigned char*>(header) + header->biSize);
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(count);
    for (int i = 0; i < count; ++i)
        logical->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return CreatePalette(logical);
}

void LauncherDialog::paint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd(), &ps);
    if (logo_) {
        HPALETTE palette = logo_palette();
        HPALETTE previous = nullptr;
        if (palette) {
            previous = SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
        }
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, logo_);
        BitBlt(dc, 0, 0, logo_width_, logo_height_, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        if (palette) {
            SelectPalette(dc, previous, FALSE);
            DeleteObject(palette);
        }
    }
    EndPaint(hwnd(), &ps);
}

void LauncherDialog::on_ok() {
    // The default push: the language whose button has the focus, else Cancel.
    HWND focus = GetFocus();
    for (const Language& l : languages)
        if (!l.folder.empty() && focus && focus == item(l.control)) {
            end_dialog(l.code);
            return;
        }
    end_dialog(cancel_code);
}

LRESULT LauncherDialog::window_proc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return TRUE;
    case WM_ERASEBKGND:
        return logo_ ? TRUE : FALSE;
    case WM_COMMAND:
        if (HIWORD(wparam) == BN_CLICKED) {
            for (const Language& l : languages)
                if (!l.folder.empty() && LOWORD(wparam) == l.control) {
                    end_dialog(l.code);
                    return TRUE;
                }
        }
        break;
    }
    return afx::Dialog::window_proc(message, wparam, lparam);
}

} // namespace gosetup
