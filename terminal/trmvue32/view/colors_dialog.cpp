// The Terminal Color Selection dialog.
#include "colors_dialog.h"

#include "colors_dialog_ids.h"
#include "help_contexts.h"

#include "win/gdi.h"
#include "win/resource.h"

#include <array>
#include <string>

namespace trmvue32 {

namespace {

// Lets the user edit a profile's colour settings in a modal dialog that works on a scratch copy.
// RunColorsDialog keeps a ColorsState on its stack and passes its address to the dialog procedure,
// which stores it with the window at WM_INITDIALOG and has open load the profile into state and
// controls. Later commands change the state, and apply_enabling then greys the controls that no
// longer matter. The profile itself is written by commit, on OK. One table of names and RGB values
// both fills the combos and turns a chosen name back into a colour.
struct NamedColour {
    int string_id;
    const char* name;
    COLORREF colour;
};

// fill_combo selects by table index, so the order here must also be the order in the combos. The
// sixteen colours are distinct, so a profile colour matches at most one entry.
constexpr std::array<NamedColour, 16> kColourNames = {{
    {IDS_COLOR_BLACK, "Black", RGB(0, 0, 0)},
    {IDS_COLOR_DARK_GREY, "Dark Grey", RGB(128, 128, 128)},
    {IDS_COLOR_GREY, "Grey", RGB(192, 192, 192)},
    {IDS_COLOR_WHITE, "White", RGB(255, 255, 255)},
    {IDS_COLOR_RED, "Red", RGB(255, 0, 0)},
    {IDS_COLOR_GREEN, "Green", RGB(0, 255, 0)},
    {IDS_COLOR_BLUE, "Blue", RGB(0, 0, 255)},
    {IDS_COLOR_CYAN, "Cyan", RGB(0, 255, 255)},
    {IDS_COLOR_MAGENTA, "Magenta", RGB(255, 0, 255)},
    {IDS_COLOR_YELLOW, "Yellow", RGB(255, 255, 0)},
    {IDS_COLOR_LIGHT_BLUE, "Light Blue", RGB(0, 0, 128)},
    {IDS_COLOR_LIGHT_GREEN, "Light Green", RGB(0, 128, 0)},
    {IDS_COLOR_LIGHT_CYAN, "Light Cyan", RGB(0, 128, 128)},
    {IDS_COLOR_LIGHT_RED, "Light Red", RGB(128, 0, 0)},
    {IDS_COLOR_LIGHT_MAGENTA, "Light Magenta", RGB(128, 0, 128)},
    {IDS_COLOR_BROWN, "Brown", RGB(128, 128, 0)},
}};

// What the dialog edits until OK.
struct ColorsState {
    // A copy of the arguments, but its profile pointer still leads to the caller's profile, which
    // commit writes.
    ColorsDialogArgs args;
    HINSTANCE instance;
    COLORREF text, background, bold, blink;
    // The two by_colour flags are the inverse of the font check boxes: a checked font box means
    // false here.
    bool windows_colours, bold_by_colour, blink_by_colour;
    // 0 monochrome, 1 ISO 8 colours, 2 extended 16 colours; the same number is the radio button's
    // offset from IDC_COLORS_MONOCHROME.
    int palette;
};

// Prefers the string resource and falls back to the built-in name when there is no instance or
// LoadStringA finds nothing and returns 0.
std::string colour_name(HINSTANCE instance, const NamedColour& c) {
    char text[64] = {};
    if (instance != nullptr && LoadStringA(instance, UINT(c.string_id), text, sizeof text) > 0)
        return text;
    return c.name;
}

void fill_combo(HWND dialog, int id, HINSTANCE instance, COLORREF value) {
    HWND combo = GetDlgItem(dialog, id);
    // Emptying the combo first keeps list positions equal to table indices, whatever it held
    // before.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Stays -1 for a colour outside the table, such as RGB(1, 2, 3). CB_SETCURSEL then shows no
    // selection, while the state keeps the colour, so OK writes it back unchanged.
    int selected = -1;
    for (std::size_t i = 0; i < kColourNames.size(); ++i) {
        const std::string name = colour_name(instance, kColourNames[i]);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (kColourNames[i].colour == value) selected = static_cast<int>(i);
    }
    SendMessageA(combo, CB_SETCURSEL, WPARAM(selected), 0);
}

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// Must run after each change to windows_colours, palette or a by_colour flag, since the enabled
// controls are derived from those alone.
void apply_enabling(HWND dialog, const ColorsState& s) {
    const bool custom = !s.windows_colours;
    enable(dialog, IDC_COLORS_BACKGROUND, custom);
    enable(dialog, IDC_COLORS_BACKGROUND_LABEL, custom);
    // An offered palette other than monochrome takes over the text colour: with palette 1 the Text
    // combo is grey while Background stays usable. Where no palette is offered, the stored palette
    // value is ignored here.
    const bool text = custom && (!s.args.palette_offered || s.palette == 0);
    enable(dialog, IDC_COLORS_TEXT, text);
    enable(dialog, IDC_COLORS_TEXT_LABEL, text);
    enable(dialog, IDC_COLORS_BOLD, s.bold_by_colour);
    enable(dialog, IDC_COLORS_BOLD_LABEL, s.bold_by_colour);
    enable(dialog, IDC_COLORS_BLINK, s.blink_by_colour);
    enable(dialog, IDC_COLORS_BLINK_LABEL, s.blink_by_colour);
}

// Relies on a non-null profile, which RunColorsDialog checks before the dialog is created.
void open(HWND dialog, ColorsState& s) {
    const SessionProfile& p = *s.args.profile;
    s.text = p.text_colour;
    s.background = p.background_colour;
    s.bold = p.bold_colour;
    s.blink = p.blink_colour;
    s.windows_colours = p.system_colours != 0;
    s.bold_by_colour = p.bold_in_colour != 0;
    s.blink_by_colour = p.blink_in_colour != 0;
    s.palette = p.colour_palette;
    fill_combo(dialog, IDC_COLORS_TEXT, s.instance, s.text);
    fill_combo(dialog, IDC_COLORS_BACKGROUND, s.instance, s.background);
    fill_combo(dialog, IDC_COLORS_BOLD, s.instance, s.bold);
    fill_combo(dialog, IDC_COLORS_BLINK, s.instance, s.blink);
    CheckDlgButton(dialog, IDC_COLORS_WINDOWS, s.windows_colours ? BST_CHECKED : BST_UNCHECKED);
    // The box stands for showing bold by font, so it is checked when bold is not shown by colour;
    // the blink and italic pair below works the same way.
    CheckDlgButton(dialog, IDC_COLORS_BOLD_FONT, s.bold_by_colour ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, IDC_COLORS_ITALIC_FONT, s.blink_by_colour ? BST_UNCHECKED : BST_CHECKED);
    // Values other than 1 and 2 are shown as monochrome.
    const int radio = s.palette == 2   ? IDC_COLORS_EXTENDED16
                      : s.palette == 1 ? IDC_COLORS_ISO8
                                       : IDC_COLORS_MONOCHROME;
    CheckRadioButton(dialog, IDC_COLORS_MONOCHROME, IDC_COLORS_EXTENDED16, radio);
    for (int id :
         {IDC_COLORS_PALETTE_GROUP, IDC_COLORS_MONOCHROME, IDC_COLORS_ISO8, IDC_COLORS_EXTENDED16})
        enable(dialog, id, s.args.palette_offered);
    apply_enabling(dialog, s);
}

// The selected name of a combo looked up in the list; false when nothing known is selected.
bool selected_colour(HWND dialog, int id, COLORREF& out) {
    HWND combo = GetDlgItem(dialog, id);
    const auto index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (index < 0) return false;
    char text[64] = {};
    // CB_GETLBTEXT takes no buffer size, so the length is tested first. It excludes the
    // terminator, so 63 characters are the most that fit in the 64 bytes.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(index), 0) >= LRESULT(sizeof text))
        return false;
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    const long colour = ColourOfName(text);
    // Tests for a negative value rather than zero because Black is 0. On failure out keeps its old
    // value, which matters because the caller passes a field of the state directly.
    if (colour < 0) return false;
    out = static_cast<COLORREF>(colour);
    return true;
}

void commit(const ColorsState& s) {
    SessionProfile& p = *s.args.profile;
    p.text_colour = s.text;
    p.background_colour = s.background;
    p.bold_colour = s.bold;
    p.blink_colour = s.blink;
    p.system_colours = s.windows_colours ? 1 : 0;
    p.bold_in_colour = s.bold_by_colour ? 1 : 0;
    p.blink_in_colour = s.blink_by_colour ? 1 : 0;
    p.colour_palette = static_cast<std::uint16_t>(s.palette);
}

} // namespace

// The match is exact, case included. "Brown" gives 128 + 128 * 256 = 32896; the largest entry,
// White, is 16777215, so -1 cannot be mistaken for a colour.
long ColourOfName(std::string_view name) {
    for (const NamedColour& c : kColourNames)
        if (name == c.name) return static_cast<long>(c.colour);
    return -1;
}

INT_PTR RunColorsDialog(HINSTANCE instance, HWND owner, const ColorsDialogArgs& args) {
    // Without a profile there is nothing to edit, and the result is the same as for Cancel.
    if (args.profile == nullptr) return 0;
    // The initialisers follow the member order of ColorsState; the zeros and false values are
    // replaced by open.
    ColorsState state{args, instance, 0, 0, 0, 0, false, false, false, 0};
    // The call returns after EndDialog, so the state on this stack frame outlives the dialog. If
    // the dialog cannot be created, Windows returns -1.
    return DialogBoxParamA(instance, "COLORS", owner, ColorsDialog,
                           reinterpret_cast<LPARAM>(&state));
}

extern "C" INT_PTR CALLBACK ColorsDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_INITDIALOG has stored the pointer; Windows sends some messages, such as
    // WM_SETFONT, before that.
    auto* s = reinterpret_cast<ColorsState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        s = reinterpret_cast<ColorsState*>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        open(dialog, *s);
        return TRUE;
    }
    if (s == nullptr || message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    switch (id) {
    case IDC_COLORS_TEXT:
    case IDC_COLORS_BACKGROUND:
    case IDC_COLORS_BOLD:
    case IDC_COLORS_BLINK:
        // Other notifications of the combo, such as focus changes, are accepted without touching
        // the state.
        if (code == CBN_SELCHANGE) {
            COLORREF& field = id == IDC_COLORS_TEXT         ? s->text
                              : id == IDC_COLORS_BACKGROUND ? s->background
                              : id == IDC_COLORS_BOLD       ? s->bold
                                                            : s->blink;
            // The result can be ignored, since a failed lookup leaves the field as it was.
            selected_colour(dialog, id, field);
        }
        return TRUE;
    case IDC_COLORS_WINDOWS:
        s->windows_colours = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        apply_enabling(dialog, *s);
        return TRUE;
    case IDC_COLORS_BOLD_FONT:
        s->bold_by_colour = IsDlgButtonChecked(dialog, id) != BST_CHECKED;
        apply_enabling(dialog, *s);
        return TRUE;
    case IDC_COLORS_ITALIC_FONT:
        s->blink_by_colour = IsDlgButtonChecked(dialog, id) != BST_CHECKED;
        apply_enabling(dialog, *s);
        return TRUE;
    case IDC_COLORS_MONOCHROME:
    case IDC_COLORS_ISO8:
    case IDC_COLORS_EXTENDED16:
        // Needs the three radio ids to be consecutive in this order: the ISO8 button gives 1 and
        // the EXTENDED16 button 2, matching the mapping in open.
        s->palette = id - IDC_COLORS_MONOCHROME;
        apply_enabling(dialog, *s);
        return TRUE;
    case IDOK:
        // The one place where edits reach the profile; IDCANCEL ends the dialog without it, and
        // the state is simply dropped.
        commit(*s);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    case IDC_COLORS_HELP:
        if (s->args.help_file != nullptr)
            WinHelpA(dialog, s->args.help_file, HELP_CONTEXT, kHelpColors);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace trmvue32
