// The screen model's ring of lines, its block operations, editing at the cursor, scrolling,
// resizing and the text copy that selections and prints use.
#include "screen_model.h"

#include <algorithm>
#include <cstring>

namespace trmvue32 {

namespace {

// Copies and fills of 1 to 16 bytes in two overlapping word-sized moves.
void copy_short(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    // Head and tail are both loaded before either is stored. For n = 11 the head covers bytes 0 to
    // 7 and the tail bytes 3 to 10, so the overlap is written twice with the same data. Above 16
    // bytes the two moves would leave a gap in the middle.
    if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

void fill_short(std::uint8_t* to, std::uint8_t value, std::size_t n) {
    if (n >= 8) {
        // The multiplication repeats the byte in all eight positions, so a value of 0x20 gives
        // 0x2020202020202020; the two stores then overlap as in copy_short.
        const std::uint64_t word = 0x0101010101010101ull * value;
        std::memcpy(to, &word, 8);
        std::memcpy(to + n - 8, &word, 8);
    } else if (n >= 4) {
        const std::uint32_t word = 0x01010101u * value;
        std::memcpy(to, &word, 4);
        std::memcpy(to + n - 4, &word, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = value;
    }
}

} // namespace

ScreenModel::ScreenModel() {
    allocate_planes(kDefaultTotalLines);
    // The base class starts with a limit of kMaxTotalLines; without this call set_size would
    // accept more rows than the 150 lines allocated here.
    set_row_limit(total_lines_);
    erase_lines(0, total_lines_, false);
    reset_ring();
    current_colour_ = kDefaultColour;
}

// Discards all cell contents, so resize copies out what it wants to keep first. The line sizes sit
// in a fixed array, which is why lines must not exceed kMaxTotalLines.
void ScreenModel::allocate_planes(int lines) {
    total_lines_ = lines;
    const auto cells = static_cast<std::size_t>(lines) * kLineWidth;
    characters_.assign(cells, ' ');
    attributes_.assign(cells, 0);
    colours_.assign(cells, 0);
    line_attributes_.fill(kLineSingle);
}

std::uint16_t& ScreenModel::word(ModeWord which) {
    switch (which) {
    case ModeWord::first:
        return mode_words_.word1;
    case ModeWord::second:
        return mode_words_.word2;
    case ModeWord::third:
        break;
    }
    return mode_words_.word3;
}

std::uint16_t ScreenModel::word(ModeWord which) const {
    // The cast only lets both overloads share one switch; the word is read and returned by value.
    return const_cast<ScreenModel*>(this)->word(which);
}

// The store receives all three words after the change, even when the bits already had the
// requested state. Clearing 0x0040 in a first word of 0x0060 leaves 0x0020.
void ScreenModel::change_mode_bits(ModeWord which, std::uint16_t bits, bool on) {
    std::uint16_t& w = word(which);
    w = on ? static_cast<std::uint16_t>(w | bits) : static_cast<std::uint16_t>(w & ~bits);
    if (mode_word_store_) mode_word_store_->store_mode_words(mode_words_);
}

void ScreenModel::set_answerback(std::string_view text) {
    // Zeroing the whole array first supplies the terminator: at most 31 of the 32 bytes are copied
    // after it, and text stops at its first NUL.
    answerback_.fill('\0');
    text = text.substr(0, std::min(text.find('\0'), answerback_.size() - 1));
    std::copy(text.begin(), text.end(), answerback_.begin());
}

std::string_view ScreenModel::answerback() const {
    // The length is found by searching for the NUL that set_answerback guarantees. The view points
    // into the member, so a later set_answerback changes what it shows.
    return std::string_view(answerback_.data());
}

void ScreenModel::set_history_count(int count) {
    // Until the ring has filled, only the ring_top_ lines scrolled off so far hold history. With
    // 150 lines, 24 rows and a ring top of 10 the count is held to 0..10; once the ring is full,
    // to 0..126.
    const int highest = ring_full_ ? full_history() : std::min(ring_top_, full_history());
    history_count_ = std::clamp(count, 0, std::max(highest, 0));
}

void ScreenModel::reset_ring() {
    ring_top_ = 0;
    history_count_ = 0;
    ring_full_ = false;
}

int ScreenModel::cursor_width_factor() const {
    return line_attribute(cursor_ring_line()) == kLineSingle ? 1 : 2;
}

bool ScreenModel::at_live_position() const {
    // Live means that the history count has reached its highest value: the full history for a full
    // ring, otherwise the number of lines scrolled off so far.
    return ring_full_ ? history_count_ >= full_history() : history_count_ >= ring_top_;
}

std::uint8_t ScreenModel::character(int line, int column) const {
    // The column is checked against the stored width, not the column count, so cells to the right
    // of a narrower screen can still be read.
    if (line < 0 || line >= total_lines_ || column < 0 || column >= kLineWidth) return ' ';
    return characters_[cell_index(line, column)];
}

std::uint8_t ScreenModel::attribute(int line, int column) const {
    if (line < 0 || line >= total_lines_ || column < 0 || column >= kLineWidth) return 0;
    return attributes_[cell_index(line, column)];
}

std::uint8_t ScreenModel::colour(int line, int column) const {
    if (line < 0 || line >= total_lines_ || column < 0 || column >= kLineWidth) return 0;
    return colours_[cell_index(line, column)];
}

std::uint8_t ScreenModel::line_attribute(int line) const {
    return (line >= 0 && line < total_lines_) ? line_attributes_[line] : kLineSingle;
}

void ScreenModel::set_line_attribute(int line, std::uint8_t value) {
    if (line >= 0 && line < total_lines_) line_attributes_[line] = value;
}

std::string ScreenModel::row_text(int row) const {
    // The row may be negative to reach into the history. Trailing blanks are kept, so the result
    // has columns() bytes.
    const int line = ring_line_of_row(row);
    const auto* begin = characters_.data() + cell_index(line, 0);
    return std::string(begin, begin + columns());
}

void ScreenModel::write_cell(std::uint8_t ch) {
    const int row = cursor_row();
    // Taken before the insert and still right after it, because insert_cell shifts the cells but
    // leaves the cursor where it is.
    const auto index = cell_index(cursor_ring_line(), cursor_column());
    if (mode_bit(ModeWord::second, kModeInsert)) {
        insert_cell();
        characters_[index] = ch;
        attributes_[index] = current_attribute_;
        colours_[index] = current_colour_;
        // An insert changes the rest of the line too, so the row is repainted at once; the marked
        // row and the clean flag are left as they were.
        if (listener_) listener_->repaint_row(row);
        return;
    }
    // Painting is deferred while writes stay on one row. The marked row is the one with output
    // still to be shown, and the first write to another row has it repainted before the mark moves
    // on.
    if (row != marked_row_) {
        if (listener_ && marked_row_ >= 0) listener_->repaint_row(marked_row_);
        marked_row_ = row;
    }
    characters_[index] = ch;
    attributes_[index] = current_attribute_;
    colours_[index] = current_colour_;
    row_clean_ = false;
    // These two cases do not wait for the row to change: the repaint-now setting and local mode
    // ask for the row after each write.
    if (listener_ && (repaint_now_ || mode_bit(ModeWord::first, kModeLocal)))
        listener_->repaint_row(row);
}

void ScreenModel::write_cells(std::span<const std::uint8_t> chars) {
    const int column = cursor_column();
    // Characters past the column count are dropped, not wrapped. At column 78 of 80 a run of five
    // writes two. The bound also keeps the block copies below inside one stored line.
    const int count = std::min(static_cast<int>(chars.size()), columns() - column);
    if (count <= 0) return;
    // Each inserted character has to shift the line by itself, so the run goes through write_cell
    // with the cursor moved along. The cursor is put back afterwards, since callers advance it
    // themselves.
    if (mode_bit(ModeWord::second, kModeInsert)) {
        for (int i = 0; i < count; ++i) {
            set_column(column + i);
            write_cell(chars[static_cast<std::size_t>(i)]);
        }
        set_column(column);
        return;
    }
    const int row = cursor_row();
    // The same hand-over of the marked row as in write_cell, done once because the whole run lies
    // on one row.
    if (row != marked_row_) {
        if (listener_ && marked_row_ >= 0) listener_->repaint_row(marked_row_);
        marked_row_ = row;
    }
    const auto index = cell_index(cursor_ring_line(), column);
    const auto n = static_cast<std::size_t>(count);
    std::uint8_t* characters = characters_.data() + index;
    std::uint8_t* attributes = attributes_.data() + index;
    std::uint8_t* colours = colours_.data() + index;
    if (n <= 16) {
        // Words mostly: cheaper in place than through the library's block moves.
        copy_short(characters, chars.data(), n);
        fill_short(attributes, current_attribute_, n);
        fill_short(colours, current_colour_, n);
    } else {
        std::memcpy(characters, chars.data(), n);
        std::memset(attributes, current_attribute_, n);
        std::memset(colours, current_colour_, n);
    }
    row_clean_ = false;
    if (listener_ && (repaint_now_ || mode_bit(ModeWord::first, kModeLocal)))
        for (int i = 0; i < count; ++i) listener_->repaint_row(row);
}

bool ScreenModel::line_range_valid(int first, int count) const {
    // The count is compared with the room left instead of adding it to first, which could
    // overflow. With 150 lines, first 140 allows a count of 10 but not 11; first 150 is valid only
    // with a count of 0.
    return first >= 0 && count >= 0 && first <= total_lines_ && count <= total_lines_ - first;
}

bool ScreenModel::copy_lines(int source, int destination, int count) {
    // Both ranges are checked before anything is written, so a refused copy leaves the planes
    // untouched.
    if (!line_range_valid(source, count) || !line_range_valid(destination, count)) return false;
    const auto bytes = static_cast<std::size_t>(count) * kLineWidth;
    for (auto* plane : {&characters_, &attributes_, &colours_}) {
        // Source and destination may overlap, which memmove allows and memcpy does not.
        std::memmove(plane->data() + cell_index(destination, 0),
                     plane->data() + cell_index(source, 0), bytes);
    }
    // The line sizes travel with the text; otherwise a double-width line would lose its size when
    // it moved.
    std::memmove(line_attributes_.data() + destination, line_attributes_.data() + source,
                 static_cast<std::size_t>(count));
    return true;
}

bool ScreenModel::move_cells(int line, int source_column, int destination_column, int count) {
    // A count above 132 makes the right-hand limits negative, so the column tests refuse it too.
    // The cells moved away from keep their old contents until the caller fills them.
    if (line < 0 || line >= total_lines_ || count < 0 || source_column < 0 ||
        destination_column < 0 || source_column > kLineWidth - count ||
        destination_column > kLineWidth - count)
        return false;
    for (auto* plane : {&characters_, &attributes_, &colours_}) {
        std::memmove(plane->data() + cell_index(line, destination_column),
                     plane->data() + cell_index(line, source_column),
                     static_cast<std::size_t>(count));
    }
    return true;
}

void ScreenModel::fill_lines(int first, int count, std::uint8_t ch, std::uint8_t attribute,
                             std::uint8_t colour, bool selective) {
    if (!line_range_valid(first, count)) return;
    for (int line = first; line < first + count; ++line)
        fill_cells(line, 0, kLineWidth, ch, attribute, colour, selective);
}

void ScreenModel::fill_cells(int line, int column, int count, std::uint8_t ch,
                             std::uint8_t attribute, std::uint8_t colour, bool selective) {
    if (line < 0 || line >= total_lines_ || column < 0 || column >= kLineWidth) return;
    // A run that is too long is cut at the end of the stored line, so it cannot spill into the
    // next ring line.
    count = std::min(count, kLineWidth - column);
    if (count <= 0) return;
    if (!selective) {
        // Each scroll of the screen erases a whole line: fill the three planes in one go.
        const auto first = static_cast<std::ptrdiff_t>(cell_index(line, column));
        std::fill_n(characters_.begin() + first, count, ch);
        std::fill_n(attributes_.begin() + first, count, attribute);
        std::fill_n(colours_.begin() + first, count, colour);
        return;
    }
    for (int c = column; c < column + count; ++c) {
        const auto index = cell_index(line, c);
        // Protection is read from the cell before it is overwritten. A protected cell keeps its
        // character, attribute and colour, while its neighbours are still filled.
        if (selective && (attributes_[index] & kAttrProtected)) continue;
        characters_[index] = ch;
        attributes_[index] = attribute;
        colours_[index] = colour;
    }
}

void ScreenModel::erase_lines(int first, int count, bool selective) {
    if (!line_range_valid(first, count)) return;
    // Blanks take the current colour but no attribute bits. The line size returns to single even
    // when the selective form spares protected cells.
    fill_lines(first, count, ' ', 0, current_colour_, selective);
    std::fill_n(line_attributes_.begin() + first, count, kLineSingle);
}

// Row by row, so that rows crossing the ring's end need no special case.
void ScreenModel::erase_rows(int first_row, int count, bool selective) {
    // More rows than the ring has lines would only wrap round and erase the same lines again.
    count = std::min(count, total_lines_);
    for (int row = first_row; row < first_row + count; ++row)
        erase_lines(ring_line_of_row(row), 1, selective);
}

void ScreenModel::erase_in_line(LineExtent extent, std::uint8_t attribute, bool selective) {
    const int line = cursor_ring_line();
    const int column = cursor_column();
    switch (extent) {
    case LineExtent::cursor_to_end:
        // Stops at the column count, so stored cells beyond it stay as they are. The line size is
        // not changed by either extent.
        fill_cells(line, column, columns() - column, ' ', attribute, current_colour_, selective);
        break;
    case LineExtent::start_to_cursor:
        // The extra one includes the cursor's own cell: with the cursor in column 0 one cell is
        // erased.
        fill_cells(line, 0, column + 1, ' ', attribute, current_colour_, selective);
        break;
    }
}

void ScreenModel::erase_characters(int n, std::uint8_t attribute) {
    // Nothing shifts here, unlike delete_characters, and the blanks take the caller's attribute
    // instead of 0.
    n = std::clamp(n, 0, columns() - cursor_column());
    fill_cells(cursor_ring_line(), cursor_column(), n, ' ', attribute, current_colour_);
}

void ScreenModel::delete_characters(int n) {
    const int column = cursor_column();
    n = std::clamp(n, 0, columns() - column);
    if (n == 0) return;
    const int line = cursor_ring_line();
    // With 80 columns, the cursor at 10 and n = 5, the 65 cells from 15 on move to 10 and columns
    // 75 to 79 are then blanked. When n reaches the end of the row nothing moves and only the fill
    // acts.
    move_cells(line, column + n, column, columns() - column - n);
    fill_cells(line, columns() - n, n, ' ', 0, current_colour_);
}

void ScreenModel::insert_blanks(int n) {
    const int column = cursor_column();
    n = std::clamp(n, 0, columns() - column);
    if (n == 0) return;
    const int line = cursor_ring_line();
    // With 80 columns, the cursor at 10 and n = 5, columns 10 to 74 move to 15 to 79 and the last
    // five cells are lost. The move must precede the fill, which overwrites columns 10 to 14.
    move_cells(line, column, column + n, columns() - column - n);
    fill_cells(line, column, n, ' ', 0, current_colour_);
}

// Insert mode shifts the whole stored line, also the cells beyond the column count.
void ScreenModel::insert_cell() {
    const int column = cursor_column();
    // The cell in column 131 drops off the end, and the cursor's cell keeps its old contents for
    // write_cell to overwrite. In column 131 itself the count is 0.
    move_cells(cursor_ring_line(), column, column + 1, kLineWidth - 1 - column);
}

void ScreenModel::copy_row(int source_row, int destination_row) {
    // Each row is mapped to its ring line separately, so the two may lie on either side of the
    // ring's end.
    copy_lines(ring_line_of_row(source_row), ring_line_of_row(destination_row), 1);
}

// Lines are inserted and deleted only inside the scroll region: a cursor outside it would
// otherwise drag lines across the region's edge.
int ScreenModel::delete_lines(int n) {
    const int row = cursor_row();
    const int bottom = bottom_margin();
    if (n < 1 || row < top_margin() || row > bottom) return 0;
    int count = n;
    if (row + n > bottom) {
        count = bottom - row + 1;
    } else {
        // Copies from the top down so that each row is read before it is overwritten. With the
        // cursor on row 5, bottom margin 23 and n = 3, rows 8 to 23 move to 5 to 20 and rows 21 to
        // 23 are erased.
        for (int r = row + n; r <= bottom; ++r) copy_row(r, r - n);
    }
    erase_rows(bottom - count + 1, count, false);
    return count;
}

int ScreenModel::insert_lines(int n) {
    const int row = cursor_row();
    const int bottom = bottom_margin();
    if (n < 1 || row < top_margin() || row > bottom) return 0;
    int count = n;
    if (n > bottom - row) {
        count = bottom - row + 1;
    } else {
        // Copies from the bottom up, since the destination lies below the source. With the cursor
        // on row 5, bottom margin 23 and n = 3, rows 20 down to 5 move to 23 down to 8 and rows 5
        // to 7 are erased.
        for (int r = bottom - n; r >= row; --r) copy_row(r, r + n);
    }
    erase_rows(row, count, false);
    return count;
}

void ScreenModel::scroll_region_up() {
    for (int r = top_margin(); r < bottom_margin(); ++r) copy_row(r + 1, r);
    erase_bottom_margin_line();
}

void ScreenModel::scroll_region_down() {
    // Runs upwards from the bottom margin; in the other order the top line would be copied into
    // every row of the region.
    for (int r = bottom_margin(); r > top_margin(); --r) copy_row(r - 1, r);
    erase_rows(top_margin(), 1, false);
}

void ScreenModel::scroll_screen_up() {
    // Advancing the ring moves every row of the screen, so a partial region has to be scrolled by
    // copying, and its top line is lost instead of entering the history.
    if (!full_screen_region()) {
        scroll_region_up();
        return;
    }
    // The top must advance before the erase: only then does the last row name the line being
    // reused, which in a full ring holds the oldest history.
    ring_top_ = wrap(ring_top_ + 1, total_lines_);
    erase_rows(rows() - 1, 1, false);
    // With 150 lines and 24 rows, the first 126 scrolls from an empty ring raise the count to 126.
    // The next one finds it at its limit and marks the ring full, as from then on old history is
    // overwritten.
    if (history_count_ < full_history())
        ++history_count_;
    else
        ring_full_ = true;
}

bool ScreenModel::set_scroll_region(int top_parameter, int bottom_parameter) {
    const int top = top_parameter > 0 ? top_parameter - 1 : 0;
    const int bottom = bottom_parameter > 0 ? bottom_parameter - 1 : rows() - 1;
    // At least two rows are required, stricter than set_margins, so the call below cannot refuse.
    // Parameters 5 and 20 become rows 4 and 19.
    if (top >= bottom || bottom >= rows()) return false;
    set_margins(top, bottom);
    // Homing follows the margin change because origin_home goes to the new top margin.
    if (mode_bit(ModeWord::first, kModeOrigin))
        origin_home();
    else
        home();
    return true;
}

void ScreenModel::erase_bottom_margin_line() {
    erase_rows(bottom_margin(), 1, false);
}

// Only the character plane changes, over the full stored width; attributes, colours and line sizes
// stay.
void ScreenModel::fill_screen_characters(std::uint8_t ch) {
    for (int row = 0; row < rows(); ++row) {
        const int line = ring_line_of_row(row);
        std::fill_n(characters_.begin() + static_cast<std::ptrdiff_t>(cell_index(line, 0)),
                    kLineWidth, ch);
    }
}

void ScreenModel::clear_buffer() {
    reset_ring();
    erase_lines(0, total_lines_, false);
}

void ScreenModel::resize(int new_rows, int new_total) {
    new_total = std::clamp(new_total, 1, kMaxTotalLines);
    new_rows = std::clamp(new_rows, 1, new_total);
    // The topmost rows survive: going from 24 rows to 10 keeps rows 0 to 9, while going to 40
    // keeps all 24 and leaves the added ones blank.
    const int kept = std::min({total_lines_, rows(), new_rows});

    std::vector<std::uint8_t> chars, attrs, cols;
    std::array<std::uint8_t, kMaxTotalLines> sizes{};
    for (int row = 0; row < kept; ++row) {
        const int line = wrap(ring_top_ + row, total_lines_);
        const auto from = static_cast<std::ptrdiff_t>(cell_index(line, 0));
        chars.insert(chars.end(), characters_.begin() + from,
                     characters_.begin() + from + kLineWidth);
        attrs.insert(attrs.end(), attributes_.begin() + from,
                     attributes_.begin() + from + kLineWidth);
        cols.insert(cols.end(), colours_.begin() + from, colours_.begin() + from + kLineWidth);
        sizes[row] = line_attributes_[line];
    }

    allocate_planes(new_total);
    // allocate_planes leaves colour 0, so this gives the blank lines the current colour before the
    // kept rows are laid over them.
    erase_lines(0, new_total, false);
    std::copy(chars.begin(), chars.end(), characters_.begin());
    std::copy(attrs.begin(), attrs.end(), attributes_.begin());
    std::copy(cols.begin(), cols.end(), colours_.begin());
    std::copy_n(sizes.begin(), kept, line_attributes_.begin());
    reset_ring();
    // The limit must change before set_size, which would otherwise test the new row count against
    // the old ring. set_size then also resets the margins and clamps the cursor.
    set_row_limit(new_total);
    set_size(new_rows, columns());
}

bool ScreenModel::double_byte_boundary(std::string_view text, std::size_t index, int mode,
                                       LeadByteTest lead_byte) {
    std::size_t i = 0;
    if (lead_byte) {
        // The walk starts at the beginning of the text because a trail byte can have the value of
        // a lead byte. For one single byte followed by a pair it visits 0, 1 and 3, so index 2 is
        // inside the pair. A lead byte at the very end counts as a single character.
        while (i < index && i < text.size()) {
            i += (lead_byte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        }
    } else {
        i = index;
    }
    const bool on_boundary = i == index;
    if (mode == 1) return on_boundary;
    const bool starts_pair =
        lead_byte && index + 1 < text.size() && lead_byte(static_cast<std::uint8_t>(text[index]));
    return !(on_boundary && starts_pair);
}

std::string ScreenModel::copy_text(bool block_mode, int first_column, int first_row,
                                   int last_column, int last_row, LeadByteTest lead_byte) const {
    std::string out;
    const int width = columns();
    // Limits the copy to one ring length, keeping the last rows, so that no line is copied twice.
    first_row = std::max(first_row, last_row - total_lines_ + 1);
    for (int row = first_row; row <= last_row; ++row) {
        const int offset =
            ring_full_ ? row + history_count_ + rows() + ring_top_ : row + history_count_;
        const int line = wrap(offset, total_lines_);
        const auto* cells = reinterpret_cast<const char*>(characters_.data()) + cell_index(line, 0);
        const std::string_view text(cells, static_cast<std::size_t>(width));
        const auto trimmed = text.find_last_not_of(' ');
        // Trailing blanks are trimmed, but an entirely blank row still counts as one cell long.
        const int length = trimmed == std::string_view::npos ? 1 : static_cast<int>(trimmed) + 1;

        const bool first = row == first_row;
        const bool last = row == last_row;
        // A stream selection takes the first row from first_column, middle rows whole, and the
        // last row up to but not including last_column. A block takes the same columns from each
        // row, so short rows keep their blanks.
        int start = (first || block_mode) ? first_column : 0;
        int end = length;
        if (block_mode || (last && last_column < length)) end = last_column;
        start = std::clamp(start, 0, width);
        // Using start as the lower bound gives an empty piece when the selection begins beyond the
        // trimmed text.
        end = std::clamp(end, start, width);
        // A cut through a double-byte pair is widened on either side, so the pair is copied whole.
        if (start > 0 && !double_byte_boundary(text, static_cast<std::size_t>(start), 1, lead_byte))
            --start;
        if (end < width && !double_byte_boundary(text, static_cast<std::size_t>(end), 1, lead_byte))
            ++end;
        out.append(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        if (!last) out += "\r\n";
    }
    return out;
}

} // namespace trmvue32
