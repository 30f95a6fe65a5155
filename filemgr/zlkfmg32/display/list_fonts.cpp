// The list fonts and their metrics, logfont.fnt in its two layouts, and the font dialog.
#include "list_fonts.h"

#include "program_state.h"

#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The 60-byte LOGFONT layout of logfont.fnt.
struct FontFile60 {
    // Fixed-size fields, because the structure is written to the file and read from it as raw
    // bytes: 5 * 4 + 8 + 32 = 60.
    std::int32_t height, width, escapement, orientation, weight;
    BYTE italic, underline, strike_out, char_set, out_precision, clip_precision, quality,
        pitch_and_family;
    char face[32];
};
static_assert(sizeof(FontFile60) == 60);

std::string font_file_path() {
    std::string dir = Program().szProfileDir;
    // An empty directory gets no backslash, which would turn the bare file name into a path from
    // the root of the drive.
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir + "logfont.fnt";
}

LOGFONTA from_file60(const FontFile60& f) {
    LOGFONTA lf{};
    lf.lfHeight = f.height;
    lf.lfWidth = f.width;
    lf.lfEscapement = f.escapement;
    lf.lfOrientation = f.orientation;
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strike_out;
    lf.lfCharSet = f.char_set;
    lf.lfOutPrecision = f.out_precision;
    lf.lfClipPrecision = f.clip_precision;
    lf.lfQuality = f.quality;
    lf.lfPitchAndFamily = f.pitch_and_family;
    std::memcpy(lf.lfFaceName, f.face, sizeof f.face);
    // The file may fill all 32 bytes of the name, so the terminator is set here.
    lf.lfFaceName[31] = 0;
    return lf;
}

FontFile60 to_file60(const LOGFONTA& lf) {
    FontFile60 f{};
    f.height = lf.lfHeight;
    f.width = lf.lfWidth;
    f.escapement = lf.lfEscapement;
    f.orientation = lf.lfOrientation;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic;
    f.underline = lf.lfUnderline;
    f.strike_out = lf.lfStrikeOut;
    f.char_set = lf.lfCharSet;
    f.out_precision = lf.lfOutPrecision;
    f.clip_precision = lf.lfClipPrecision;
    f.quality = lf.lfQuality;
    f.pitch_and_family = lf.lfPitchAndFamily;
    std::memcpy(f.face, lf.lfFaceName, sizeof f.face);
    return f;
}

// Tells the two layouts apart by file size alone and converts both through FontFile60. On failure
// *lf is left untouched.
bool read_font_file(LOGFONTA* lf) {
    HANDLE file = CreateFileA(font_file_path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // One byte more than the larger layout, so that a longer file reads as 61 and is refused
    // instead of passing for 60.
    BYTE bytes[61] = {};
    DWORD got = 0;
    const BOOL ok = ReadFile(file, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(file);
    if (!ok) return false;
    if (got == 60) {
        FontFile60 f;
        std::memcpy(&f, bytes, 60);
        *lf = from_file60(f);
        return true;
    }
    if (got == 50) {
        // The older layout: five 16-bit values, eight bytes, an 32-byte face name.
        FontFile60 f{};
        std::int16_t values[5];
        std::memcpy(values, bytes, sizeof values);
        f.height = values[0];
        f.width = values[1];
        f.escapement = values[2];
        f.orientation = values[3];
        f.weight = values[4];
        // Copies the eight single-byte fields from italic to pitch_and_family in one go, so their
        // order in the structure must stay. The offsets add up: 10 + 8 + 32 = 50.
        std::memcpy(&f.italic, bytes + 10, 8);
        std::memcpy(f.face, bytes + 18, 32);
        *lf = from_file60(f);
        return true;
    }
    return false;
}

void write_font_file(const LOGFONTA& lf) {
    const std::string path = font_file_path();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const FontFile60 f = to_file60(lf);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, &f, sizeof f, &written, nullptr);
    CloseHandle(file);
    // A partly written file is deleted, so that the next start does not find a damaged one.
    if (!ok || written != sizeof f) DeleteFileA(path.c_str());
}

// The font is selected only for the measuring and then swapped out, because a font cannot be
// deleted properly while a DC holds it.
void measure(HDC dc, HFONT font, int* width, int* height, int* overhang) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    *width = tm.tmAveCharWidth;
    *height = tm.tmHeight + tm.tmExternalLeading;
    if (overhang) *overhang = tm.tmOverhang;
    SelectObject(dc, old);
}

// Refills the metrics that the list layouts and the path bar are computed from. The three fonts
// must already be in place.
void compute_metrics(void) {
    FILEMGR_STATE& p = Program();
    LIST_FONTS& f = p.fonts;
    HDC dc = GetDC(p.hMain);
    measure(dc, f.hList, &f.nListCharWidth, &f.nListCharHeight, nullptr);
    HGDIOBJ old = SelectObject(dc, f.hList);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    f.nListMaxCharWidth = tm.tmMaxCharWidth;
    SelectObject(dc, old);
    measure(dc, f.hItalic, &f.nItalicCharWidth, &f.nItalicCharHeight, &f.nItalicOverhang);
    measure(dc, f.hFixed, &f.nFixedCharWidth, &f.nFixedCharHeight, nullptr);
    old = SelectObject(dc, f.hItalic);
    SIZE dots{};
    GetTextExtentPoint32A(dc, "...", 3, &dots);
    SelectObject(dc, old);
    ReleaseDC(p.hMain, dc);
    // Measured in the italic font, less its overhang, as the room the dots take up in a shortened
    // name.
    f.nDotsWidth = dots.cx - f.nItalicOverhang;
    // The bar fits the taller of scroll arrow and text: an arrow of 16 and text of 13 give 18, and
    // the text then starts at (18 - 13) / 2 = 2.
    f.nPathBarHeight = std::max(p.nScrollArrowHeight + 2, f.nListCharHeight + 2);
    f.nPathTextY = (f.nPathBarHeight - f.nListCharHeight) / 2;
}

// Takes over the three new fonts and deletes the old ones, so callers must not delete either. The
// old handles go last, when nothing in the shared state refers to them any more.
void replace_fonts(HFONT list, HFONT italic, HFONT fixed) {
    LIST_FONTS& f = Program().fonts;
    HFONT old[3] = {f.hList, f.hItalic, f.hFixed};
    f.hList = list;
    f.hItalic = italic;
    f.hFixed = fixed;
    compute_metrics();
    for (HFONT h : old)
        if (h) DeleteObject(h);
    f.nLayoutsPending = 2;
}

} // namespace

void CreateDefaultListFonts(void) {
    LOGFONTA lf{};
    // The stock font only lends its description; the fonts created from it belong to the program
    // and can be deleted.
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    HFONT list = CreateFontIndirectA(&lf);
    lf.lfItalic = TRUE;
    HFONT italic = CreateFontIndirectA(&lf);
    LOGFONTA fixed{};
    GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof fixed, &fixed);
    // At least 8 pixels: the system fixed font comes in one size only, so the request for 8
    // pixels was always met by that size. Scaled down to 8 pixels the detail lines would be
    // about 6 pixels high and hard to read.
    fixed.lfHeight = std::max<LONG>(8, std::abs(fixed.lfHeight));
    // A width of 0 lets the system choose the one that suits the height.
    fixed.lfWidth = 0;
    replace_fonts(list, italic, CreateFontIndirectA(&fixed));
}

// Clearing the handles keeps a later call, or replace_fonts, from deleting the same font twice.
void DeleteListFonts(void) {
    LIST_FONTS& f = Program().fonts;
    for (HFONT* h : {&f.hList, &f.hItalic, &f.hFixed}) {
        if (*h) DeleteObject(*h);
        *h = nullptr;
    }
}

// Mode 1 takes the font from the file, any other value asks the user and saves the choice. Returns
// 0, with the current fonts unchanged, when the file cannot be used or the dialog is cancelled.
int ChooseListFont(int nMode, bool bAnsiOnly) {
    FILEMGR_STATE& p = Program();
    LOGFONTA lf{};
    // The current list font is what the dialog starts from.
    GetObjectA(p.fonts.hList, sizeof lf, &lf);
    if (nMode == 1) {
        if (!read_font_file(&lf)) return 0;
    } else {
        CHOOSEFONTA cf{};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = p.hMain;
        cf.lpLogFont = &lf;
        cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
        if (bAnsiOnly) cf.Flags |= CF_ANSIONLY;
        cf.nFontType = SCREEN_FONTTYPE;
        cf.nSizeMin = 7;
        cf.nSizeMax = 36;
        if (!ChooseFontA(&cf)) return 0;
        write_font_file(lf);
    }
    // The list font is always upright and plain, because italics mark the directories.
    lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 0;
    HFONT list = CreateFontIndirectA(&lf);
    lf.lfItalic = TRUE;
    HFONT italic = CreateFontIndirectA(&lf);
    lf.lfItalic = 0;
    // Detail lines need columns that line up. A font that passes this test is used for them as
    // well; any other is replaced by Courier New, with the chosen height and weight kept.
    if ((lf.lfPitchAndFamily & FIXED_PITCH) && (lf.lfPitchAndFamily & 0x30)) {
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    } else {
        lstrcpyA(lf.lfFaceName, "Courier New");
    }
    replace_fonts(list, italic, CreateFontIndirectA(&lf));
    return 1;
}
