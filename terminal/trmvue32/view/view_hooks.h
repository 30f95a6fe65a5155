// ViewHooks: the services around the view that other components give it (the character
// tables, key strings, user-defined keys, media copy and the printer controller, capture and
// the DDE advise links, the code-set conversion and the host-output ring). Every default does
// nothing, so a view works alone; the emulator wires the real components in.
#pragma once

#include "feed_site.h"
#include "state_entry.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace trmvue32 {

class ViewHooks {
  public:
    virtual ~ViewHooks() = default;

    // Host-output ring: replies and typed bytes leave through here.
    virtual void send_to_host(std::string_view bytes) { (void)bytes; }

    // Key strings of the emulation and the user-defined keys.
    virtual std::string_view key_string(int key) {
        (void)key;
        return {};
    }
    virtual std::uint8_t key_char(int key) {
        (void)key;
        return 0;
    }
    virtual void clear_user_keys() {}
    virtual void clear_user_key(int key) { (void)key; }
    virtual void set_user_key(int key, std::string_view text) {
        (void)key;
        (void)text;
    }

    // Character-set tables; an empty span when the table does not exist.
    virtual std::span<const std::uint8_t> host_to_pc_table(int table) {
        (void)table;
        return {};
    }
    virtual void load_pc_to_host_table(int national_set) { (void)national_set; }
    virtual CodeSetOutput convert_host_byte(unsigned char byte) {
        (void)byte;
        return {};
    }
    // A double-byte system with a double-byte character set selected.
    virtual bool double_byte_system() const { return false; }
    virtual bool is_lead_byte(unsigned char byte) const {
        (void)byte;
        return false;
    }

    // Printing.
    virtual bool default_printer_configured() const { return false; }
    virtual void media_copy(Action action, std::span<const int> params) {
        (void)action;
        (void)params;
    }
    virtual bool printer_controller_takes(unsigned char byte) {
        (void)byte;
        return false;
    }

    // Capture and the DDE advise links; each does nothing unless active.
    virtual void capture_untranslated(unsigned char byte) { (void)byte; }
    virtual void capture_translated(unsigned char byte) { (void)byte; }
    virtual void capture_control(unsigned char byte) { (void)byte; }
    virtual void capture_all(unsigned char byte) { (void)byte; }
    virtual void charset_trace(std::string_view line) { (void)line; }
    // The capture is set to the whole buffer (saving then writes the scroll-back too).
    virtual bool capture_whole_buffer() const { return false; }
    virtual void advise_display(unsigned char byte) { (void)byte; }
    virtual void advise_display_run(std::span<const unsigned char> bytes) {
        for (const unsigned char byte : bytes) advise_display(byte);
    }
    virtual void advise_host_data(unsigned char byte) { (void)byte; }

    // True while printer_controller_takes, capture_all, advise_host_data and convert_host_byte
    // do nothing: the feed may then take received bytes in runs.
    virtual bool feed_hooks_idle() const { return false; }
    // True while of those only advise_host_data is in use and it takes runs through
    // advise_host_run.
    virtual bool host_advise_only() const { return false; }
    virtual void advise_host_run(std::span<const unsigned char> bytes) {
        for (unsigned char byte : bytes) advise_host_data(byte);
    }
    // True while capture_untranslated, capture_translated and capture_control do nothing:
    // printed characters may then go to the screen in runs (the display advise takes runs).
    virtual bool print_hooks_idle() const { return false; }
};

} // namespace trmvue32
