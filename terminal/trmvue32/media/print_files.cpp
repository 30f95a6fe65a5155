// Text and raw printing of a collected file through the spooler's print-job helpers.
#include "print_files.h"

#include "print_page.h"

#include "cmkvt32.h"
#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

namespace trmvue32 {

namespace {

// Prints a collected file as laid-out text or as plain bytes, inside a spooler job that the abort
// hooks can cancel. For text, a font is first fitted to the configured page, then one grid is
// filled and drawn page after page. For raw output, the terminal's own closing sequence is cut off
// and the rest goes out in small blocks. Both paths close the file before deleting it, then look
// at the abort state once more to choose between dropping and finishing the job.
constexpr char kDocumentName[] = "Telnet Termora Print";
constexpr char kPrinterFace[] = "Host Termora";
constexpr std::size_t kRawBlock = 256;

// The collected file, read a block at a time.
class FileBytes {
  public:
    explicit FileBytes(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~FileBytes() {
        if (open()) CloseHandle(file_);
    }
    // A copy would close the same handle a second time.
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool open() const { return file_ != INVALID_HANDLE_VALUE; }
    // Serves single bytes from the block and refills it when it is used up. Going through unsigned
    // char keeps byte 0xFF at 255, apart from the -1 that means the end.
    int next() {
        if (at_ == held_ && !refill()) return -1;
        return static_cast<unsigned char>(block_[at_++]);
    }
    // Up to `limit` bytes; 0 at the end.
    std::size_t read(char* out, std::size_t limit) {
        DWORD got = 0;
        // A failed read counts as the end of the file, so the callers' loops stop.
        if (!ReadFile(file_, out, DWORD(limit), &got, nullptr)) return 0;
        return got;
    }
    // Joins the two halves of the size: high 1 with low 0 is 4294967296 bytes, where the low half
    // alone would say 0.
    std::uint64_t size() const {
        DWORD high = 0;
        const DWORD low = GetFileSize(file_, &high);
        return (std::uint64_t(high) << 32) | low;
    }
    // The last bytes of the file (fewer when it is shorter); the read position goes back to
    // the start.
    std::string tail(std::size_t count) {
        const std::uint64_t length = size();
        // The limit keeps the seek from going before the start of a short file, which would fail:
        // a 2-byte file asked for 4 bytes seeks back by 2.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(count, length));
        std::string out(n, '\0');
        const LONG back = -LONG(n);
        SetFilePointer(file_, back, nullptr, FILE_END);
        out.resize(read(out.data(), n));
        // This rewinds the file but does not empty the block that next reads from, so tail belongs
        // before the first call of next.
        SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
        return out;
    }

  private:
    bool refill() {
        at_ = 0;
        held_ = read(block_.data(), block_.size());
        return held_ > 0;
    }

    HANDLE file_;
    std::array<char, 4096> block_{};
    std::size_t at_ = 0;
    std::size_t held_ = 0;
};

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
        // A width of 2400 units and 80 columns asks for characters 30 wide. The font mapper may
        // choose another size, so the fit is judged by the metrics of the font it selected.
        HFONT font = make_font(height / l, width / c, 0, false);
        HGDIOBJ old = SelectObject(printer, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(printer, &metrics);
        // A font must not be deleted while it is selected, so the old one goes back before the
        // DeleteObject below.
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
    // More cells ask for a smaller font, while the height has to hold only the configured lines.
    // An 80 by 66 page tries at most 159 columns and 131 lines. Only the direction that overflowed
    // moves, and after a failed try at least one does, so the loop ends.
    for (int c = page.columns, l = page.lines; c < 2 * page.columns && l < 2 * page.lines;) {
        if (try_font(c, l, page.lines, fitted, width_fits, height_fits)) {
            fitted.columns = page.columns;
            fitted.lines = page.lines;
            return fitted;
        }
        if (!width_fits) ++c;
        if (!height_fits) ++l;
    }
    // Now the page gives up cells instead: 80 by 66 may come down to 41 by 34, and the height is
    // checked against the reduced lines. The grid must therefore be built from the returned
    // counts, not the configured ones.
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

// Draws a line without attributes in one call and a flagged line in runs of equal attribute. Each
// run is placed from its first column, so a bold font of slightly different width cannot shift the
// runs after it.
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
            // Ten normal cells followed by four bold ones give two runs, the second drawn at left
            // plus ten character widths.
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
    // With a count below 1 both loops of fit_font would be skipped and the file deleted as unfit
    // for the page, so the defaults stand in.
    if (page.columns < 1) page.columns = 80;
    if (page.lines < 1) page.lines = 66;
    return page;
}

bool PrintTextFile(HDC printer, const std::string& path, TextPageSize page, PrintHooks& hooks) {
    if (!printer) {
        hooks.report_cannot_print(hooks.owner(), hooks.title());
        return false;
    }
    FittedFont fitted = fit_font(printer, page);
    if (!fitted.font) {
        DeleteFileA(path.c_str());
        hooks.report_page_unfit();
        return false;
    }
    // Indexed by the print attribute, whose values start at 1; slot 0 stays null and is skipped
    // when the fonts are deleted.
    std::array<HFONT, 5> fonts{};
    fonts[kPrintNormal] = fitted.font;
    {
        HGDIOBJ old = SelectObject(printer, fitted.font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(printer, &metrics);
        SelectObject(printer, old);
        // The variants ask for the measured size of the fitted font, not the requested one, to
        // stay close to the same cells.
        fonts[kPrintBold] = make_font(metrics.tmHeight, metrics.tmAveCharWidth, FW_BOLD, false);
        fonts[kPrintUnderline] = make_font(metrics.tmHeight, metrics.tmAveCharWidth, 400, true);
        fonts[kPrintBoldUnderline] =
            make_font(metrics.tmHeight, metrics.tmAveCharWidth, FW_BOLD, true);
    }
    const auto delete_fonts = [&] {
        for (HFONT font : fonts)
            if (font) DeleteObject(font);
    };
    // Half of the unused width goes to the left: 2400 units less 80 characters of 29 leave 80, a
    // margin of 40.
    const int left = (GetDeviceCaps(printer, HORZRES) - fitted.char_width * fitted.columns) / 2;
    // A configured page too large to hold in memory prints nothing rather than failing later.
    std::optional<PrintPage> grid;
    try {
        grid.emplace(fitted.lines, fitted.columns);
    } catch (const std::bad_alloc&) {
        // No job has been started yet, so only the file and the fonts have to be cleaned up.
        DeleteFileA(path.c_str());
        delete_fonts();
        return false;
    }
    HGDIOBJ original = SelectObject(printer, fitted.font);
    hooks.begin_abortable(hooks.owner(), printer);
    StartPrintKVT(printer, kDocumentName);
    bool printed = false;
    {
        // The inner block closes the file before DeleteFileA: it is opened without delete sharing,
        // so deleting it while open would fail.
        FileBytes file(path);
        if (!file.open()) {
            hooks.report_file_unreadable();
        } else {
            printed = true;
            bool first = true;
            while (!hooks.aborted()) {
                grid->clear();
                if (!grid->read([&] { return file.next(); })) break;
                // The next page is started only once there is something for it: a job ends
                // on its last printed page, never on a blank one.
                if (!first) {
                    EndPage(printer);
                    NewPageKVT(printer);
                }
                first = false;
                print_page(printer, *grid, fonts, fitted, left);
            }
        }
    }
    DeleteFileA(path.c_str());
    // Asked once, so that the way the job ends and the returned result agree.
    const bool aborted = hooks.aborted();
    if (aborted)
        AbortDoc(printer);
    else
        EndPrintJobKVT(printer, 0);
    hooks.end_abortable(hooks.owner());
    // Takes the fitted font out of the device context, so that delete_fonts can delete it.
    SelectObject(printer, original);
    delete_fonts();
    return printed && !aborted;
}

bool PrintRawFile(HDC printer, const std::string& path, PrintHooks& hooks) {
    if (!printer) {
        hooks.report_cannot_print(hooks.owner(), hooks.title());
        return false;
    }
    hooks.begin_abortable(hooks.owner(), printer);
    StartPreFormatPrintJobKVT(printer, kDocumentName, 0);
    bool sent = false;
    {
        FileBytes file(path);
        if (!file.open()) {
            hooks.report_file_unreadable();
        } else {
            // The printer-controller-off sequence that ended the capture is the terminal's,
            // not the printer's.
            std::uint64_t length = file.size();
            // Four bytes hold either form: the escape form has four, the single-byte one three.
            // The digit 4 is written as \x34 there because a plain 4 after \x9b would be read as
            // part of the same hex escape.
            const std::string tail = file.tail(4);
            for (std::string_view off :
                 {std::string_view("\x1b[4i"), std::string_view("\x9b\x34i")})
                if (std::string_view(tail).ends_with(off)) {
                    // Of 1000 bytes ending in the escape form 996 remain, sent as three blocks of
                    // 256 and one of 228.
                    length -= off.size();
                    break;
                }
            std::array<char, kRawBlock> block{};
            sent = true;
            while (!hooks.aborted() && length > 0) {
                const std::size_t n = file.read(
                    block.data(), std::size_t(std::min<std::uint64_t>(length, kRawBlock)));
                // The file gave fewer bytes than its size promised; length would stay above zero
                // and the loop would not end.
                if (n == 0) break;
                PrintPostScriptLineKVT(printer, block.data(), int(n));
                length -= n;
            }
        }
    }
    DeleteFileA(path.c_str());
    const bool aborted = hooks.aborted();
    if (aborted)
        AbortDoc(printer);
    else
        EndPreFormatPrintJobKVT(printer, FALSE);
    hooks.end_abortable(hooks.owner());
    return sent && !aborted;
}

} // namespace trmvue32
