// The engine's callbacks, one small table per concern: what the view shows, replies to the host,
// capture and the display advise, the character-set tables, and the printer with the user-defined
// keys. Each default does nothing, so an emulator (or a test) answers only the tables it cares
// for and the engine knows nothing of windows or files.
#pragma once

#include "state_entry.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace trmvue32 {

// One 128-byte host-to-PC table, indexed by the 7-bit host code.
using HostTable = std::span<const std::uint8_t, 128>;

// What the screen shows: damage, the caret, scrolling, the bell and the screen's shape.
class ViewSink {
  public:
    virtual void repaint_row(int screen_row) { (void)screen_row; }
    virtual void repaint_all() {}
    virtual void update_caret() {}
    // Caret shape after a cursor-style change or a reset; destroy_caret when it is hidden.
    virtual void create_caret(bool block) { (void)block; }
    virtual void destroy_caret() {}
    // A full-screen line feed advanced the ring: the window scrolls one line.
    virtual void screen_scrolled_up() {}
    // The lines of rows top..bottom moved up (a line feed at the region's bottom) or down (a
    // reverse index at its top) by one, a blank line coming in; every row of them shows anew.
    virtual void region_scrolled_up(int top, int bottom) {
        for (int r = top; r <= bottom; ++r) repaint_row(r);
    }
    virtual void region_scrolled_down(int top, int bottom) {
        for (int r = top; r <= bottom; ++r) repaint_row(r);
    }
    virtual void reverse_screen_changed(bool reversed) { (void)reversed; }
    virtual void columns_changed(int columns) { (void)columns; }
    // A line-size change of a screen row; from double-height top the row below needs clearing.
    virtual void line_size_changed(int screen_row, std::uint8_t old_size, std::uint8_t new_size) {
        (void)screen_row;
        (void)old_size;
        (void)new_size;
    }
    virtual void beep() {}
    // The bytes being shown are the terminal's own output echoed locally.
    virtual bool local_echo_active() const { return false; }
    virtual void clear_local_echo_active() {}
    // Double-byte display: the remote code set and the font are double-byte.
    virtual bool double_byte_display() const { return false; }
    // The profile the view shows takes the fields the family and column switches write back
    // (mode words go through the screen model's own store).
    virtual void store_profile_emulation(int emulation) { (void)emulation; }
    virtual void store_profile_columns(int columns) { (void)columns; }

  protected:
    ~ViewSink() = default;
};

// Host-output ring: every reply leaves through here.
class HostReplySink {
  public:
    virtual void send_to_host(std::string_view bytes) { (void)bytes; }

  protected:
    ~HostReplySink() = default;
};

// The characters the screen receives, going to capture and to the display advise link; each
// does nothing unless active. capture_control takes LF, CR and HT for the two character kinds.
class CaptureAdviseSink {
  public:
    virtual void capture_untranslated(unsigned char byte) { (void)byte; }
    virtual void capture_translated(unsigned char byte) { (void)byte; }
    virtual void capture_control(unsigned char byte) { (void)byte; }
    virtual void advise_display(unsigned char byte) { (void)byte; }
    // A run of printed characters written whole, as the display advise takes them.
    virtual void advise_display_run(std::span<const unsigned char> bytes) {
        for (const unsigned char byte : bytes) advise_display(byte);
    }
    // A character-set trace line; written only while untranslated capture is on.
    virtual void charset_trace(std::string_view line) { (void)line; }
    // True while the three capture calls above do nothing: runs of printed characters are then
    // written to the screen whole (and given to the display advise as runs). Asked once a run of
    // the buffer feed, as is host_to_pc_table for the runs' mapping: the screen's own actions
    // must not change either answer.
    virtual bool plain_print_allowed() const { return false; }

  protected:
    ~CaptureAdviseSink() = default;
};

// Character-set tables: an empty span when the table does not exist.
class CharsetSink {
  public:
    virtual std::span<const std::uint8_t> host_to_pc_table(int table) {
        (void)table;
        return {};
    }
    virtual void load_pc_to_host_table(int national_set) { (void)national_set; }
    virtual bool is_lead_byte(unsigned char byte) const {
        (void)byte;
        return false;
    }

  protected:
    ~CharsetSink() = default;
};

// Printing (a default printer is configured; media-copy and VT52 print actions) and the
// user-defined keys: a definition for function key 6..20 (VT) or slot 0..15 (PC ANSI).
class PrinterKeySink {
  public:
    virtual bool default_printer_configured() const { return false; }
    virtual void media_copy(Action action, std::span<const int> params) {
        (void)action;
        (void)params;
    }
    virtual void clear_user_keys() {}
    virtual void clear_user_key(int key) { (void)key; }
    virtual void set_user_key(int key, std::string_view text) {
        (void)key;
        (void)text;
    }

  protected:
    ~PrinterKeySink() = default;
};

struct EngineSinks;

// Every table in one object, for an emulator or a test double that answers them all.
class AllEngineSinks : public ViewSink,
                       public HostReplySink,
                       public CaptureAdviseSink,
                       public CharsetSink,
                       public PrinterKeySink {
  public:
    EngineSinks sinks();

  protected:
    ~AllEngineSinks() = default;
};

// Answers every table with its defaults, for the tables an emulator leaves out.
struct IdleEngineSinks final : AllEngineSinks {};
inline constinit IdleEngineSinks idle_engine_sinks;

// The tables an engine calls, filled with designated initialisers; one left out stays idle.
struct EngineSinks {
    ViewSink* view = &idle_engine_sinks;
    HostReplySink* host = &idle_engine_sinks;
    CaptureAdviseSink* capture = &idle_engine_sinks;
    CharsetSink* charset = &idle_engine_sinks;
    PrinterKeySink* printer_keys = &idle_engine_sinks;
};

inline EngineSinks AllEngineSinks::sinks() {
    return {.view = this, .host = this, .capture = this, .charset = this, .printer_keys = this};
}

} // namespace trmvue32
