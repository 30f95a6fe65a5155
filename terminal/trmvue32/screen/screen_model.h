// The screen model: a ring of 132-cell lines (the screen and its scroll-back) in three planes of
// characters, attributes and colours, with the line sizes, renditions and mode words beside it.
#pragma once

#include "mode_words.h"
#include "screen_base.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trmvue32 {

// Cell attribute bits.
inline constexpr std::uint8_t kAttrBold = 0x01;
inline constexpr std::uint8_t kAttrUnderline = 0x02;
inline constexpr std::uint8_t kAttrBlink = 0x04;
inline constexpr std::uint8_t kAttrReverse = 0x10;
inline constexpr std::uint8_t kAttrProtected = 0x20;

inline constexpr std::uint8_t kDefaultColour = 0x70; // foreground 7 on background 0

// Line attributes.
inline constexpr std::uint8_t kLineSingle = 0;
inline constexpr std::uint8_t kLineDoubleTop = 1;
inline constexpr std::uint8_t kLineDoubleBottom = 2;
inline constexpr std::uint8_t kLineDoubleWidth = 4;

inline constexpr int kDefaultTotalLines = 150;

// Which part of the cursor row an erase in line covers (both ends inclusive).
enum class LineExtent { cursor_to_end = 1, start_to_cursor = 2 };

// The view's side of the model: which rows need painting again.
class ScreenListener {
  public:
    virtual void repaint_row(int screen_row) = 0;

  protected:
    ~ScreenListener() = default;
};

// Lead-byte test of the code page in force; none means a single-byte code page.
using LeadByteTest = bool (*)(std::uint8_t);

class ScreenModel : public ScreenBase {
  public:
    ScreenModel();

    void set_listener(ScreenListener* listener) { listener_ = listener; }
    void set_repaint_now(bool on) { repaint_now_ = on; }

    // Ring state.
    int total_lines() const { return total_lines_; }
    int ring_top() const { return ring_top_; }
    int history_count() const { return history_count_; }
    bool ring_full() const { return ring_full_; }
    int full_history() const { return total_lines_ - rows(); }
    // The view's scroll-back position; held to the lines that really hold history.
    void set_history_count(int count);
    bool direct_addressing() const { return direct_addressing_; }
    void set_direct_addressing(bool on) { direct_addressing_ = on; }
    int marked_row() const { return marked_row_; }
    void set_marked_row(int row) { marked_row_ = row; }
    bool row_clean() const { return row_clean_; }
    void set_row_clean(bool clean) { row_clean_ = clean; }

    // Renditions.
    std::uint8_t current_attribute() const { return current_attribute_; }
    void set_current_attribute(std::uint8_t attribute) { current_attribute_ = attribute; }
    std::uint8_t saved_attribute() const { return saved_attribute_; }
    void set_saved_attribute(std::uint8_t attribute) { saved_attribute_ = attribute; }
    std::uint8_t current_colour() const { return current_colour_; }
    void set_current_colour(std::uint8_t colour) { current_colour_ = colour; }
    std::uint8_t saved_colour() const { return saved_colour_; }
    void set_saved_colour(std::uint8_t colour) { saved_colour_ = colour; }
    std::uint32_t echo_flags() const { return echo_flags_; }
    void set_echo_flags(std::uint32_t flags) { echo_flags_ = flags; }
    std::uint16_t saved_mode_bits() const { return saved_mode_bits_; }
    void set_saved_mode_bits(std::uint16_t bits) { saved_mode_bits_ = bits & 0x60; }
    // Whether a cursor save (or a soft reset, which saves its own state) was made since the
    // session began or was hard reset: a restore with nothing saved goes to the power-on state.
    bool cursor_saved() const { return cursor_saved_; }
    void set_cursor_saved(bool saved) { cursor_saved_ = saved; }
    // Mode word 1 as the profile last loaded it: the power-on state of its bits.
    std::uint16_t power_on_word1() const { return power_on_word1_; }

    // Mode words: loading from the profile stores them as they are; a change made by the
    // terminal is written back through the store.
    const ModeWords& mode_words() const { return mode_words_; }
    void load_mode_words(const ModeWords& words) {
        mode_words_ = words;
        power_on_word1_ = words.word1;
    }
    void set_mode_word_store(ModeWordStore* store) { mode_word_store_ = store; }
    void change_mode_bits(ModeWord which, std::uint16_t bits, bool on);
    // Inline: every printed character asks several of these.
    bool mode_bit(ModeWord which, std::uint16_t bit) const {
        const std::uint16_t w = which == ModeWord::first    ? mode_words_.word1
                                : which == ModeWord::second ? mode_words_.word2
                                                            : mode_words_.word3;
        return (w & bit) != 0;
    }

    // At most 31 bytes are kept; the answerback is sent as a NUL-terminated string.
    void set_answerback(std::string_view text);
    std::string_view answerback() const;

    // Ring addressing. Negative rows reach into the history. Inline: every cell write and
    // every cursor move asks it.
    int ring_line_of_row(int row) const {
        if (direct_addressing_) return (row >= 0 && row < total_lines_) ? row : 0;
        return wrap(ring_top_ + row, total_lines_);
    }
    int cursor_ring_line() const { return ring_line_of_row(cursor_row()); }
    int top_margin_ring_line() const { return ring_line_of_row(top_margin()); }
    int bottom_margin_ring_line() const { return ring_line_of_row(bottom_margin()); }
    void reset_ring();
    int cursor_width_factor() const;
    bool at_live_position() const;

    // Cell and line access by ring line; out-of-range positions read as a blank cell.
    std::uint8_t character(int line, int column) const;
    std::uint8_t attribute(int line, int column) const;
    std::uint8_t colour(int line, int column) const;
    std::uint8_t line_attribute(int line) const;
    void set_line_attribute(int line, std::uint8_t value);
    // The visible text of a screen row (columns cells).
    std::string row_text(int row) const;

    void write_cell(std::uint8_t character);
    // write_cell for each character at the columns from the cursor on (the cursor stays), as far
    // as the column count reaches.
    void write_cells(std::span<const std::uint8_t> characters);

    // Ring-line block operations; a request that reaches outside the ring changes nothing.
    bool copy_lines(int source, int destination, int count);
    bool move_cells(int line, int source_column, int destination_column, int count);
    void fill_lines(int first, int count, std::uint8_t character, std::uint8_t attribute,
                    std::uint8_t colour, bool selective = false);
    void fill_cells(int line, int column, int count, std::uint8_t character, std::uint8_t attribute,
                    std::uint8_t colour, bool selective = false);
    void erase_lines(int first, int count, bool selective);
    void erase_rows(int first_row, int count, bool selective);

    // Editing at the cursor.
    void erase_in_line(LineExtent extent, std::uint8_t attribute, bool selective);
    void erase_characters(int n, std::uint8_t attribute);
    void delete_characters(int n);
    void insert_blanks(int n);
    void insert_cell();
    // Move the lines and erase the freed rows; the result is the number of rows erased.
    int delete_lines(int n);
    int insert_lines(int n);

    // Region scrolls by copying lines; the history is not touched.
    void scroll_region_up();
    void scroll_region_down();
    // The line feed at the bottom of a full-screen region: the ring top advances and the line
    // that leaves the screen becomes the newest line of the history.
    void scroll_screen_up();
    // Accepts the host's 1-based margins (0 = omitted); homes the cursor when accepted.
    bool set_scroll_region(int top_parameter, int bottom_parameter);
    void erase_bottom_margin_line();
    void fill_screen_characters(std::uint8_t character);
    // Forget the scroll-back and blank every line.
    void clear_buffer();

    void resize(int new_rows, int new_total);

    // Text of the rows first_row..last_row counted from the history count, lines joined by CR LF.
    std::string copy_text(bool block_mode, int first_column, int first_row, int last_column,
                          int last_row, LeadByteTest lead_byte = nullptr) const;
    // Mode 1: index is on a character boundary; mode 2: false only on a boundary that starts
    // a double-byte pair.
    static bool double_byte_boundary(std::string_view text, std::size_t index, int mode,
                                     LeadByteTest lead_byte);

  private:
    static int wrap(int value, int modulus) {
        // Nearly every call is already inside the ring or one ring-length off: no division then.
        if (value >= 0 && value < modulus) return value;
        if (value >= modulus && value < 2 * modulus) return value - modulus;
        if (value < 0 && value >= -modulus) return value + modulus;
        return ((value % modulus) + modulus) % modulus;
    }
    std::size_t cell_index(int line, int column) const {
        return static_cast<std::size_t>(line) * kLineWidth + static_cast<std::size_t>(column);
    }
    bool line_range_valid(int first, int count) const;
    void copy_row(int source_row, int destination_row);
    void allocate_planes(int lines);
    std::uint16_t& word(ModeWord which);
    std::uint16_t word(ModeWord which) const;

    int total_lines_ = 0;
    std::vector<std::uint8_t> characters_;
    std::vector<std::uint8_t> attributes_;
    std::vector<std::uint8_t> colours_;
    std::array<std::uint8_t, kMaxTotalLines> line_attributes_{};
    int ring_top_ = 0;
    int history_count_ = 0;
    bool ring_full_ = false;
    bool direct_addressing_ = false;
    int marked_row_ = -1;
    bool row_clean_ = false;
    bool repaint_now_ = false;
    std::uint8_t current_attribute_ = 0;
    std::uint8_t saved_attribute_ = 0;
    std::uint8_t current_colour_ = 0;
    std::uint8_t saved_colour_ = 0;
    std::uint32_t echo_flags_ = 0;
    ModeWords mode_words_{};
    std::uint16_t saved_mode_bits_ = 0;
    bool cursor_saved_ = false;
    std::uint16_t power_on_word1_ = 0;
    std::array<char, 32> answerback_{};
    ModeWordStore* mode_word_store_ = nullptr;
    ScreenListener* listener_ = nullptr;
};

} // namespace trmvue32
