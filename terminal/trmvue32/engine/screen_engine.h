// ScreenEngine: the actions of the state tables performed on the screen model (cursor motion,
// editing, erase, scrolling, tabs, character sets, modes, renditions, reports and resets), shared
// by VtEngine and AnsiEngine, which give the family-specific operations.
#pragma once

#include "charset_state.h"
#include "engine_sinks.h"
#include "screen_model.h"
#include "term_engine.h"

#include <cstdint>
#include <string>

namespace trmvue32 {

// Mode word bits the engine switches beyond those the screen model consults.
namespace mode1 {
inline constexpr std::uint16_t kCursorKeys = 0x0001;
inline constexpr std::uint16_t kVt52 = 0x0002;
inline constexpr std::uint16_t kReverseScreen = 0x0010;
inline constexpr std::uint16_t kOrigin = 0x0020;
inline constexpr std::uint16_t kAutowrap = 0x0040;
inline constexpr std::uint16_t kAutoRepeat = 0x0080;
inline constexpr std::uint16_t kInterlace = 0x0100;
inline constexpr std::uint16_t kNewLine = 0x0200;
inline constexpr std::uint16_t kKeypadApplication = 0x0400;
inline constexpr std::uint16_t kMarginBell = 0x1000;
inline constexpr std::uint16_t kBlockCursor = 0x2000;
} // namespace mode1

namespace mode2 {
inline constexpr std::uint16_t kVt220 = 0x0001;
inline constexpr std::uint16_t kKeyboardLocked = 0x0004;
inline constexpr std::uint16_t kInsert = 0x0008;
inline constexpr std::uint16_t kSendReceiveOff = 0x0010;
inline constexpr std::uint16_t kPrintRegion = 0x0040;
inline constexpr std::uint16_t kCursorHidden = 0x0080;
inline constexpr std::uint16_t kPrinterController = 0x0400;
inline constexpr std::uint16_t kUserKeysLocked = 0x0800;
inline constexpr std::uint16_t kLineFeedOnly = 0x1000;
inline constexpr std::uint16_t kUserFeaturesLocked = 0x2000;
inline constexpr std::uint16_t kPrintFormFeed = 0x4000;
} // namespace mode2

namespace mode3 {
inline constexpr std::uint16_t kReset = 0x0001;
inline constexpr std::uint16_t kAnswerback = 0x0004;
inline constexpr std::uint16_t kSevenBitReplies = 0x0010;
inline constexpr std::uint16_t kBell = 0x0020;
inline constexpr std::uint16_t kPrintAll = 0x0100;
inline constexpr std::uint16_t kSgr11 = 0x0200;
} // namespace mode3

// Family codes of the screen.
inline constexpr int kFamilyVt220Seven = 0;
inline constexpr int kFamilyVt220Eight = 1;
inline constexpr int kFamilyVt52 = 2;
inline constexpr int kFamilyVt100 = 3;

// Emulation values written to the profile by the family switches.
inline constexpr int kEmulationVt52 = 0;
inline constexpr int kEmulationVt100 = 1;
inline constexpr int kEmulationVt220Seven = 2;
inline constexpr int kEmulationVt220Eight = 3;

// How a run of characters was mapped for display.
enum class RunMapping {
    Refused,  // nothing mapped: the run needs the per-character path
    Mapped,   // the display bytes are in the output
    Unchanged // each character shows as it came; the output was not written
};

class ScreenEngine : public TermEngine {
  public:
    ScreenEngine(ScreenModel& screen, const EngineSinks& sinks);
    // Later calls go to these tables (the services around a view can change under it).
    void set_sinks(const EngineSinks& sinks) { sinks_ = sinks; }

    void Dispatch(Action action, unsigned char byte) final;
    // Whole runs while the capture sink is idle and no printer controller, insert mode or
    // margin bell asks for the per-character path. Whether they are, and whether the
    // characters show as they came, is asked once a run, as none of it changes inside one.
    void BeginRun() final;
    std::size_t PrintRun(std::span<const unsigned char> bytes) final;

    // Facade services.
    void SetNationalSet(int set);
    int NationalSet() const { return national_set_; }
    int RememberedNationalSet() const { return remembered_national_set_; }
    // Loads the sets and the PC-to-host table for the current national set.
    void LoadCharSets();
    void SoftReset() { decstr(); }
    void SetCursorStyle(bool block);

    bool CursorPositioned() const { return cursor_positioned_; }
    const CharsetState& Charsets() const { return charsets_; }
    ScreenModel& Screen() { return screen_; }

  protected:
    // What VtEngine and AnsiEngine each do their own way.
    // Printing with the cursor on the last column.
    virtual void print_at_last_column(unsigned char ch) = 0;
    // A host byte as the display byte it shows as.
    virtual unsigned char map_character(unsigned char byte) = 0;
    // The same for a run of characters 0x20..0x7E, in order, into `out`.
    virtual RunMapping map_run(std::span<const unsigned char> bytes, unsigned char* out);
    // True when map_run would leave every character 0x20..0x7E as it came, without a single
    // shift pending.
    virtual bool maps_runs_unchanged() { return false; }
    // Deleting and inserting lines at the cursor's row.
    virtual void delete_lines(int n) = 0;
    virtual void insert_lines(int n) = 0;
    // The strings collected through CollectString take effect.
    virtual void commit_strings() = 0;

    // Shared pieces for the families.
    void print(unsigned char byte);
    void put_character(unsigned char ch);
    void write_cell(unsigned char ch) { screen_.write_cell(ch); }
    // Row + 1, or a scroll at the bottom margin: the line feed of IND.
    void index();
    void edit_lines(bool insert, int n);
    // The cursor's row becomes the marked row; the row it leaves is repainted. Inline: every
    // cursor move ends with it.
    void mark_cursor_row() {
        const int marked = screen_.marked_row();
        const int row = screen_.cursor_row();
        if (marked >= 0 && marked != row) sinks_.view->repaint_row(marked);
        screen_.set_marked_row(row);
    }
    bool vt220() const { return mode2_bit(mode2::kVt220); }
    bool mode1_bit(std::uint16_t bit) const { return screen_.mode_bit(ModeWord::first, bit); }
    bool mode2_bit(std::uint16_t bit) const { return screen_.mode_bit(ModeWord::second, bit); }
    bool mode3_bit(std::uint16_t bit) const { return screen_.mode_bit(ModeWord::third, bit); }
    void set_mode(ModeWord which, std::uint16_t bits, bool on) {
        screen_.change_mode_bits(which, bits, on);
    }

    ScreenModel& screen_;
    EngineSinks sinks_;
    CharsetState charsets_;
    bool cursor_positioned_ = false;

  private:
    // Printed runs: the run with each piece mapped through map_run, the length of the piece that
    // goes next, and its print.
    std::size_t print_mapped_run(std::span<const unsigned char> bytes);
    std::size_t print_piece_length(std::size_t left) const;
    void print_piece(const unsigned char* shown, std::size_t length);

    // Motion and editing.
    void cursor_up(int n);
    void cursor_down(int n);
    void cursor_forward(int n);
    void cursor_back(int n);
    void cursor_position();
    void column_absolute();
    void row_absolute();
    void vt52_cursor_address(unsigned char byte);
    void reverse_index();
    void line_feed(unsigned char byte);
    void carriage_return();
    void erase_in_display(bool selective);
    void erase_in_line(bool selective);
    void erase_rows(int first, int count, bool selective);
    void set_scroll_region();
    void screen_alignment();
    void line_size(std::uint8_t size);
    void scroll_up_once();
    void scroll_down_once();
    void horizontal_tab();
    void back_tab();
    void clear_tabs();

    // Character sets.
    void designate(int set, unsigned char final_byte);
    void set_national_mode(bool national);

    // Modes, renditions, reports, resets.
    void dec_private_mode(bool set);
    void ansi_mode(bool set);
    void set_columns(int columns);
    void set_reverse_screen(bool on);
    void enter_vt52();
    void vt52_enter_ansi();
    void conformance_level();
    void control_width(bool seven_bit);
    void select_rendition();
    void select_protection();
    void save_cursor();
    void restore_cursor();
    void ris();
    void decstr();
    void device_attributes();
    void secondary_device_attributes();
    void device_status_report();
    void answerback();
    void bell();
    void reply(std::string_view intro_tail, std::string_view body);
    std::uint8_t reset_attribute() const;

    int national_set_ = 0;
    int remembered_national_set_ = 0;
    // What BeginRun found for the run under way.
    bool runs_allowed_ = false;
    bool runs_unchanged_ = false;
};

} // namespace trmvue32
