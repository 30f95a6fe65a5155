// ViewHooks: the services around the view that other components give it (the character
// tables, key strings, user-defined keys, media copy and the printer controller, capture and
// the DDE advise links, the code-set conversion and the host-output ring). They are the
// engine's sinks other than the view's, which the view hands to its engine as they are, and
// what the view and the parser's feed ask themselves. Every default does nothing, so a view
// works alone; the emulator wires the real components in.
#pragma once

#include "engine_sinks.h"
#include "feed_site.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace trmvue32 {

class ViewHooks : public HostReplySink,
                  public CaptureAdviseSink,
                  public CharsetSink,
                  public PrinterKeySink {
  public:
    virtual ~ViewHooks() = default;

    // Key strings of the emulation (the user-defined keys are the printer and key sink's).
    virtual std::string_view key_string(int key) {
        (void)key;
        return {};
    }
    virtual std::uint8_t key_char(int key) {
        (void)key;
        return 0;
    }

    // The code-set conversion of received bytes.
    virtual CodeSetOutput convert_host_byte(unsigned char byte) {
        (void)byte;
        return {};
    }
    // A double-byte system with a double-byte character set selected.
    virtual bool double_byte_system() const { return false; }

    // The printer controller.
    virtual bool printer_controller_takes(unsigned char byte) {
        (void)byte;
        return false;
    }

    // Capture of all received characters and the host-data advise link; each does nothing
    // unless active.
    virtual void capture_all(unsigned char byte) { (void)byte; }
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

    // Copy's own data beside the text, added while the clipboard is open (the DDE link).
    virtual void add_clipboard_link() {}
};

} // namespace trmvue32
