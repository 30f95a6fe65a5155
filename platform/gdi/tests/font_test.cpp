// Font matching and metrics, text extents against drawn advances, DrawText formatting,
// character-set decoding with the terminal faces' line drawing, and font enumeration.
#include "font_match.h"
#include "gdi_test_support.h"
#include "line_drawing.h"
#include "win/kernel/errors.h"

#include <cstring>
#include <string>

namespace {

// One font request: metrics_of and extent pass its fields straight to CreateFontA, so height and
// width keep their GDI meaning. A positive height asks for a cell height, a negative one for a
// character height, and a width of 0 leaves the width to the font matcher.
struct FontRequest {
    int height;
    int width;
    int weight;
    bool italic;
    BYTE charset;
    BYTE pitch;
    const char* face;
};

// Both helpers make a font, select it into the fixture's DC, measure, then put the old font back
// before deleting theirs, because a GDI font must not be deleted while a DC holds it. Each call
// therefore leaves the DC as it found it, and one test can mix many requests.
class Fonts : public MemoryDcTest {
  protected:
    // Pass face to learn which face the matcher really chose, which may differ from the name asked
    // for.
    TEXTMETRICA metrics_of(const FontRequest& r, std::string* face = nullptr) {
        HFONT font = CreateFontA(r.height, r.width, 0, 0, r.weight, r.italic, 0, 0, r.charset, 0, 0,
                                 0, r.pitch, r.face);
        EXPECT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        EXPECT_TRUE(GetTextMetricsA(dc, &tm));
        if (face) {
            char name[LF_FACESIZE];
            GetTextFaceA(dc, sizeof name, name);
            *face = name;
        }
        SelectObject(dc, old);
        DeleteObject(font);
        return tm;
    }
    // Width in pixels of text as GetTextExtentPoint32A measures it. Nothing is drawn.
    int extent(const FontRequest& r, const char* text) {
        HFONT font = CreateFontA(r.height, r.width, 0, 0, r.weight, r.italic, 0, 0, r.charset, 0, 0,
                                 0, r.pitch, r.face);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        SelectObject(dc, old);
        DeleteObject(font);
        return size.cx;
    }
};

// The bit's name reads backwards: GDI sets TMPF_FIXED_PITCH for a variable-pitch font and clears
// it for a fixed one, hence the negation.
bool is_fixed(const TEXTMETRICA& tm) {
    return !(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
}

TEST_F(Fonts, FixedPitchRequestsGetFixedFaces) {
    // The requests cover no particular face, a face that does not exist, and the two terminal
    // faces. The pitch asked for must win even where the name cannot be matched.
    const FontRequest requests[] = {
        {-14, 0, FW_NORMAL, false, ANSI_CHARSET, FIXED_PITCH, ""},
        {-14, 0, FW_NORMAL, false, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "No Such Face"},
        {16, 8, FW_NORMAL, false, ANSI_CHARSET, FIXED_PITCH, "Host Termora"},
        {12, 8, FW_BOLD, false, OEM_CHARSET, FIXED_PITCH, "Terminal"},
    };
    for (const FontRequest& r : requests) {
        std::string face;
        TEXTMETRICA tm = metrics_of(r, &face);
        EXPECT_TRUE(is_fixed(tm)) << r.face;
        EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth) << r.face;
        // The metrics alone could claim a fixed pitch, so the narrowest and widest letters are
        // measured too and must advance equally.
        EXPECT_EQ(extent(r, "iiii"), extent(r, "WWWW")) << r.face;
    }
    TEXTMETRICA proportional =
        metrics_of({-14, 0, FW_NORMAL, false, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, ""});
    EXPECT_FALSE(is_fixed(proportional));
    EXPECT_TRUE(proportional.tmPitchAndFamily & TMPF_TRUETYPE);
}

TEST_F(Fonts, HeightsAreCellOrCharacterHeights) {
    // Positive: the cell (ascent + descent) is exactly the height asked for.
    for (int height : {8, 12, 16, 23, 40}) {
        TEXTMETRICA tm = metrics_of({height, 0, FW_NORMAL, false, ANSI_CHARSET, FIXED_PITCH, ""});
        EXPECT_EQ(tm.tmHeight, height);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    }
    // Negative: the character height, the cell less its internal leading.
    TEXTMETRICA tm = metrics_of({-20, 0, FW_NORMAL, false, ANSI_CHARSET, VARIABLE_PITCH, ""});
    // One pixel of slack allows for rounding when the outline is scaled to whole pixels.
    EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 20, 1);
    // With no internal leading the cell and character heights would be equal, and the check above
    // could not tell the two meanings apart.
    EXPECT_GT(tm.tmInternalLeading, 0);
}

TEST_F(Fonts, WidthApartFromHeightChangesOnlyTheWidth) {
    const char* faces[] = {"Host Termora", "", "DejaVu Sans"};
    for (const char* face : faces) {
        BYTE pitch = std::strcmp(face, "DejaVu Sans") == 0 ? VARIABLE_PITCH : FIXED_PITCH;
        // A width of 0 gives the face's own proportions at this height, the baseline for the
        // forced widths below.
        TEXTMETRICA natural = metrics_of({16, 0, FW_NORMAL, false, ANSI_CHARSET, pitch, face});
        for (int width : {5, 12, 20}) {
            TEXTMETRICA forced =
                metrics_of({16, width, FW_NORMAL, false, ANSI_CHARSET, pitch, face});
            EXPECT_EQ(forced.tmHeight, natural.tmHeight) << face << width;
            // Only the average width is compared, with a pixel of slack, since a proportional face
            // has no single cell width to hit exactly.
            EXPECT_NEAR(forced.tmAveCharWidth, width, 1) << face << width;
        }
    }
    // A fixed face's cells follow the width exactly: the terminal lays cells by it.
    EXPECT_EQ(
        extent({12, 8, FW_NORMAL, false, ANSI_CHARSET, FIXED_PITCH, "Host Termora"}, "abcdefghij"),
        80);
}

TEST_F(Fonts, BoldAndItalicShowInTheMetrics) {
    FontRequest regular{-16,          0, FW_NORMAL, false, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS,
                        "DejaVu Sans"};
    // The copies differ from regular in one field each, so a changed metric can only come from the
    // weight or the slant.
    FontRequest bold = regular;
    bold.weight = FW_BOLD;
    FontRequest italic = regular;
    italic.italic = true;
    TEXTMETRICA r = metrics_of(regular), b = metrics_of(bold), i = metrics_of(italic);
    EXPECT_EQ(r.tmWeight, FW_NORMAL);
    // At least FW_BOLD rather than equal to it: the matched face may report a heavier weight.
    EXPECT_GE(b.tmWeight, FW_BOLD);
    EXPECT_GT(extent(bold, "Hello, World"), extent(regular, "Hello, World"));
    EXPECT_GE(b.tmAveCharWidth, r.tmAveCharWidth);
    EXPECT_EQ(r.tmItalic, 0);
    EXPECT_EQ(i.tmItalic, 1);
    EXPECT_EQ(i.tmHeight, r.tmHeight);
    // The terminal face reports what was asked for, and bold cells stay on the grid.
    FontRequest term{16, 8, FW_BOLD, true, ANSI_CHARSET, FIXED_PITCH, "Host Termora"};
    TEXTMETRICA t = metrics_of(term);
    EXPECT_EQ(t.tmWeight, FW_BOLD);
    EXPECT_EQ(t.tmItalic, 1);
    EXPECT_EQ(t.tmAveCharWidth, 8);
}

TEST_F(Fonts, FaceNamesAndCharacterSets) {
    std::string face;
    // The name is asked for in lower case and must come back in the face's own spelling, so
    // matching ignores case.
    metrics_of({16, 8, FW_NORMAL, false, DEFAULT_CHARSET, FIXED_PITCH, "host termora"}, &face);
    EXPECT_EQ(face, "Host Termora");
    TEXTMETRICA oem =
        metrics_of({12, 8, FW_NORMAL, false, DEFAULT_CHARSET, FIXED_PITCH, "Terminal"}, &face);
    EXPECT_EQ(face, "Terminal");
    // DEFAULT_CHARSET leaves the set open, so the one reported here comes from the face itself.
    EXPECT_EQ(oem.tmCharSet, OEM_CHARSET);
    EXPECT_FALSE(oem.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)); // a raster face
    metrics_of({-12, 0, FW_NORMAL, false, ANSI_CHARSET, VARIABLE_PITCH, "DejaVu Serif"}, &face);
    EXPECT_EQ(face, "DejaVu Serif");
    char small[4];
    // The returned count includes the terminator: a 4-byte buffer holds three letters and the
    // null, and the call returns 4.
    EXPECT_EQ(GetTextFaceA(dc, sizeof small, small), 4);
    EXPECT_EQ(std::strlen(small), 3u); // truncated, still terminated
}

TEST_F(Fonts, CharacterSetsDecodeBytes) {
    LOGFONTA log{};
    log.lfHeight = 16;
    log.lfWidth = 8;
    log.lfPitchAndFamily = FIXED_PITCH;
    log.lfCharSet = OEM_CHARSET;
    auto oem = kvt::gdi::realize_font(log);
    // The same byte is decoded again below under ANSI_CHARSET: 0xC4 is a line-drawing character in
    // the OEM set but a capital A with diaeresis in the ANSI one, so the charset alone decides.
    EXPECT_EQ(kvt::gdi::font_char_for_byte(*oem, 0xC4), U'\u2500'); // 437 horizontal line
    EXPECT_EQ(kvt::gdi::font_char_for_byte(*oem, 0xB3), U'\u2502');
    EXPECT_TRUE(oem->has_glyph(U'\u2500'));
    log.lfCharSet = ANSI_CHARSET;
    auto ansi = kvt::gdi::realize_font(log);
    EXPECT_EQ(kvt::gdi::font_char_for_byte(*ansi, 0xC4), U'\u00C4');
    EXPECT_EQ(kvt::gdi::font_char_for_byte(*ansi, 0x80), U'\u20AC');

    // The terminal's own face shows codes 141-155 as box drawing, whatever the set.
    std::strcpy(log.lfFaceName, "Host Termora");
    auto term = kvt::gdi::realize_font(log);
    for (uint8_t code = 141; code <= 155; ++code) {
        char32_t shown = kvt::gdi::font_char_for_byte(*term, code);
        // The table starts at code 141: that code reads entry 0 and 155 reads entry 14.
        EXPECT_EQ(shown, kvt::gdi::line_drawing_glyphs[code - 141]);
        // Glyph 0 is by convention the missing-character shape, so a non-zero index shows that the
        // face really has the character.
        EXPECT_NE(term->byte_glyph(code).index, 0u) << int(code);
    }
    // Codes outside the line-drawing range keep their ordinary decoding.
    EXPECT_EQ(kvt::gdi::font_char_for_byte(*term, 'A'), U'A');
}

TEST_F(Fonts, TextExtentMatchesTheAdvanceOfDrawnText) {
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                             VARIABLE_PITCH, "DejaVu Sans");
    SelectObject(dc, font);
    // With TA_UPDATECP, TextOutA ignores its own coordinates, draws at the current position and
    // moves that on by the text's advance. The 0, 0 passed below are therefore unused, and the
    // start is the 1, 2 set by MoveToEx.
    SetTextAlign(dc, TA_UPDATECP);
    const char* text = "Wide mixed text";
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size));
    MoveToEx(dc, 1, 2, nullptr);
    EXPECT_TRUE(TextOutA(dc, 0, 0, text, int(std::strlen(text))));
    POINT after;
    MoveToEx(dc, 0, 0, &after); // hands back the position it replaces
    EXPECT_EQ(after.x, 1 + size.cx);
    // The drawn ink stays inside the extent's box.
    RECT ink = painted();
    EXPECT_GE(ink.left, 1);
    // The extra pixel allows for the last glyph's ink reaching slightly past its advance.
    EXPECT_LE(ink.right, 1 + size.cx + 1);
    EXPECT_LE(ink.bottom, 2 + size.cy);
    SetTextAlign(dc, TA_LEFT);
    // The stock font takes the DC back so that the test's own font is no longer selected when it
    // is deleted.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);

    SetLastError(0);
    // A negative length must be refused, not taken as a request to measure up to the terminator as
    // DrawTextA does with -1.
    EXPECT_FALSE(GetTextExtentPoint32A(dc, text, -1, &size));
}

TEST_F(Fonts, OpaqueTextFillsItsCellsWithTheBackground) {
    HFONT font = CreateFontA(16, 8, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH,
                             "Host Termora");
    SelectObject(dc, font);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 255, 0));
    EXPECT_TRUE(TextOutA(dc, 2, 3, "ab", 2));
    // Two cells of 8 by 16 from (2, 3) end at 2 + 16 = 18 and 3 + 16 = 19. The background fills
    // them whole, whatever the glyphs ink.
    EXPECT_EQ(painted(), (RECT{2, 3, 18, 19}));
    // The rectangle is 12 pixels high and the font's cell 16, so the text would reach row 36 but
    // must stop at 32. The pixels read below are the last one inside the right edge and the first
    // one beyond it.
    RECT cell{0, 20, 16, 32};
    EXPECT_TRUE(ExtTextOutA(dc, 0, 20, ETO_OPAQUE | ETO_CLIPPED, &cell, "xy", 2, nullptr));
    EXPECT_EQ(GetPixel(dc, 15, 31), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 16, 31), RGB(255, 255, 255));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(Fonts, DrawTextFormats) {
    HFONT font = CreateFontA(10, 5, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH,
                             "Host Termora");
    SelectObject(dc, font);
    struct Case {
        const char* text;
        UINT format;
        LONG right; // expected DT_CALCRECT right for a box starting at 0 of width 20
        LONG bottom;
    };
    const Case cases[] = {
        {"abc", DT_SINGLELINE, 15, 10},
        {"a\nbcd", 0, 15, 20},
        {"ab cd ef", DT_WORDBREAK, 15, 30}, // 4 cells per line: "ab", "cd", "ef"... widest 10
        {"a\tb", DT_EXPANDTABS | DT_SINGLELINE, 45, 10},
        {"&File", DT_SINGLELINE, 20, 10},
        {"&File", DT_SINGLELINE | DT_NOPREFIX, 25, 10},
        {"abcdefgh", DT_SINGLELINE | DT_END_ELLIPSIS, 20, 10},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case, because DT_CALCRECT overwrites the rectangle with the measured
        // size. It draws nothing, so the surface is still blank for the centring check at the end.
        RECT r{0, 0, 20, 100};
        int height = DrawTextA(dc, c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.bottom) << c.text;
        EXPECT_EQ(r.bottom, c.bottom) << c.text;
        // Wrapped and shortened text only has to fit the box: where it breaks or is cut decides
        // the exact width.
        if (c.format & DT_WORDBREAK)
            EXPECT_LE(r.right, 20) << c.text;
        else if (c.format & DT_END_ELLIPSIS)
            EXPECT_LE(r.right, c.right) << c.text;
        else
            EXPECT_EQ(r.right, c.right) << c.text;
    }
    // Leading spaces stay on the first line (a label lines its text up by them); the spaces
    // where a line breaks are dropped.
    RECT wide{0, 0, 100, 100};
    DrawTextA(dc, "  ab", -1, &wide, DT_WORDBREAK | DT_CALCRECT);
    // Two spaces and two letters make 4 x 5 = 20; dropping the leading spaces would give 10.
    EXPECT_EQ(wide.right, 20);
    RECT narrow{0, 0, 20, 100};
    // All seven characters would need 35 pixels, so the text breaks into "ab" and "cd": two lines
    // of 10. The spaces between must not make a third line.
    EXPECT_EQ(DrawTextA(dc, "ab   cd", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 20);
    // Centred in both directions.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 0, 0));
    RECT box{0, 0, 30, 30};
    DrawTextA(dc, "ab", 2, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The text is 10 by 10 in a box of 30, which leaves (30 - 10) / 2 = 10 on every side.
    EXPECT_EQ(painted(), (RECT{10, 10, 20, 20}));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// What collect gathers. The three vectors grow together, so one index refers to the same callback
// in each.
struct Enumerated {
    std::vector<std::string> faces;
    std::vector<DWORD> types;
    std::vector<std::pair<LONG, LONG>> sizes;
};

// The LPARAM carries the address of the caller's Enumerated. Returning non-zero keeps the
// enumeration going, and the last value returned becomes the result of the enumerating call.
int CALLBACK collect(const LOGFONTA* log, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
    auto* out = reinterpret_cast<Enumerated*>(data);
    out->faces.push_back(log->lfFaceName);
    out->types.push_back(type);
    out->sizes.emplace_back(log->lfHeight, log->lfWidth);
    return 1;
}

// Returning 0 ends the enumeration at once; the counter proves that no further call follows.
int CALLBACK stop_at_first(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 0;
}

TEST_F(Fonts, EnumerationReportsRasterAndScalableFaces) {
    Enumerated all;
    EXPECT_EQ(EnumFontFamiliesA(dc, nullptr, collect, reinterpret_cast<LPARAM>(&all)), 1);
    auto at = std::find(all.faces.begin(), all.faces.end(), "Host Termora");
    ASSERT_NE(at, all.faces.end());
    EXPECT_EQ(all.types[size_t(at - all.faces.begin())], DWORD(RASTER_FONTTYPE));
    auto sans = std::find(all.faces.begin(), all.faces.end(), "DejaVu Sans Mono");
    ASSERT_NE(sans, all.faces.end());
    EXPECT_EQ(all.types[size_t(sans - all.faces.begin())], DWORD(TRUETYPE_FONTTYPE));

    // A raster face lists its cell sizes.
    Enumerated sizes;
    // Naming a family lists its members instead of one entry per family, which is how the separate
    // sizes appear.
    EnumFontFamiliesA(dc, "Host Termora", collect, reinterpret_cast<LPARAM>(&sizes));
    EXPECT_GT(sizes.sizes.size(), 3u);
    // The pairs hold height first, then width, so this is the cell 12 high and 8 wide.
    EXPECT_NE(std::find(sizes.sizes.begin(), sizes.sizes.end(), std::pair<LONG, LONG>(12, 8)),
              sizes.sizes.end());

    int calls = 0;
    EXPECT_EQ(EnumFontsA(dc, nullptr, stop_at_first, reinterpret_cast<LPARAM>(&calls)), 0);
    EXPECT_EQ(calls, 1);
}

// The terminal lays its own faces' glyphs in cells it clips each row to: any ink outside the
// cell is lost on screen and overlaps the next row's on paper. Every character of the face,
// the underscore and the descenders included, at every size the face offers, drawn alone
// on a large surface, must ink nothing outside its cell.
TEST(OwnFaceCells, EveryGlyphInksOnlyItsCell) {
    // The cell starts at (32, 32), which leaves a margin on every side for stray ink to land in.
    // Cells must stay well under 64 pixels each way, or ink past the right or bottom would fall
    // off the surface unseen.
    constexpr int side = 96, origin = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory DC holds only a one-pixel monochrome bitmap, so a real surface must be selected
    // before anything is drawn.
    HBITMAP bitmap = CreateBitmap(side, side, 1, 32, nullptr);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const RECT all{0, 0, side, side};
    // The surface is read whole once a glyph, as 32-bit rows from the top.
    BITMAPINFO top_down{};
    // The negative height asks for rows from the top, so pixel (x, y) is at y * side + x. Rows of
    // 32-bit pixels need no padding.
    top_down.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(size_t(side * side));
    for (const char* face : {"Host Termora", "Terminal"}) {
        Enumerated offered;
        EnumFontFamiliesA(dc, face, collect, reinterpret_cast<LPARAM>(&offered));
        // With no sizes listed the loops below would check nothing and the test would pass.
        ASSERT_FALSE(offered.sizes.empty()) << face;
        for (const auto& [height, width] : offered.sizes) {
            for (int weight : {FW_NORMAL, FW_BOLD}) {
                // Height and width come straight from the enumeration; being a positive height, it
                // is the cell height that the bounds check below relies on.
                HFONT font = CreateFontA(height, width, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0,
                                         0, 0, FIXED_PITCH, face);
                HGDIOBJ old_font = SelectObject(dc, font);
                std::string outside;
                for (int code = 0x21; code <= 0xFF; ++code) {
                    if (code == 0x7F) continue;
                    // The surface is cleared for every glyph, so ink found outside the cell
                    // belongs to this character alone.
                    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                    const char c = char(code);
                    TextOutA(dc, origin, origin, &c, 1);
                    ASSERT_EQ(
                        GetDIBits(dc, bitmap, 0, side, pixels.data(), &top_down, DIB_RGB_COLORS),
                        side);
                    bool inked_outside = false;
                    for (int y = 0; y < side && !inked_outside; ++y)
                        for (int x = 0; x < side && !inked_outside; ++x) {
                            const bool inside = x >= origin && x < origin + width && y >= origin &&
                                                y < origin + height;
                            // The top byte of a 32-bit pixel carries no colour, so it is masked
                            // off before the comparison with white.
                            inked_outside =
                                !inside && (pixels[size_t(y * side + x)] & 0xFFFFFF) != 0xFFFFFF;
                        }
                    // Offending characters are collected, so one failure names them all for this
                    // face, size and weight.
                    if (inked_outside) outside += c;
                }
                EXPECT_EQ(outside, "") << face << " " << height << "x" << width << " weight "
                                       << weight << ": these ink outside their cell";
                SelectObject(dc, old_font);
                DeleteObject(font);
            }
        }
    }
    // The bitmap leaves the DC before it is deleted, and the DC goes last.
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
