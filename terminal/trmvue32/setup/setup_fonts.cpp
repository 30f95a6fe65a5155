// The Setup window's Fonts popup over the view's font setup and Fonts dialog.
#include "setup_fonts.h"

#include "app_state.h"
#include "fonts_dialog.h"
#include "resource_ids.h"

#include "win/gdi.h"

#include <array>

namespace trmvue32 {
namespace {

// The popup's position on the Setup window's menu bar.
constexpr int kFontsPopup = 4;
// The string shown in front of the face name in the help line when SetupFontsStatus answers for a
// face item.
constexpr UINT kFaceItemStatus = 147;

// Both ends belong to the range. Menu ids reach this as int, so the unsigned limits are cast
// before the comparison.
bool is_face_item(int id) {
    return id >= int(kMenuFirstFace) && id <= int(kMenuLastFace);
}

// The face name is read back from the menu item itself. The buffer takes 31 characters and a
// terminator, the longest face name GDI allows; a missing menu, an unknown item or an item without
// text gives an empty string.
std::string face_item_text(HMENU menu, int id) {
    std::array<char, 32> text{};
    if (menu == nullptr ||
        GetMenuStringA(menu, UINT(id), text.data(), int(text.size()), MF_BYCOMMAND) <= 0)
        return {};
    return text.data();
}

// The size list has to be that of the working face before MatchSize is asked, so this follows
// every change of face in this file that needs a size to go with it.
void match_working_size() {
    FontSetup& fonts = SetupFonts();
    SessionProfile& working = app().working;
    fonts.EnumSizes(field_text(working.font_face));
    working.font_cell_size = fonts.MatchSize(working.font_cell_size);
}

// An item whose text cannot be read changes nothing. The size items are updated last because they
// depend on the size matched for the new face.
void choose_face(HWND window, int id) {
    FontSetup& fonts = SetupFonts();
    HMENU menu = SetupFontsMenu(window);
    const std::string face = face_item_text(menu, id);
    if (face.empty()) return;
    fonts.SelectFace(face, app().working.font_charset);
    fonts.CheckFaceItem(menu, id);
    match_working_size();
    fonts.UpdateSizeItems(menu);
}

} // namespace

// Built on the first call and bound to the two profile objects in the application state. Setup, OK
// and Cancel assign into those objects and never replace them, so the binding stays good.
FontSetup& SetupFonts() {
    static FontSetup fonts(app().working, app().current);
    return fonts;
}

HMENU SetupFontsMenu(HWND window) {
    HMENU bar = GetMenu(window);
    return bar != nullptr ? GetSubMenu(bar, kFontsPopup) : nullptr;
}

void SetupFontsInitialise(HWND window) {
    AppState& a = app();
    FontSetup& fonts = SetupFonts();
    fonts.set_windows(window, a.main_window);
    fonts.set_code_set_library(a.code_sets_loaded);
    HMENU menu = SetupFontsMenu(window);
    HDC dc = GetDC(window);
    // A cell size of 0 means none has been set; the height of the font selected in the window's DC
    // then stands in for it.
    if (a.working.font_cell_size == 0) {
        TEXTMETRICA metrics{};
        if (dc != nullptr && GetTextMetricsA(dc, &metrics))
            a.working.font_cell_size = std::uint16_t(metrics.tmHeight);
    }
    // Faces are listed while the DC is still held, and before BuildFaceMenu, which makes its items
    // from that list.
    fonts.EnumFaces(dc);
    if (dc != nullptr) ReleaseDC(window, dc);
    fonts.BuildFaceMenu(menu, field_text(a.working.font_face));
    fonts.UpdateSizeItems(menu);
    fonts.SelectFace(field_text(a.working.font_face), a.working.font_charset);
    fonts.EnumSizes(field_text(a.working.font_face));
    fonts.RestoreFont(menu);
}

void SetupFontsPopupOpening(HWND window) {
    FontSetup& fonts = SetupFonts();
    if (!fonts.faces_enumerated()) return;
    HMENU menu = SetupFontsMenu(window);
    // The old items go first, or each opening of the popup would add the faces again.
    fonts.RemoveFaceItems(menu);
    fonts.BuildFaceMenu(menu, field_text(app().working.font_face));
}

bool SetupFontsCommand(HWND window, int id) {
    FontSetup& fonts = SetupFonts();
    HMENU menu = SetupFontsMenu(window);
    if (is_face_item(id)) {
        choose_face(window, id);
        return true;
    }
    switch (id) {
    case IDM_SETUP_ADJUST_TO_FIT:
        fonts.ToggleAdjustToFit();
        break;
    case IDM_SETUP_REDUCE_FONT:
        fonts.PrevSize();
        break;
    case IDM_SETUP_ENLARGE_FONT:
        fonts.NextSize();
        break;
    case IDM_SETUP_FONTS: {
        const FontsDialogArgs args{&fonts, menu, app().help_path.c_str()};
        // The dialog gets the menu itself, and this case returns without the size update that the
        // three commands above share.
        RunFontsDialog(app().resources, window, args);
        return true;
    }
    default:
        return false;
    }
    fonts.UpdateSizeItems(menu);
    return true;
}

std::string SetupFontsStatus(HWND window, UINT id) {
    if (!is_face_item(int(id))) return {};
    return ResString(kFaceItemStatus) + face_item_text(SetupFontsMenu(window), int(id));
}

void SetupFontsProfileOpened(HWND) {
    SetupFonts().SelectProfileFace();
}

void SetupFontsProfileReset(HWND window, std::uint8_t charset_before) {
    SetupFontsCharsetChanged(window, charset_before);
}

// The working profile must already hold the new character set. With an unchanged set the face is
// kept and only selected again.
void SetupFontsCharsetChanged(HWND window, std::uint8_t charset_before) {
    FontSetup& fonts = SetupFonts();
    SessionProfile& working = app().working;
    if (working.font_charset != charset_before) fonts.SelectProfileFace();
    fonts.SelectFace(field_text(working.font_face), working.font_charset);
    match_working_size();
    HMENU menu = SetupFontsMenu(window);
    fonts.CheckFaceItem(menu, fonts.face_menu_id());
    fonts.UpdateSizeItems(menu);
}

void SetupFontsApply(HWND window, bool geometry_changed) {
    AppState& a = app();
    FontSetup& fonts = SetupFonts();
    SessionProfile& working = a.working;
    match_working_size();
    if (geometry_changed && working.fit_font_to_window != 0 && a.main_window != nullptr) {
        RECT client{};
        GetClientRect(a.main_window, &client);
        working.font_cell_size =
            fonts.FitSize(int(client.right - client.left), int(client.bottom - client.top),
                          working.columns, working.lines);
    }
    // This compares with the profile still in force, so it must run before setup_apply copies
    // working into current.
    if (working.font_cell_size != a.current.font_cell_size && a.main_window != nullptr) {
        RECT client{};
        GetClientRect(a.main_window, &client);
        const WPARAM type = IsIconic(a.main_window)   ? SIZE_MINIMIZED
                            : IsZoomed(a.main_window) ? SIZE_MAXIMIZED
                                                      : SIZE_RESTORED;
        // Posted rather than sent, so the main window handles it after setup_apply has made the
        // new size current. The message carries the present client size: the window stays as large
        // as it was and only lays itself out again.
        PostMessageA(a.main_window, WM_SIZE, type,
                     MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
    HMENU menu = SetupFontsMenu(window);
    fonts.CheckFaceItem(menu, fonts.face_menu_id());
    fonts.UpdateSizeItems(menu);
}

} // namespace trmvue32
