// Text and raw printing of a collected file through the spooler's print-job helpers.
#include "print_files.h"

#include "print_page.h"

#include "cmkvt32.h"
#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <array>
#include <optional>
#include <string_view>

namespace trmvue32 {

namespace {

constexpr char kDocumentName[] = "Telnet Termora Print";
constexpr char kPrinterFace[] = "Host Termora";
constexpr std::size_t kRawBlock = 256;

std::optional<std::string> read_whole_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    std::array<char, 4096> chunk;
    DWORD got = 0;
    while (ReadFile(file, chunk.data(), DWORD(chunk.size()), &got, nullptr) && got > 0)
        bytes.append(chunk.data(), got);
    CloseHandle(file);
    return bytes;
}

HFONT make_font(int height, int width, int weight, bool underline) {
    return CreateFontA(height, width, 0, 0, weight, FALSE, underline ? TRUE : FALSE, FALSE, 0, 0, 0,
                       0, FIXED_PITCH, kPrinterFace);
}

struct FittedFont {
    HFONT font = nullptr;
    int columns = 0;
    int lines = 0;
    int char_width = 0;
    int line_height = 0;
};

// Grows the cell count until a font fits the page; failing that, shrinks it down to half.
FittedFont fit_font(HDC printer, TextPageSize page) {
    const int width = GetDeviceCaps(printer, HORZRES);
    const int height = GetDeviceCaps(printer, VERTRES);
    const auto try_font = [&](int c, int l, int lines_needed, FittedFont& out, bool& width_fits,
                              bool& height_fits) {
        HFONT font = make_font(height / l, width / c, 0, false);
        HGDIOBJ old = SelectObject(printer, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(printer, &metrics);
        SelectObject(printer, old);
        width_fits = width >= metrics.tmAveCharWidth * c;
        height_fits = (metrics.tmHeight + metrics.tmExternalLeading) * lines_needed <= height;
        if (width_fits && height_fits) {
            out = {font, 0, 0, int(metrics.tmAveCharWidth),
                   int(metrics.tmHeight + metrics.tmExternalLeading)};
            return true;
        }
        DeleteObject(font);
        return false;
    };
    FittedFont fitted;
    bool width_fits = false;
    bool height_fits = false;
    for (int c = page.columns, l = page.lines; c < 2 * page.columns && l < 2 * page.lines;) {
        if (try_font(c, l, page.lines, fitted, width_fits, height_fits)) {
            fitted.columns = page.columns;
            fitted.lines = page.lines;
            return fitted;
        }
        if (!width_fits) ++c;
        if (!height_fits) ++l;
    }
    for (int c = page.columns, l = page.lines; c > page.columns / 2 && l > page.lines / 2;) {
        if (try_font(c, l, l, fitted, width_fits, height_fits)) {
            fitted.columns = c;
            fitted.lines = l;
            return fitted;
        }
        if (!width_fits) --c;
        if (!height_fits) --l;
    }
    return {};
}

void print_page(HDC printer, const PrintPage& page, const std::array<HFONT, 5>& fonts,
                const FittedFont& fitted, int left) {
    for (int l = 0; l < page.lines(); ++l) {
        const int y = fitted.line_height * l;
        if (!page.flagged(l)) {
            SelectObject(printer, fonts[kPrintNormal]);
            const std::string text = page.line_text(l);
            TextOutA(printer, left, y, text.c_str(), int(text.size()));
            continue;
        }
        for (int c = 0; c < page.columns();) {
            const std::uint8_t attribute = page.cell(l, c).attribute;
            std::string run;
            const int first = c;
            while (c < page.columns() && page.cell(l, c).attribute == attribute)
                run += page.cell(l, c++).character;
            const std::size_t font = attribute >= kPrintNormal && attribute <= kPrintBoldUnderline
                                         ? attribute
                                         : std::size_t(kPrintNormal);
            SelectObject(printer, fonts[font]);
            TextOutA(printer, left + fitted.char_width * first, y, run.c_str(), int(run.size()));
        }
    }
}

} // namespace

TextPageSize ConfiguredTextPage() {
    TextPageSize page;
    page.columns = int(GetProfileIntKVT("HostTermora", "CharsPerLine", 80, 0, 0));
    page.lines = int(GetProfileIntKVT("HostTermora", "LinesPerPrintPage", 66, 0, 0));
    if (page.columns < 1) page.columns = 80;
    if (page.lines < 1) page.lines = 66;
    return page;
}

bool PrintTextFile(HDC printer, const std::string& path, TextPageSize page) {
    if (!printer) return false;
    FittedFont fitted = fit_font(printer, page);
    if (!fitted.font) {
        DeleteFileA(path.c_str());
        return false;
    }
    std::array<HFONT, 5> fonts{};
    fonts[kPrintNormal] = fitted.font;
    {
        HGDIOBJ old = SelectObject(printer, fitted.font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(printer, &metrics);
        SelectObject(printer, old);
        fonts[kPrintBold] = make_font(metrics.tmHeight, metrics.tmAveCharWidth, FW_BOLD, false);
        fonts[kPrintUnderline] = make_font(metrics.tmHeight, metrics.tmAveCharWidth, 400, true);
        fonts[kPrintBoldUnderline] =
            make_font(metrics.tmHeight, metrics.tmAveCharWidth, FW_BOLD, true);
    }
    const int left = (GetDeviceCaps(printer, HORZRES) - fitted.char_width * fitted.columns) / 2;
    HGDIOBJ original = SelectObject(printer, fitted.font);
    StartPrintKVT(printer, kDocumentName);
    const std::optional<std::string> text = read_whole_file(path);
    if (text) {
        PrintPage grid(fitted.lines, fitted.columns);
        std::size_t position = 0;
        bool first = true;
        for (;;) {
            grid.clear();
            if (!grid.read(*text, position)) break;
            if (!first) {
                EndPage(printer);
                NewPageKVT(printer);
            }
            first = false;
            print_page(printer, grid, fonts, fitted, left);
        }
    }
    DeleteFileA(path.c_str());
    EndPrintJobKVT(printer, 0);
    SelectObject(printer, original);
    for (HFONT font : fonts)
        if (font) DeleteObject(font);
    return text.has_value();
}

bool PrintRawFile(HDC printer, const std::string& path) {
    if (!printer) return false;
    const std::optional<std::string> bytes = read_whole_file(path);
    if (!bytes) {
        DeleteFileA(path.c_str());
        return false;
    }
    std::string_view data = *bytes;
    for (std::string_view tail : {std::string_view("\x1b[4i"), std::string_view("\x9b\x34i")}) {
        if (data.ends_with(tail)) {
            data.remove_suffix(tail.size());
            break;
        }
    }
    StartPreFormatPrintJobKVT(printer, kDocumentName, 0);
    for (std::size_t at = 0; at < data.size(); at += kRawBlock) {
        const std::string_view block = data.substr(at, kRawBlock);
        PrintPostScriptLineKVT(printer, block.data(), int(block.size()));
    }
    DeleteFileA(path.c_str());
    EndPreFormatPrintJobKVT(printer, FALSE);
    return true;
}

} // namespace trmvue32
