// EngineSite: what the engine needs from the emulator around it (the view's repaints and caret,
// the host-output ring, capture and advise, the profile fields beside the mode words, the
// host-to-PC tables and the printer), so that the engine knows nothing of windows or files.
#pragma once

#include "state_entry.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace trmvue32 {

// One 128-byte host-to-PC table, indexed by the 7-bit host code.
using HostTable = std::span<const std::uint8_t, 128>;

class EngineSite {
  public:
    // Host-output ring: every reply leaves through here.
    virtual void send_to_host(std::string_view bytes) { (void)bytes; }
    virtual void beep() {}

    // The view.
    virtual void repaint_row(int screen_row) { (void)screen_row; }
    virtual void repaint_all() {}
    virtual void update_caret() {}
    // Caret shape after a cursor-style change or a reset; destroy_caret when it is hidden.
    virtual void create_caret(bool block) { (void)block; }
    virtual void destroy_caret() {}
    // A full-screen line feed advanced the ring: the window scrolls one line.
    virtual void screen_scrolled_up() {}
    virtual void reverse_screen_changed(bool reversed) { (void)reversed; }
    virtual void columns_changed(int columns) { (void)columns; }
    // A line-size change of a screen row; from double-height top the row below needs clearing.
    virtual void line_size_changed(int screen_row, std::uint8_t old_size, std::uint8_t new_size) {
        (void)screen_row;
        (void)old_size;
        (void)new_size;
    }
    // The bytes being shown are the terminal's own output echoed locally.
    virtual bool local_echo_active() const { return false; }
    virtual void clear_local_echo_active() {}

    // Capture and advise. capture_control takes LF, CR and HT for the two character kinds.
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

    // Profile fields the family and column switches write back (mode words go through the
    // screen model's own store).
    virtual void store_profile_emulation(int emulation) { (void)emulation; }
    virtual void store_profile_columns(int columns) { (void)columns; }

    // Character-set tables: an empty span when the table does not exist.
    virtual std::span<const std::uint8_t> host_to_pc_table(int table) {
        (void)table;
        return {};
    }
    virtual void load_pc_to_host_table(int national_set) { (void)national_set; }
    // Double-byte display: the remote code set and the font are double-byte.
    virtual bool double_byte_display() const { return false; }
    virtual bool is_lead_byte(unsigned char byte) const {
        (void)byte;
        return false;
    }

    // Printing: a default printer is configured; media-copy and VT52 print actions.
    virtual bool default_printer_configured() const { return false; }
    virtual void media_copy(Action action, std::span<const int> params) {
        (void)action;
        (void)params;
    }

    // User-defined keys: a definition for function key 6..20 (VT) or slot 0..15 (PC ANSI).
    virtual void clear_user_keys() {}
    virtual void clear_user_key(int key) { (void)key; }
    virtual void set_user_key(int key, std::string_view text) {
        (void)key;
        (void)text;
    }

  protected:
    ~EngineSite() = default;
};

} // namespace trmvue32
