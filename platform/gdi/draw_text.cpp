// DrawText: formatted text in a rectangle with alignment, line and word breaks, tab
// expansion, mnemonic prefixes, end ellipses and DT_CALCRECT measuring.
#include "raster.h"
#include "text_layout.h"

#include "win/kernel/errors.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kvt::gdi {
namespace {

// Lays out text in a rectangle, then measures or draws it. The input is cut into paragraphs at
// line breaks, and each paragraph has its tabs expanded and is wrapped; each resulting piece then
// loses its ampersand markers and may be shortened with dots. What comes out is a list of lines,
// each holding the text as shown and the position of its mnemonic. DT_CALCRECT stops after
// measuring that list, while drawing walks it once more with the DC's text alignment replaced for
// the duration.
struct Line {
    std::string text;
    int prefix_at = -1; // byte index of the underlined mnemonic in text, or -1
};

// Removes mnemonic markers: "&x" underlines x, "&&" is a literal ampersand.
Line strip_prefix(std::string_view text, bool hide_prefix) {
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
        // An ampersand at the very end has nothing to mark and is kept as text.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // Only the first mnemonic of a line counts. The index is taken before the character is
            // appended, so "Save &As" gives "Save As" with index 5.
            if (text[i] != '&' && line.prefix_at < 0 && !hide_prefix)
                line.prefix_at = int(line.text.size());
        }
        line.text.push_back(text[i]);
    }
    return line;
}

// Tab stops lie at pixel multiples of tab_width from the start of the paragraph, so the text so
// far is measured again at each tab.
std::string expand_tabs(std::string_view text, DeviceContext& dc, int tab_chars) {
    std::string out;
    int average = dc.font().metrics.tmAveCharWidth;
    int tab_width = std::max(1, tab_chars * average);
    for (char c : text) {
        if (c != '\t') {
            out.push_back(c);
            continue;
        }
        int width = text_extent(dc, out).cx;
        // The next stop is strictly to the right: with stops every 64 pixels, text 70 wide goes to
        // 128, and so does text exactly 64 wide.
        int next = (width / tab_width + 1) * tab_width;
        // At least one space goes in, and the last one may end a little past the stop.
        do out.push_back(' ');
        while (text_extent(dc, out).cx < next);
    }
    return out;
}

// CR, LF and CR LF each end one line. Text ending in a break yields a final empty line, and empty
// text yields one empty line. The views point into the caller's text, which has to outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Breaks a paragraph at spaces so that each line fits the width; a word wider than the
// width stays whole on its own line. The paragraph's leading spaces stay (text lined up by
// them keeps its place); a line that a break starts begins at its first word.
std::vector<std::string> wrap(DeviceContext& dc, std::string_view paragraph, int width) {
    std::vector<std::string> lines;
    std::string current;
    bool line_started = true; // the first line starts where the paragraph does
    bool holds_word = false;
    size_t i = 0;
    while (i < paragraph.size()) {
        size_t word_end = paragraph.find(' ', i);
        if (word_end == std::string_view::npos) word_end = paragraph.size();
        std::string_view word = paragraph.substr(i, word_end - i);
        i = word_end + 1;
        if (!line_started) {
            if (word.empty()) continue; // a space at the break
            line_started = true;
        }
        std::string candidate = holds_word ? current + " " + std::string(word) : std::string(word);
        // The first word of a line is taken without a width test, which is what keeps an overlong
        // word whole. An empty word counts too: for " ab" it sets holds_word, so the next
        // candidate is " ab" with its space.
        if (holds_word && text_extent(dc, candidate).cx > width) {
            lines.push_back(current);
            current = std::string(word);
            // When the overflow came from an empty word, both flags drop and the remaining spaces
            // are skipped until a word starts the new line.
            line_started = holds_word = !word.empty();
        } else {
            current = std::move(candidate);
            holds_word = true;
        }
        if (word_end == paragraph.size()) break;
    }
    lines.push_back(current);
    return lines;
}

// Cuts bytes off the end until the rest fits together with the dots. If not even the dots fit,
// they are returned alone, wider than the width.
std::string end_ellipsis(DeviceContext& dc, std::string text, int width) {
    if (text_extent(dc, text).cx <= width) return text;
    while (!text.empty() && text_extent(dc, text + "...").cx > width) text.pop_back();
    return text + "...";
}

} // namespace
} // namespace kvt::gdi

using namespace kvt::gdi;

extern "C" {

KVT_API int WINAPI DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    auto dc = find_dc(hdc);
    if (!dc) return 0;
    // Null text passes only with length 0, so strlen below is never reached with a null pointer.
    if (!rect || (!text && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view all(text ? text : "", length < 0 ? std::strlen(text) : size_t(length));
    const TEXTMETRICA& tm = dc->font().metrics;
    int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int box_width = int(rect->right - rect->left);
    int tab_chars = (format & DT_TABSTOP) ? int((format >> 8) & 0xFF) : 8;
    if (tab_chars == 0) tab_chars = 8;

    std::vector<Line> lines;
    std::vector<std::string_view> paragraphs;
    if (format & DT_SINGLELINE)
        paragraphs.push_back(all);
    else
        paragraphs = split_lines(all);
    for (std::string_view paragraph : paragraphs) {
        std::string expanded = (format & DT_EXPANDTABS) ? expand_tabs(paragraph, *dc, tab_chars)
                                                        : std::string(paragraph);
        std::vector<std::string> pieces;
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            pieces = wrap(*dc, expanded, box_width);
        else
            pieces.push_back(expanded);
        for (const std::string& piece : pieces) {
            Line line = (format & DT_NOPREFIX) ? Line{piece, -1}
                                               : strip_prefix(piece, format & DT_HIDEPREFIX);
            if (format & DT_END_ELLIPSIS) {
                std::string shown = end_ellipsis(*dc, line.text, box_width);
                // The last three bytes of a shortened text are dots. For "Fil..." the limit is 6 -
                // 3 = 3, so a mnemonic at index 3 or later was cut away and gets no underline.
                if (shown != line.text && line.prefix_at >= int(shown.size()) - 3)
                    line.prefix_at = -1;
                line.text = shown;
            }
            lines.push_back(std::move(line));
        }
    }

    int total_height = int(lines.size()) * line_height;
    int max_width = 0;
    for (const Line& line : lines)
        max_width = std::max(max_width, int(text_extent(*dc, line.text).cx));

    if (format & DT_CALCRECT) {
        // Word-broken text only narrows a box that has a width; without DT_WORDBREAK the right
        // edge follows the widest line.
        if (!(format & DT_WORDBREAK) || max_width < box_width || box_width <= 0)
            rect->right = rect->left + max_width;
        rect->bottom = rect->top + total_height;
        return total_height;
    }

    int y = int(rect->top);
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = int(rect->top + (rect->bottom - rect->top - line_height) / 2);
        else if (format & DT_BOTTOM)
            y = int(rect->bottom) - line_height;
    }
    UINT saved_align = dc->state.text_align;
    // The x worked out below is a left edge and y a top, so the DC's own alignment must not apply;
    // it is put back after the loop.
    dc->state.text_align = TA_LEFT | TA_TOP;
    UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const Line& line : lines) {
        int width = int(text_extent(*dc, line.text).cx);
        int x = int(rect->left);
        if (format & DT_CENTER)
            x = int(rect->left + (box_width - width) / 2);
        else if (format & DT_RIGHT)
            x = int(rect->right) - width;
        if (!(format & DT_PREFIXONLY)) text_out(*dc, x, y, options, rect, line.text, nullptr);
        if (line.prefix_at >= 0 && line.prefix_at < int(line.text.size())) {
            int before = int(
                text_extent(*dc, std::string_view(line.text).substr(0, size_t(line.prefix_at))).cx);
            int char_width = int(
                text_extent(*dc, std::string_view(line.text).substr(size_t(line.prefix_at), 1)).cx);
            PixelAccess access(*dc);
            if (access.ok()) {
                // The underline is one pixel high and sits one row below the baseline, starting
                // after the width of the text before the mnemonic.
                POINT p = dc->to_surface(x + before, y + tm.tmAscent + 1);
                PaintSource source;
                source.color = dc->device_pixel(dc->state.text_color);
                Region clip = dc->clip();
                if (options & ETO_CLIPPED) clip = clip.intersected(dc->to_surface(*rect));
                const RECT underline{p.x, p.y, p.x + char_width, p.y + 1};
                access.drawn(underline);
                fill_rect(access.canvas, clip, underline, source, R2_COPYPEN);
            }
        }
        y += line_height;
    }
    dc->state.text_align = saved_align;
    // Here the result is the offset from the top of the rectangle to the end of the text: a
    // 16-pixel line centred in 40 starts at 12 and returns 28.
    if (format & (DT_VCENTER | DT_BOTTOM)) return y - int(rect->top);
    return total_height;
}

} // extern "C"
