// EnumFontFamilies and EnumFonts: the suite's own faces as raster faces in their cell
// sizes, and the fontconfig families as scalable faces with one entry per style.
#include "dc.h"
#include "font_faces.h"
#include "font_match.h"

#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <set>
#include <string>
#include <strings.h>

using namespace kvt::gdi;

namespace {

// Reports fonts to a callback, either one entry per face or family, or the details of one named
// face. Names are tried against the suite's own faces first and then against a list built afresh
// from fontconfig, which groups the installed fonts by family name. Each entry becomes a LOGFONT
// that is realized, so the metrics handed to the callback are those a program would get by
// creating that font. A callback returning 0 ends the enumeration at once, and that 0 is passed
// on.
struct Style {
    std::string name;
    bool bold = false;
    bool italic = false;
    bool mono = false;
};

struct Family {
    std::string name;
    std::vector<Style> styles;
    bool mono = false;
};

// The empty pattern matches every installed font, and the object set names the properties to bring
// back. Strings read from a font belong to the set, so they are copied before it is destroyed.
std::vector<Family> fontconfig_families() {
    std::vector<Family> families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return families;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
        Style style;
        FcChar8* style_name = nullptr;
        if (FcPatternGetString(font, FC_STYLE, 0, &style_name) == FcResultMatch)
            style.name = reinterpret_cast<const char*>(style_name);
        // A property the font lacks leaves its default in place: regular, upright, not monospaced.
        double weight = FC_WEIGHT_REGULAR;
        FcPatternGetDouble(font, FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN, spacing = 0;
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        style.bold = weight >= FC_WEIGHT_DEMIBOLD;
        style.italic = slant != FC_SLANT_ROMAN;
        style.mono = spacing >= FC_MONO;
        std::string name = reinterpret_cast<const char*>(family);
        auto it = std::find_if(families.begin(), families.end(),
                               [&](const Family& f) { return f.name == name; });
        // The first font seen of a family decides whether the whole family counts as monospaced.
        if (it == families.end()) {
            families.push_back(Family{name, {}, style.mono});
            it = families.end() - 1;
        }
        it->styles.push_back(style);
    }
    FcFontSetDestroy(set);
    std::sort(families.begin(), families.end(),
              [](const Family& a, const Family& b) { return a.name < b.name; });
    return families;
}

// Realizes the font, describes it in the extended structures and returns what the callback
// returned. The structures live on this stack frame, so the pointers are good only during the
// call.
int report(const LOGFONTA& log, const std::string& style, DWORD type, FONTENUMPROCA proc,
           LPARAM data) {
    auto font = realize_font(log);
    ENUMLOGFONTA elf{};
    elf.elfLogFont = log;
    const TEXTMETRICA& tm = font->metrics;
    std::string full =
        std::string(log.lfFaceName) + (style.empty() || style == "Regular" ? "" : " " + style);
    // The structure starts zeroed and one byte is held back, so a long name is cut but still
    // terminated.
    std::strncpy(reinterpret_cast<char*>(elf.elfFullName), full.c_str(), LF_FULLFACESIZE - 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfStyle), style.c_str(), LF_FACESIZE - 1);
    NEWTEXTMETRICA ntm{};
    // NEWTEXTMETRIC begins with the same fields as TEXTMETRIC, so one copy fills the common part.
    std::memcpy(&ntm, &tm, sizeof(TEXTMETRICA));
    ntm.ntmFlags = (tm.tmItalic ? NTM_ITALIC : 0) | (tm.tmWeight >= FW_BOLD ? NTM_BOLD : 0);
    if (!ntm.ntmFlags) ntm.ntmFlags = NTM_REGULAR;
    ntm.ntmSizeEM = UINT(tm.tmHeight - tm.tmInternalLeading);
    ntm.ntmCellHeight = UINT(tm.tmHeight);
    ntm.ntmAvgWidth = UINT(tm.tmAveCharWidth);
    return proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&ntm), type, data);
}

LOGFONTA own_face_log(const OwnFace& face, const CellSize& size) {
    LOGFONTA log{};
    log.lfHeight = size.height;
    log.lfWidth = size.width;
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = face.charset;
    log.lfOutPrecision = OUT_RASTER_PRECIS;
    log.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    // The name is a string_view, hence the copy by length; the zeroed buffer supplies the
    // terminator.
    std::memcpy(log.lfFaceName, face.name.data(),
                std::min<size_t>(face.name.size(), LF_FACESIZE - 1));
    return log;
}

LOGFONTA family_log(const Family& family, const Style& style) {
    LOGFONTA log{};
    log.lfHeight = 16;
    log.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    log.lfItalic = style.italic;
    log.lfCharSet = ANSI_CHARSET;
    log.lfOutPrecision = OUT_STROKE_PRECIS;
    log.lfClipPrecision = CLIP_STROKE_PRECIS;
    log.lfQuality = DRAFT_QUALITY;
    log.lfPitchAndFamily =
        BYTE((family.mono ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS));
    std::strncpy(log.lfFaceName, family.name.c_str(), LF_FACESIZE - 1);
    return log;
}

// Returns the last callback result, or 1 when the name matches nothing and the callback was never
// called.
int enumerate(HDC hdc, LPCSTR name, FONTENUMPROCA proc, LPARAM data) {
    if (!find_dc(hdc) || !proc) return 0;
    int result = 1;
    if (!name || !*name) {
        for (const OwnFace& face : own_faces) {
            // Without a name each own face appears once, in the third of its sizes, 12 by 8;
            // naming the face lists all of them.
            result = report(own_face_log(face, own_face_sizes[2]), "Regular", RASTER_FONTTYPE, proc,
                            data);
            if (!result) return 0;
        }
        for (const Family& family : fontconfig_families()) {
            // front() is valid because a family is created only together with its first style.
            result = report(family_log(family, family.styles.front()), family.styles.front().name,
                            TRUETYPE_FONTTYPE, proc, data);
            if (!result) return 0;
        }
        return result;
    }
    if (const OwnFace* face = find_own_face(name)) {
        for (const CellSize& size : own_face_sizes) {
            result = report(own_face_log(*face, size), "Regular", RASTER_FONTTYPE, proc, data);
            if (!result) return 0;
        }
        return result;
    }
    for (const Family& family : fontconfig_families()) {
        // Families are grouped by exact name but looked up without regard to case, so the loop
        // goes on after a match.
        if (strcasecmp(family.name.c_str(), name) != 0) continue;
        for (const Style& style : family.styles) {
            result = report(family_log(family, style), style.name, TRUETYPE_FONTTYPE, proc, data);
            if (!result) return 0;
        }
    }
    return result;
}

} // namespace

extern "C" {

KVT_API int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
    return enumerate(hdc, family, proc, data);
}

KVT_API int WINAPI EnumFontsA(HDC hdc, LPCSTR face, FONTENUMPROCA proc, LPARAM data) {
    return enumerate(hdc, face, proc, data);
}

} // extern "C"
