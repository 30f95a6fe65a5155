// The GDI interface: device contexts, pens, brushes, fonts, bitmaps, regions, text and
// drawing, with the records and constants the suite uses.
#pragma once

#include "win/types.h"

extern "C" {

// Red lands in the low byte: RGB(0x12, 0x34, 0x56) is 0x00563412. The BYTE casts keep a component
// from spilling into its neighbour, so 256 becomes 0 and is not clamped to 255.
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
// The high byte tells the kinds of COLORREF apart: 0 for RGB, 1 for a palette index, 2 for
// PALETTERGB. PALETTEINDEX(3) is 0x01000003.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define GetRValue(rgb) (LOBYTE(rgb))
// The WORD cast drops blue before the shift: 0x00563412 becomes 0x3412, then 0x34.
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// Cannot be confused with a colour made by RGB, whose high byte is 0; white is 0x00FFFFFF.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// Region failures from SelectObject come back as this value, while other failures are null, so a
// check for null alone misses them.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// The numbers skip 9, so a loop from 0 to STOCK_LAST meets one index without an object. Stock
// objects belong to the system and need no DeleteObject.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19
#define STOCK_LAST 19

// Region results and CombineRgn modes.
#define ERROR 0
// An empty region is a successful result: test for ERROR, not for a small value. The RGN_ modes
// below reuse the same numbers in another parameter.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
// Polygon fill modes, which differ where outlines overlap: ALTERNATE fills between odd and even
// crossings, WINDING fills where the winding count is not zero.
#define ALTERNATE 1
#define WINDING 2

// Background modes, mapping modes, stretch modes.
#define TRANSPARENT 1
#define OPAQUE 2
#define MM_TEXT 1
// In the fixed-scale modes from here to MM_TWIPS y grows upwards, so drawing code written for
// MM_TEXT needs negative y values.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Binary raster operations (SetROP2).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations (BitBlt, PatBlt, StretchBlt).
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Pens.
#define PS_SOLID 0
// The broken styles apply to pens of width 1 or less; CreatePen draws a wider one solid.
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

// Brushes and hatches.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
// Says what a DIB's colour table holds: RGBQUAD entries, or with DIB_PAL_COLORS 16-bit indexes
// into the device context's palette.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Font weights, character sets, precisions, qualities, pitches and families.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define JOHAB_CHARSET 130
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define MAC_CHARSET 77
#define BALTIC_CHARSET 186
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define CLIP_MASK 0xf
#define CLIP_LH_ANGLES (1 << 4)
#define CLIP_TT_ALWAYS (2 << 4)
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// Families sit in the high four bits so that one byte also carries the pitch: FF_SWISS |
// VARIABLE_PITCH is 0x20 | 0x02 = 0x22.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// In TEXTMETRIC the pitch bit is inverted: set means variable pitch.
#define TMPF_FIXED_PITCH 0x01
// These flags share tmPitchAndFamily with the family. 0x27 reads as FF_SWISS with the variable,
// vector and TrueType bits set.
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
// Counts the terminator, so a face name has at most 31 characters.
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

// Text alignment and ExtTextOut options.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, as TA_BASELINE (24) contains TA_BOTTOM (8). Mask the whole group and
// compare: (align & TA_CENTER) == TA_RIGHT tells right from centred.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// This and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing: DrawText stores the needed size in the rectangle, which is why its
// rect parameter is not const.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Writes the shortened string back into the caller's buffer although DrawTextA takes an LPCSTR, so
// the text must be writable and have room for the added ellipsis.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// GetDeviceCaps indexes and answers.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
// Colour depth is BITSPIXEL times PLANES; one of them alone can understate it.
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
// Pixels per logical inch, the factor from points to font height: 12 points at 96 are 12 * 96 / 72
// = 16 pixels, given as lfHeight -16.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
// A printer's origin is the corner of its printable area, so subtract these offsets from positions
// measured from the paper's edge.
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
// Answers to TECHNOLOGY, not DrawText formats in spite of the shared prefix: DT_RASPRINTER and
// DT_RIGHT are both 2.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6
// Bits of the RASTERCAPS answer; the TC_, CC_, LC_, PC_ and CP_ groups below belong to the text,
// curve, line, polygon and clip queries in the same way.
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define TC_OP_CHARACTER 0x00000001
#define TC_CP_STROKE 0x00000004
#define TC_SA_DOUBLE 0x00000020
#define TC_SA_INTEGER 0x00000040
#define TC_SA_CONTIN 0x00000080
#define TC_UA_ABLE 0x00000800
#define TC_SO_ABLE 0x00001000
#define TC_RA_ABLE 0x00002000
#define CC_NONE 0
#define LC_NONE 0
#define LC_POLYLINE 2
#define PC_NONE 0
#define PC_POLYGON 1
#define PC_RECTANGLE 2
#define CP_RECTANGLE 1

// DIB compression.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// Three DWORD masks for red, green and blue follow the header, and the pixels are read through
// them.
#define BI_BITFIELDS 3L

typedef struct tagLOGPEN {
    UINT lopnStyle;
    // A POINT whose x is the width; y is not used.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN,
    // ignored for BS_SOLID. It is pointer-sized so that a handle fits.
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGFONTA {
    // The sign selects what is measured: negative for the character height, positive for the cell
    // height with internal leading, 0 for a default size.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, counter-clockwise: 900 makes text run upwards.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;
typedef PLOGFONTA PLOGFONT;

typedef struct tagENUMLOGFONTA {
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
} ENUMLOGFONTA, *LPENUMLOGFONTA;
typedef ENUMLOGFONTA ENUMLOGFONT;
typedef LPENUMLOGFONTA LPENUMLOGFONT;

typedef struct tagTEXTMETRICA {
    // The sum of ascent and descent. Subtracting tmInternalLeading gives the character height, the
    // size a negative lfHeight asks for; line spacing adds tmExternalLeading.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;
typedef PTEXTMETRICA PTEXTMETRIC;

// Repeats TEXTMETRICA's fields in the same order before its own, so an enumeration callback can
// cast its metrics pointer to this type when the font type has TRUETYPE_FONTTYPE. The shared part
// must stay identical.
typedef struct tagNEWTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICA, *LPNEWTEXTMETRICA;
typedef NEWTEXTMETRICA NEWTEXTMETRIC;
typedef LPNEWTEXTMETRICA LPNEWTEXTMETRIC;
#define NTM_REGULAR 0x00000040
#define NTM_BOLD 0x00000020
#define NTM_ITALIC 0x00000001

// Returning 0 ends the enumeration, and any other value continues it. The LOGFONTA pointer can be
// cast to ENUMLOGFONTA for the full name and style.
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM);
typedef FONTENUMPROCA FONTENUMPROC;
typedef FONTENUMPROCA OLDFONTENUMPROC;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included; step by this and not by a value computed
    // from bmWidth.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
    // Blue comes first, the reverse of COLORREF's byte order, so copying one over the other swaps
    // red and blue.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive means the first row in memory is the bottom one, negative means top-down. Rows are
    // padded to 4 bytes: 10 pixels at 24 bits take 30 bytes and occupy 32.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // With 8 bits per pixel or fewer, 0 stands for a full table: 256 colours at 8 bits.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry but used as a table of varying length: 256 colours need 40 + 256 * 4
    // = 1064 bytes, so allocate for the table and not sizeof(BITMAPINFO).
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
// Two-byte packing keeps bfSize at offset 2 and the record at 14 bytes, as stored in the file;
// default alignment would move bfSize to 4 and make it 16.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    // Counted from the start of the file: an 8-bit image with a full table has its pixels at 14 +
    // 40 + 1024 = 1078.
    DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // The first of palNumEntries entries; the caller allocates room for the others behind the
    // structure.
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

// Tells CreateDIBitmap to fill the new bitmap from bits and info; without it the contents are
// undefined.
#define CBM_INIT 0x04L

// Device contexts.
KVT_API HDC WINAPI CreateCompatibleDC(HDC hdc);
KVT_API HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
// An information context answers queries such as GetDeviceCaps and text metrics but is not for
// drawing; release it with DeleteDC too.
KVT_API HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
#define CreateDC CreateDCA
#define CreateIC CreateICA
KVT_API BOOL WINAPI DeleteDC(HDC hdc);
KVT_API int WINAPI SaveDC(HDC hdc);
// A positive value names a state returned by SaveDC, a negative one counts back from now, so -1
// undoes the latest save. States saved after the restored one are lost.
KVT_API BOOL WINAPI RestoreDC(HDC hdc, int saved);
KVT_API int WINAPI GetDeviceCaps(HDC hdc, int index);
KVT_API COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);
KVT_API DWORD WINAPI GetObjectType(HGDIOBJ object);
KVT_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);

// Objects.
KVT_API HGDIOBJ WINAPI GetStockObject(int index);
// Returns the object it replaces; keep that and select it back before deleting your own, because a
// pen or brush must not be deleted while a device context holds it. For a region the result is a
// region code instead.
KVT_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
KVT_API BOOL WINAPI DeleteObject(HGDIOBJ object);
// A null buffer returns the size needed. For a bitmap made by CreateDIBSection, a buffer of
// sizeof(DIBSECTION) gets the full record and a smaller one just the BITMAP.
KVT_API int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
#define GetObject GetObjectA
KVT_API HPEN WINAPI CreatePen(int style, int width, COLORREF color);
KVT_API HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
KVT_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
KVT_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
KVT_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
KVT_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
KVT_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
KVT_API UINT WINAPI RealizePalette(HDC hdc);

// Attributes.
KVT_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
KVT_API COLORREF WINAPI GetTextColor(HDC hdc);
KVT_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
KVT_API COLORREF WINAPI GetBkColor(HDC hdc);
KVT_API int WINAPI SetBkMode(HDC hdc, int mode);
KVT_API int WINAPI GetBkMode(HDC hdc);
KVT_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
KVT_API int WINAPI SetROP2(HDC hdc, int rop2);
KVT_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous);
KVT_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous);
// Converts in place under the current mapping mode and origins, so set those first.
KVT_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT points, int count);

// Regions and clipping.
KVT_API HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
KVT_API HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fill_mode);
// dest must already be a region; its old contents are replaced, and it may be one of the sources.
KVT_API int WINAPI CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
KVT_API int WINAPI GetRgnBox(HRGN region, LPRECT rect);
KVT_API BOOL WINAPI PtInRegion(HRGN region, int x, int y);
KVT_API BOOL WINAPI FillRgn(HDC hdc, HRGN region, HBRUSH brush);
// Works on a copy, so the caller still owns the region and may delete it afterwards; a null region
// removes the clipping.
KVT_API int WINAPI SelectClipRgn(HDC hdc, HRGN region);
KVT_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
KVT_API int WINAPI GetClipBox(HDC hdc, LPRECT rect);
KVT_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// Lines and shapes.
KVT_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
// Draws from the current position up to but not including (x, y), then makes that the new
// position; a line that needs its last pixel goes one further.
KVT_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
KVT_API BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count);
// Closes the figure from the last point to the first and fills it with the current brush, whereas
// Polyline does neither.
KVT_API BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count);
KVT_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
KVT_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
KVT_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
// Leaves out the rectangle's right column and bottom row, so rectangles that share an edge do not
// overlap.
KVT_API int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
KVT_API int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
KVT_API BOOL WINAPI InvertRect(HDC hdc, const RECT* rect);
// Drawn by exclusive or, so a second call with the same rectangle removes it; the calls must be
// paired.
KVT_API BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect);

// 3-D edges: an outer and an inner line, each raised or sunken, on the sides asked for.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// One outer and one inner line of opposite kinds: 0x0002 | 0x0004 = 0x0006 for etched, 0x0001 |
// 0x0008 = 0x0009 for a bump.
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Shrinks the caller's rectangle to the area inside the edge, which is why DrawEdge takes a
// non-const rect.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000
KVT_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);

// The standard controls' parts, drawn as the window system draws them.
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
// The low values repeat from one part type to another: 0x0001 is DFCS_CAPTIONMIN with DFC_CAPTION
// and DFCS_SCROLLDOWN with DFC_SCROLL. The flags from DFCS_INACTIVE up are added to them.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000
KVT_API BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state);

// Blits.
KVT_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
KVT_API BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx,
                           int sy, DWORD rop);
// Widths or heights of opposite sign in source and destination mirror the image along that axis.
KVT_API BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx,
                               int sy, int swidth, int sheight, DWORD rop);

// Bitmaps and DIBs.
KVT_API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                                    const void* bits);
// Pass a window's or printer's context: a fresh memory context holds a one-pixel monochrome
// bitmap, and a bitmap compatible with it is monochrome too.
KVT_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
KVT_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                                      const void* bits, const BITMAPINFO* info, UINT usage);
// Stores the address of the pixels in *bits. With a null section the system owns that memory and
// frees it in DeleteObject, so the pointer dies with the bitmap.
KVT_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                        HANDLE section, DWORD offset);
// Null bits with biBitCount 0 fills in the header alone, which gives the size for a second call.
// The bitmap must not be selected into a device context during the call.
KVT_API int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                             LPBITMAPINFO info, UINT usage);
KVT_API int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage);
KVT_API int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sx,
                                     int sy, UINT start, UINT lines, const void* bits,
                                     const BITMAPINFO* info, UINT usage);
// Drawing calls may be batched; call this before touching a DIB section's pixels directly, or
// pending output may not be there yet.
KVT_API BOOL WINAPI GdiFlush(void);

// Fonts and text.
KVT_API HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                                 DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                                 DWORD out_precision, DWORD clip_precision, DWORD quality,
                                 DWORD pitch_and_family, LPCSTR face);
KVT_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
KVT_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics);
#define GetTextMetrics GetTextMetricsA
KVT_API int WINAPI GetTextFaceA(HDC hdc, int size, LPSTR face);
#define GetTextFace GetTextFaceA
KVT_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size);
KVT_API BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR text, int length, LPSIZE size);
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPointA
// Writes last - first + 1 values, both ends included: characters 32 to 126 need room for 95 INTs.
KVT_API BOOL WINAPI GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths);
KVT_API BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths);
#define GetCharWidth GetCharWidthA
#define GetCharWidth32 GetCharWidth32A
// Takes a count and does not look for a terminator, so length must not exceed the text.
KVT_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
#define TextOut TextOutA
// dx gives the advance after each character, one entry for each of length characters; null uses
// the font's widths. rect is used with ETO_OPAQUE or ETO_CLIPPED.
KVT_API BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                                UINT length, const INT* dx);
#define ExtTextOut ExtTextOutA
// A length of -1 means the text ends with a terminator; the result is the height of the text.
KVT_API int WINAPI DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format);
#define DrawText DrawTextA
// With a null family the callback gets one font of each family; with a name it gets that family's
// styles.
KVT_API int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);
KVT_API int WINAPI EnumFontsA(HDC hdc, LPCSTR face, FONTENUMPROCA proc, LPARAM data);
#define EnumFontFamilies EnumFontFamiliesA
#define EnumFonts EnumFontsA

} // extern "C"
