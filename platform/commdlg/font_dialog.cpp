// ChooseFont: the faces EnumFontFamilies reports for the screen (or the caller's printer DC),
// narrowed by the caller's flags, with styles, sizes within the caller's limits, scripts and
// effects; the choice comes back as a LOGFONT, a point size, a colour and a font type.
#include "common_dialog.h"
#include "dialog_buttons.h"
#include "record_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kvt::commdlg {
namespace {

// Collects the fonts a device offers, lets the user pick one, and writes the result into the
// caller's CHOOSEFONTA. ChooseFontA() checks the record, gets a DC and gathers Face entries
// through the enumeration callback; FontDialog then builds its template and runs. init() fills the
// controls, handle() keeps the script list in step with the face, and accept() validates before
// anything reaches the caller. Sizes travel as tenths of a point, and styles as two bits, 1 for
// italic and 2 for bold. The face list must not be empty when the dialog is made, and the DC must
// outlive it.
struct Face {
    std::string name;
    BYTE pitch_and_family = 0;
    DWORD font_type = 0;
    std::vector<BYTE> charsets;
};

struct Script {
    BYTE charset;
    const char* name;
};

// A charset missing here is still offered, under the label "Other"; the combo's item data, not
// this label, identifies it.
constexpr std::array<Script, 6> scripts{{
    {ANSI_CHARSET, "Western"},
    {SYMBOL_CHARSET, "Symbol"},
    {OEM_CHARSET, "OEM/DOS"},
    {SHIFTJIS_CHARSET, "Japanese"},
    {EASTEUROPE_CHARSET, "Central European"},
    {RUSSIAN_CHARSET, "Cyrillic"},
}};

struct NamedColour {
    COLORREF colour;
    const char* name;
};

// The position here is also the position in the colour combo: init() adds the names in this order
// and selected_colour() indexes the table with the combo's selection.
constexpr std::array<NamedColour, 16> effect_colours{{
    {RGB(0, 0, 0), "Black"},
    {RGB(128, 0, 0), "Maroon"},
    {RGB(0, 128, 0), "Green"},
    {RGB(128, 128, 0), "Olive"},
    {RGB(0, 0, 128), "Navy"},
    {RGB(128, 0, 128), "Purple"},
    {RGB(0, 128, 128), "Teal"},
    {RGB(128, 128, 128), "Gray"},
    {RGB(192, 192, 192), "Silver"},
    {RGB(255, 0, 0), "Red"},
    {RGB(0, 255, 0), "Lime"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(255, 0, 255), "Fuchsia"},
    {RGB(0, 255, 255), "Aqua"},
    {RGB(255, 255, 255), "White"},
}};

// Indexed by the style bits, so the order is fixed: 0 is Regular, 1 italic, 2 bold, and 1 + 2 = 3
// is Bold Italic.
constexpr std::array<const char*, 4> style_names{"Regular", "Italic", "Bold", "Bold Italic"};
// Whole points, unlike the tenths used elsewhere; init() multiplies by 10 before it checks them
// against the limits.
constexpr std::array<int, 16> standard_sizes{8,  9,  10, 11, 12, 14, 16, 18,
                                             20, 22, 24, 26, 28, 36, 48, 72};

const char* script_name(BYTE charset) {
    for (const Script& s : scripts)
        if (s.charset == charset) return s.name;
    return "Other";
}

// Carries the caller's flags and the list being built through the single LPARAM that the
// enumeration passes to its callback. The list is borrowed and must live until the enumeration
// returns.
struct Collect {
    DWORD flags;
    std::vector<Face>* faces;
};

// Tests one enumerated record, not a whole family: a face reported with both ANSI_CHARSET and
// OEM_CHARSET loses only the OEM script under CF_NOOEMFONTS.
bool face_wanted(const LOGFONTA& lf, DWORD type, DWORD flags) {
    // The pitch is in the low two bits; the family in the upper bits has to be masked off before
    // comparing.
    if ((flags & CF_FIXEDPITCHONLY) && (lf.lfPitchAndFamily & 0x03) != FIXED_PITCH) return false;
    if ((flags & CF_TTONLY) && !(type & TRUETYPE_FONTTYPE)) return false;
    // Vector fonts carry neither the raster nor the TrueType bit, so they pass here but fail the
    // CF_TTONLY test above.
    if ((flags & CF_SCALABLEONLY) && (type & RASTER_FONTTYPE)) return false;
    if ((flags & CF_NOOEMFONTS) && lf.lfCharSet == OEM_CHARSET) return false;
    if ((flags & CF_SCRIPTSONLY) && (lf.lfCharSet == SYMBOL_CHARSET || lf.lfCharSet == OEM_CHARSET))
        return false;
    return true;
}

// Merges records by face name, so a family reported once per charset becomes one Face with several
// charsets. It returns 1 for rejected records too, because 0 would stop the enumeration.
int CALLBACK collect_face(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
    auto& c = *reinterpret_cast<Collect*>(data);
    if (!face_wanted(*lf, type, c.flags)) return 1;
    std::string name = lf->lfFaceName;
    auto it = std::ranges::find(*c.faces, name, &Face::name);
    if (it == c.faces->end()) {
        // Pitch and font type are taken from the first accepted record of a name; later records
        // add only their charset. The charset is added below, so a Face in the list has at least
        // one.
        c.faces->push_back({name, lf->lfPitchAndFamily, type, {}});
        it = c.faces->end() - 1;
    }
    // Both enumeration passes report the first charset, so duplicates are expected and dropped.
    if (std::ranges::find(it->charsets, lf->lfCharSet) == it->charsets.end())
        it->charsets.push_back(lf->lfCharSet);
    return 1;
}

std::vector<Face> enumerate_faces(HDC dc, DWORD flags) {
    std::vector<Face> faces;
    // The callback appends to `faces` through this pointer, so `faces` must stay in place until
    // the last enumeration is done.
    Collect c{flags, &faces};
    EnumFontFamiliesA(dc, nullptr, collect_face, reinterpret_cast<LPARAM>(&c));
    // A family's own enumeration adds the scripts it has beyond the first one reported.
    for (size_t i = 0; i < faces.size(); ++i) {
        // A copy, because the callback may append to `faces` and move its elements while the name
        // is still in use. For the same reason the loop goes by index and reads the size afresh on
        // each pass.
        std::string name = faces[i].name;
        EnumFontFamiliesA(dc, name.c_str(), collect_face, reinterpret_cast<LPARAM>(&c));
    }
    // Sorting waits until the loop is over, since it would shift elements under the index. It also
    // decides which face is first, the one the dialog starts on by default.
    std::ranges::sort(faces, [](const Face& a, const Face& b) { return a.name < b.name; });
    return faces;
}

// Reads "10" or "10.5" as tenths of a point; -1 when it is not a positive number.
int parse_tenths(const std::string& text) {
    if (text.empty()) return -1;
    char* end = nullptr;
    // With no number to read, strtod leaves `end` at the start and returns 0, so "abc" fails on
    // the leftover text and a string of blanks fails on the value.
    double v = std::strtod(text.c_str(), &end);
    while (end && *end == ' ') ++end;
    // Trailing blanks are accepted but other leftovers are not, so "10 pt" gives -1. Writing !(v >
    // 0) instead of v <= 0 also turns away NaN, and the upper bound keeps the result at 16380 or
    // less.
    if (!end || *end || !(v > 0) || v > 1638) return -1;
    // Rounds to the nearest tenth: "10.5" gives 105, and "10.26" gives 102.6, hence 103.
    return int(std::lround(v * 10));
}

class FontDialog final : public CommonDialog {
  public:
    // Keeps a reference to the caller's record, so accept() writes straight into it. The hook is
    // passed on only when its flag is set, as lpfnHook may hold anything otherwise.
    FontDialog(CHOOSEFONTA& cf, std::vector<Face> faces, HDC dc)
        : CommonDialog((cf.Flags & CF_ENABLEHOOK) ? cf.lpfnHook : nullptr,
                       reinterpret_cast<LPARAM>(&cf)),
          cf_(cf), faces_(std::move(faces)), dc_(dc) {}

    INT_PTR show() {
        TemplateChoice choice{(cf_.Flags & CF_ENABLETEMPLATE) != 0,
                              (cf_.Flags & CF_ENABLETEMPLATEHANDLE) != 0, cf_.hInstance,
                              cf_.lpTemplateName};
        // The same flag guards the reading side: current() and accept() ignore the effect controls
        // without CF_EFFECTS, so their state does not reach the caller.
        bool effects = (cf_.Flags & CF_EFFECTS) != 0;
        TemplateBuilder t("Font", 264, 150);
        // Only the face combo has CBS_SORT. Sizes would sort as text, with "10" before "8", and
        // the colour and script combos are addressed by position, so those must keep the order of
        // insertion.
        t.item(ItemClass::static_text, stc1, "&Font:", 6, 4, 94, 9, SS_LEFT)
            .item(ItemClass::combo_box, cmb1, "", 6, 14, 94, 70,
                  CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP)
            .item(ItemClass::static_text, stc2, "Font st&yle:", 106, 4, 70, 9, SS_LEFT)
            .item(ItemClass::combo_box, cmb2, "", 106, 14, 70, 70,
                  CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP)
            .item(ItemClass::static_text, stc3, "&Size:", 182, 4, 30, 9, SS_LEFT)
            .item(ItemClass::combo_box, cmb3, "", 182, 14, 30, 70,
                  CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP)
            .item(ItemClass::button, grp1, "Effects", 6, 88, 94, 56, BS_GROUPBOX, !effects)
            .item(ItemClass::button, chx1, "Stri&keout", 12, 98, 80, 10,
                  BS_AUTOCHECKBOX | WS_TABSTOP, !effects)
            .item(ItemClass::button, chx2, "&Underline", 12, 110, 80, 10,
                  BS_AUTOCHECKBOX | WS_TABSTOP, !effects)
            .item(ItemClass::static_text, stc4, "&Color:", 12, 122, 30, 9, SS_LEFT, !effects)
            .item(ItemClass::combo_box, cmb4, "", 12, 131, 80, 80,
                  CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, !effects)
            .item(ItemClass::static_text, stc5, "AaBbYyZz", 106, 98, 106, 24, SS_CENTER | WS_BORDER)
            .item(ItemClass::static_text, stc7, "Sc&ript:", 106, 126, 50, 9, SS_LEFT)
            .item(ItemClass::combo_box, cmb5, "", 106, 135, 106, 60,
                  CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
        add_dialog_buttons(t, {218, 6}, {218, 24}, {218, 42}, 40, (cf_.Flags & CF_SHOWHELP) != 0);
        return run(cf_.hwndOwner, choice, t.get());
    }

  protected:
    void init(HWND dlg) override {
        for (const Face& f : faces_)
            SendDlgItemMessageA(dlg, cmb1, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(f.name.c_str()));
        for (const char* s : style_names)
            SendDlgItemMessageA(dlg, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (int size : standard_sizes) {
            // Sizes outside the caller's limits are left out of the list, but one can still be
            // typed, which is why accept() checks again.
            if (!size_allowed(size * 10)) continue;
            std::string text = std::to_string(size);
            SendDlgItemMessageA(dlg, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        for (const NamedColour& c : effect_colours)
            SendDlgItemMessageA(dlg, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));

        // The starting choice: the caller's LOGFONT when asked, else the first face.
        const LOGFONTA* lf = (cf_.Flags & CF_INITTOLOGFONTSTRUCT) ? cf_.lpLogFont : nullptr;
        // front() relies on ChooseFontA() never making a dialog with an empty list.
        std::string face = faces_.front().name;
        int style = 0;
        // 10 points, unless the LOGFONT, iPointSize or the limits below say otherwise.
        int tenths = 100;
        BYTE charset = faces_.front().charsets.empty() ? ANSI_CHARSET : faces_.front().charsets[0];
        if (lf) {
            // The caller's name may fill all LF_FACESIZE bytes without a terminating null, so its
            // length is bounded.
            if (lf->lfFaceName[0])
                face = std::string(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE));
            // Any weight from FW_BOLD up counts as bold: weight 800 with italic gives 2 + 1 = 3,
            // "Bold Italic".
            style = (lf->lfItalic ? 1 : 0) + (lf->lfWeight >= FW_BOLD ? 2 : 0);
            // The sign is dropped, so cell and character heights are treated alike. At 96 pixels
            // per inch, -16 gives 16 * 720 / 96 = 120 tenths, 12 points. A height of zero keeps
            // the default size.
            if (lf->lfHeight)
                tenths = int(std::lround(std::abs(lf->lfHeight) * 720.0 / pixels_per_inch()));
            charset = lf->lfCharSet;
            CheckDlgButton(dlg, chx1, lf->lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dlg, chx2, lf->lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        } else if (cf_.iPointSize > 0) {
            // Already in tenths of a point, and looked at only when no LOGFONT was given to start
            // from.
            tenths = cf_.iPointSize;
        }
        if (cf_.Flags & CF_LIMITSIZE)
            tenths = std::clamp(tenths, cf_.nSizeMin * 10, cf_.nSizeMax * 10);
        // The text is set first so that a face missing from the list still shows; CB_SELECTSTRING
        // then moves the selection only if an entry begins with that name.
        SetDlgItemTextA(dlg, cmb1, face.c_str());
        SendDlgItemMessageA(dlg, cmb1, CB_SELECTSTRING, WPARAM(-1),
                            reinterpret_cast<LPARAM>(face.c_str()));
        SetDlgItemTextA(dlg, cmb2, style_names[size_t(style)]);
        // Writes the form parse_tenths() reads back: 105 becomes "10.5" and 120 becomes "12".
        std::string size_text =
            tenths % 10 ? std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)
                        : std::to_string(tenths / 10);
        SetDlgItemTextA(dlg, cmb3, size_text.c_str());
        // A colour outside the table starts on entry 0, Black. The mask leaves out the top byte,
        // which is not part of the red, green and blue values.
        int colour_index = 0;
        for (size_t i = 0; i < effect_colours.size(); ++i)
            if (effect_colours[i].colour == (cf_.rgbColors & 0x00FFFFFF)) colour_index = int(i);
        SendDlgItemMessageA(dlg, cmb4, CB_SETCURSEL, WPARAM(colour_index), 0);
        // Must come after the face text is set, because fill_scripts() looks the face up by what
        // cmb1 shows.
        fill_scripts(dlg, charset);
    }

    bool handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
        if (msg == WM_CHOOSEFONT_GETLOGFONT) {
            // A hook or the caller can ask this while the text is half typed, so current() has to
            // give a usable LOGFONT for any input.
            if (lParam) current(dlg, *reinterpret_cast<LOGFONTA*>(lParam));
            result = TRUE;
            return true;
        }
        if (msg != WM_COMMAND) return false;
        result = TRUE;
        switch (LOWORD(wParam)) {
        case cmb1:
            if (HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == CBN_EDITCHANGE) {
                LRESULT at = SendDlgItemMessageA(dlg, cmb1, CB_GETCURSEL, 0, 0);
                // CBN_SELCHANGE arrives before the combo updates its edit text, so the chosen
                // entry is copied there by hand; fill_scripts() would otherwise see the previous
                // face. On CBN_EDITCHANGE the text is already current.
                if (HIWORD(wParam) == CBN_SELCHANGE && at >= 0) {
                    char name[LF_FACESIZE] = {};
                    // The length excludes the null, so at most 31 characters fit in the 32-byte
                    // buffer.
                    if (SendDlgItemMessageA(dlg, cmb1, CB_GETLBTEXTLEN, WPARAM(at), 0) <
                        LF_FACESIZE) {
                        SendDlgItemMessageA(dlg, cmb1, CB_GETLBTEXT, WPARAM(at),
                                            reinterpret_cast<LPARAM>(name));
                        SetDlgItemTextA(dlg, cmb1, name);
                    }
                }
                // The selected charset is read before fill_scripts() empties the combo, so the
                // script survives a change of face when the new face has it too.
                fill_scripts(dlg, selected_charset(dlg));
            }
            return true;
        default:
            return false;
        }
    }

  private:
    int pixels_per_inch() const {
        // Sizes follow the device the fonts were listed for, a printer's resolution included; 96
        // stands in when there is no DC or it reports nothing.
        int dpi = dc_ ? GetDeviceCaps(dc_, LOGPIXELSY) : 0;
        return dpi > 0 ? dpi : 96;
    }

    bool size_allowed(int tenths) const {
        if (!(cf_.Flags & CF_LIMITSIZE)) return true;
        // Limits are whole points and both ends are allowed: with 8 to 12, 120 passes and 125
        // (12.5 points) does not.
        return tenths >= cf_.nSizeMin * 10 && tenths <= cf_.nSizeMax * 10;
    }

    // Ignores case, so a typed "arial" finds "Arial". The pointer leads into faces_, which must
    // not change while it is held. The combo's position is no substitute, as the combo does its
    // own sorting.
    const Face* find_face(const std::string& name) const {
        for (const Face& f : faces_)
            if (equal_no_case(f.name, name)) return &f;
        return nullptr;
    }

    // Rebuilds the script list for the face now shown and selects `wanted`, or the first script if
    // the face lacks it. An unknown face gets ANSI_CHARSET, so there is something to select in
    // each case.
    void fill_scripts(HWND dlg, BYTE wanted) {
        SendDlgItemMessageA(dlg, cmb5, CB_RESETCONTENT, 0, 0);
        const Face* face = find_face(item_text(dlg, cmb1));
        std::vector<BYTE> charsets = face ? face->charsets : std::vector<BYTE>{ANSI_CHARSET};
        if (charsets.empty()) charsets.push_back(ANSI_CHARSET);
        size_t pick = 0;
        for (size_t i = 0; i < charsets.size(); ++i) {
            LRESULT at = SendDlgItemMessageA(dlg, cmb5, CB_ADDSTRING, 0,
                                             reinterpret_cast<LPARAM>(script_name(charsets[i])));
            // The charset itself is stored with the entry, since several charsets can share the
            // label "Other".
            SendDlgItemMessageA(dlg, cmb5, CB_SETITEMDATA, WPARAM(at), charsets[i]);
            if (charsets[i] == wanted) pick = i;
        }
        SendDlgItemMessageA(dlg, cmb5, CB_SETCURSEL, pick, 0);
    }

    BYTE selected_charset(HWND dlg) const {
        LRESULT at = SendDlgItemMessageA(dlg, cmb5, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives a negative value when nothing is selected.
        if (at < 0) return ANSI_CHARSET;
        return BYTE(SendDlgItemMessageA(dlg, cmb5, CB_GETITEMDATA, WPARAM(at), 0));
    }

    int selected_style(HWND dlg) const {
        std::string text = item_text(dlg, cmb2);
        for (size_t i = 0; i < style_names.size(); ++i)
            if (equal_no_case(text, style_names[i])) return int(i);
        // Typed synonyms map to the same bits as the italic styles; other unknown text counts as
        // Regular.
        if (equal_no_case(text, "Oblique")) return 1;
        if (equal_no_case(text, "Bold Oblique")) return 3;
        return 0;
    }

    COLORREF selected_colour(HWND dlg) const {
        LRESULT at = SendDlgItemMessageA(dlg, cmb4, CB_GETCURSEL, 0, 0);
        if (at < 0 || size_t(at) >= effect_colours.size()) return RGB(0, 0, 0);
        return effect_colours[size_t(at)].colour;
    }

    // The LOGFONT the dialog now shows, for WM_CHOOSEFONT_GETLOGFONT and the result.
    void current(HWND dlg, LOGFONTA& lf) const {
        std::string name = item_text(dlg, cmb1);
        const Face* face = find_face(name);
        int tenths = parse_tenths(item_text(dlg, cmb3));
        // accept() has already refused an unreadable size, so this 10-point fallback serves
        // WM_CHOOSEFONT_GETLOGFONT.
        if (tenths < 0) tenths = 100;
        int style = selected_style(dlg);
        lf = LOGFONTA{};
        // Negative asks for a character height, without internal leading. 100 tenths at 96 pixels
        // per inch is 13.33, rounded to 13, so lfHeight is -13.
        lf.lfHeight = -LONG(std::lround(tenths * pixels_per_inch() / 720.0));
        lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style & 1) ? TRUE : FALSE;
        bool effects = (cf_.Flags & CF_EFFECTS) != 0;
        lf.lfUnderline = effects && IsDlgButtonChecked(dlg, chx2) == BST_CHECKED;
        lf.lfStrikeOut = effects && IsDlgButtonChecked(dlg, chx1) == BST_CHECKED;
        lf.lfCharSet = selected_charset(dlg);
        lf.lfOutPrecision =
            (face && (face->font_type & RASTER_FONTTYPE)) ? OUT_RASTER_PRECIS : OUT_STROKE_PRECIS;
        lf.lfClipPrecision = CLIP_STROKE_PRECIS;
        lf.lfQuality = DRAFT_QUALITY;
        lf.lfPitchAndFamily = face ? face->pitch_and_family : BYTE(DEFAULT_PITCH | FF_DONTCARE);
        // A known face returns its enumerated spelling rather than the typed one; an unlisted name
        // goes through as typed, with default pitch and family.
        copy_text(face ? face->name : name, lf.lfFaceName, LF_FACESIZE);
    }

    // Each check that fails returns without EndDialog and before the first write to the record, so
    // the dialog stays open and the caller's data is untouched.
    void accept(HWND dlg) override {
        std::string name = item_text(dlg, cmb1);
        const Face* face = find_face(name);
        // A name outside the list would slip past the caller's narrowing (fixed pitch, scalable
        // only, ...), so it is refused whenever the list was narrowed.
        bool narrowed = cf_.Flags & (CF_FORCEFONTEXIST | CF_FIXEDPITCHONLY | CF_TTONLY |
                                     CF_SCALABLEONLY | CF_SCRIPTSONLY | CF_NOOEMFONTS);
        if (!face && (narrowed || name.empty())) {
            message(dlg, "There is no font with that name.\nChoose a font from the list of fonts.",
                    MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Parsed here as well because current() hides a bad size behind its fallback.
        int tenths = parse_tenths(item_text(dlg, cmb3));
        if (tenths < 0) {
            message(dlg, "Size must be a number.", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (!size_allowed(tenths)) {
            message(dlg,
                    "Size must be between " + std::to_string(cf_.nSizeMin) + " and " +
                        std::to_string(cf_.nSizeMax) + " points.",
                    MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        LOGFONTA lf;
        current(dlg, lf);
        if (cf_.lpLogFont) *cf_.lpLogFont = lf;
        // Keeps the exact size that lfHeight loses in rounding to whole pixels: 100 tenths become
        // 13 pixels, which would read back as 98.
        cf_.iPointSize = tenths;
        if (cf_.Flags & CF_EFFECTS) cf_.rgbColors = selected_colour(dlg);
        int style = selected_style(dlg);
        // Weight and slant are separate bits: style 3 gives BOLD_FONTTYPE with ITALIC_FONTTYPE,
        // style 1 gives REGULAR_FONTTYPE with ITALIC_FONTTYPE.
        WORD type = WORD(((style & 2) ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                         ((style & 1) ? ITALIC_FONTTYPE : 0));
        // The same test as in ChooseFontA(), so the type names the device whose fonts were
        // actually listed.
        type |= (cf_.Flags & CF_PRINTERFONTS) && cf_.hDC ? PRINTER_FONTTYPE : SCREEN_FONTTYPE;
        cf_.nFontType = type;
        // The caller's buffer must have room for LF_FACESIZE characters.
        if ((cf_.Flags & CF_USESTYLE) && cf_.lpszStyle)
            copy_text(style_names[size_t(style)], cf_.lpszStyle, LF_FACESIZE);
        EndDialog(dlg, IDOK);
    }

    CHOOSEFONTA& cf_;
    std::vector<Face> faces_;
    // Borrowed: ChooseFontA() or its caller owns it.
    HDC dc_;
};

} // namespace
} // namespace kvt::commdlg

extern "C" KVT_API BOOL WINAPI ChooseFontA(LPCHOOSEFONTA lpcf) {
    using namespace kvt::commdlg;
    if (!record_usable(
            lpcf, [](const CHOOSEFONTA& cf) { return (cf.Flags & CF_ENABLEHOOK) && !cf.lpfnHook; }))
        return FALSE;
    // Required even without CF_INITTOLOGFONTSTRUCT, because the result is returned through it.
    if (!lpcf->lpLogFont) return refuse(CDERR_INITIALIZATION);
    // std::clamp in init() needs a minimum no greater than the maximum.
    if ((lpcf->Flags & CF_LIMITSIZE) && lpcf->nSizeMin > lpcf->nSizeMax)
        return refuse(CFERR_MAXLESSTHANMIN);
    // A printer DC belongs to the caller; a screen DC is taken here and has to be released here.
    // CF_PRINTERFONTS without a DC falls back to the screen.
    bool printer = (lpcf->Flags & CF_PRINTERFONTS) && lpcf->hDC;
    HDC dc = printer ? lpcf->hDC : GetDC(nullptr);
    std::vector<Face> faces = enumerate_faces(dc, lpcf->Flags);
    BOOL ok = FALSE;
    if (faces.empty()) {
        set_extended_error(CFERR_NOFONTS);
    } else {
        FontDialog dialog(*lpcf, std::move(faces), dc);
        ok = dialog.show() == IDOK ? TRUE : FALSE;
    }
    // Only after the dialog is finished, since it reads the resolution from this DC up to the
    // moment the user accepts.
    if (!printer) ReleaseDC(nullptr, dc);
    return ok;
}
