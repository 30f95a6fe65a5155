// The Fonts dialog.
#include "fonts_dialog.h"

#include "fonts_dialog_ids.h"
#include "help_contexts.h"

#include <cstdio>
#include <string>

namespace trmvue32 {

namespace {

// Runs a modal dialog that edits the working profile's face and cell size in place as the user
// picks them. RunFontsDialog keeps a FontsState on its stack and passes its address to the dialog
// procedure, which stores it in the window at WM_INITDIALOG and fetches it for later messages. A
// new face rebuilds the size list; a new size updates the profile and the size index. Since the
// profile has already changed by then, OK just updates the menu, while Cancel has to put the old
// values back.
struct FontsState {
    FontsDialogArgs args;
    // Taken by open() before a choice can change the working size.
    std::uint16_t opening_size = 0;
};

// Height comes first, and size_chosen() parses the text in the same order: height 16 and width 8
// give "16x8".
std::string size_text(std::uint16_t size) {
    char text[16];
    std::snprintf(text, sizeof text, "%dx%d", size_height(size), size_width(size));
    return text;
}

LRESULT send_item(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendDlgItemMessageA(dialog, id, message, wparam, lparam);
}

void show_choice(HWND dialog, const SessionProfile& working) {
    const std::string face(field_text(working.font_face));
    SetDlgItemTextA(dialog, IDC_FONTS_FACE, face.c_str());
    SetDlgItemTextA(dialog, IDC_FONTS_SIZE, size_text(working.font_cell_size).c_str());
}

// Fills the size list and selects the working size; its position becomes the size index.
void fill_sizes(HWND dialog, FontSetup& setup) {
    FontLists& lists = setup.lists();
    // The box is filled again after a face choice, so the rows of the former face must go first.
    send_item(dialog, IDC_FONTS_SIZES, LB_RESETCONTENT);
    int selected = -1;
    const std::uint16_t working = setup.working().font_cell_size;
    for (std::size_t i = 0; i < lists.sizes().size(); ++i) {
        const std::string text = size_text(lists.sizes()[i]);
        send_item(dialog, IDC_FONTS_SIZES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Row i of the box stands for sizes()[i], so the box must keep the order of insertion. If
        // a size occurs twice, the later row is selected.
        if (lists.sizes()[i] == working) selected = int(i);
    }
    if (selected >= 0) lists.set_size_index(selected);
    // Without a match selected is -1, which clears the selection; the size index then keeps its
    // former value.
    send_item(dialog, IDC_FONTS_SIZES, LB_SETCURSEL, WPARAM(selected));
    const int count = int(lists.sizes().size());
    SetScrollRange(GetDlgItem(dialog, IDC_FONTS_SIZES), SB_VERT, 0, count, FALSE);
    SetScrollPos(GetDlgItem(dialog, IDC_FONTS_SIZES), SB_VERT, lists.size_index(), TRUE);
}

void open(HWND dialog, FontsState& s) {
    FontSetup& setup = *s.args.setup;
    s.opening_size = setup.working().font_cell_size;
    const std::string face(field_text(setup.working().font_face));
    int selected = -1;
    const auto& faces = setup.lists().faces();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        send_item(dialog, IDC_FONTS_FACES, LB_ADDSTRING, 0,
                  reinterpret_cast<LPARAM>(faces[i].name.c_str()));
        if (selected < 0 && setup.lists().FindFace(face) == int(i)) selected = int(i);
    }
    send_item(dialog, IDC_FONTS_FACES, LB_SETCURSEL, WPARAM(selected));
    SetScrollRange(GetDlgItem(dialog, IDC_FONTS_FACES), SB_VERT, 0, int(faces.size()), FALSE);
    // No matching face leaves selected at -1, so the position falls back to 0.
    SetScrollPos(GetDlgItem(dialog, IDC_FONTS_FACES), SB_VERT, std::max(selected, 0), TRUE);
    fill_sizes(dialog, setup);
    show_choice(dialog, setup.working());
    EnableWindow(GetDlgItem(dialog, IDC_FONTS_SIZES), setup.adjust_to_fit() ? FALSE : TRUE);
    SetFocus(GetDlgItem(dialog, IDC_FONTS_FACES));
}

// The selected text of a list box; empty when nothing is selected.
std::string selected_text(HWND dialog, int id, int& index) {
    index = int(send_item(dialog, id, LB_GETCURSEL));
    if (index < 0) return {};
    const auto length = send_item(dialog, id, LB_GETTEXTLEN, WPARAM(index));
    if (length <= 0) return {};
    // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes: "16x8" has length 4
    // and needs 5 bytes. The resize below cuts the null off again.
    std::string text(std::size_t(length) + 1, '\0');
    send_item(dialog, id, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.find('\0'));
    return text;
}

void face_chosen(HWND dialog, FontSetup& setup) {
    int index = -1;
    const std::string face = selected_text(dialog, IDC_FONTS_FACES, index);
    if (face.empty()) return;
    SessionProfile& working = setup.working();
    setup.SelectFace(face, working.font_charset);
    setup.EnumSizes(face);
    // The size is matched before fill_sizes() because that selects the row equal to the working
    // size; a size carried over from the former face might have no row.
    working.font_cell_size = setup.MatchSize(working.font_cell_size);
    fill_sizes(dialog, setup);
    show_choice(dialog, working);
}

void size_chosen(HWND dialog, FontSetup& setup) {
    int index = -1;
    const std::string text = selected_text(dialog, IDC_FONTS_SIZES, index);
    int height = 0;
    int width = 0;
    // An empty text, as when no row is selected, stops here and leaves the profile and the size
    // index as they were.
    if (std::sscanf(text.c_str(), "%dx%d", &height, &width) != 2) return;
    setup.working().font_cell_size = cell_size(height, width);
    setup.lists().set_size_index(index);
    show_choice(dialog, setup.working());
}

void close_ok(HWND dialog, FontsState& s) {
    s.args.setup->CheckFaceItem(s.args.fonts_menu, s.args.setup->face_menu_id());
    s.args.setup->UpdateSizeItems(s.args.fonts_menu);
    EndDialog(dialog, 1);
}

} // namespace

INT_PTR RunFontsDialog(HINSTANCE instance, HWND owner, const FontsDialogArgs& args) {
    if (args.setup == nullptr) return 0;
    FontsState state{args};
    // The call returns after the dialog has ended, so the pointer to the local state stays valid
    // while the dialog uses it.
    return DialogBoxParamA(instance, "FONTS", owner, FontsDialog, reinterpret_cast<LPARAM>(&state));
}

extern "C" INT_PTR CALLBACK FontsDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* s = reinterpret_cast<FontsState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        s = reinterpret_cast<FontsState*>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        open(dialog, *s);
        return FALSE; // the focus is set
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while the stored pointer is still
    // null.
    if (s == nullptr || message != WM_COMMAND) return FALSE;
    FontSetup& setup = *s->args.setup;
    const int code = HIWORD(wparam);
    switch (LOWORD(wparam)) {
    case IDC_FONTS_FACES:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) face_chosen(dialog, setup);
        // The row is taken first, so a double click closes with the choice already in the profile.
        if (code == LBN_DBLCLK) close_ok(dialog, *s);
        return TRUE;
    case IDC_FONTS_SIZES:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) size_chosen(dialog, setup);
        if (code == LBN_DBLCLK) close_ok(dialog, *s);
        return TRUE;
    case IDC_FONTS_FACE_LABEL:
        SetFocus(GetDlgItem(dialog, IDC_FONTS_FACES));
        return TRUE;
    case IDC_FONTS_SIZE_LABEL:
        SetFocus(GetDlgItem(dialog, IDC_FONTS_SIZES));
        return TRUE;
    case IDOK:
        close_ok(dialog, *s);
        return TRUE;
    // The Esc key and the window's close command arrive here too.
    case IDCANCEL:
        // A size picked in the dialog goes with the dialog.
        setup.working().font_cell_size = s->opening_size;
        setup.RestoreFont(s->args.fonts_menu);
        EndDialog(dialog, 0);
        return TRUE;
    case IDC_FONTS_HELP:
        if (s->args.help_file != nullptr)
            WinHelpA(dialog, s->args.help_file, HELP_CONTEXT, kHelpFonts);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace trmvue32
