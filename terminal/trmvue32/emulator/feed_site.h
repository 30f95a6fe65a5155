// FeedSite: what the parser's feed needs from the emulator around it (the view's repaint flag,
// the printer controller, capture, the host-data advise, the code-set conversion and the two
// mode bits that decide how bytes are read), so that the parser knows nothing of the screen.
#pragma once

#include <span>

namespace trmvue32 {

// The outcome of the host-to-Windows code-set conversion of one received byte.
enum class CodeSetResult {
    Absorbed,    // a lead byte waiting for its partner: nothing more happens
    PrintDirect, // the output bytes are printed as they are, bypassing the tables
    Reparse,     // each output byte is parsed as if it had been received
    Unchanged,   // the received byte is parsed once (the built-in fallback)
};

struct CodeSetOutput {
    CodeSetResult result = CodeSetResult::Unchanged;
    std::span<const unsigned char> bytes; // owned by the site, valid until its next conversion
};

class FeedSite {
  public:
    // The last byte of a received buffer and every locally echoed byte set the view's
    // repaint-now flag.
    virtual void set_repaint_now(bool now) { (void)now; }
    // While the printer controller is active it takes every byte and the parser sees none.
    virtual bool printer_controller_takes(unsigned char byte) {
        (void)byte;
        return false;
    }
    // The capture sink of the kind that takes all characters, and the host-data advise link;
    // each does nothing unless it is active.
    virtual void capture_all(unsigned char byte) { (void)byte; }
    virtual void advise_host_data(unsigned char byte) { (void)byte; }
    // Repaints the row last marked for repaint.
    virtual void paint_marked_row() {}
    virtual CodeSetOutput convert_host_byte(unsigned char byte) {
        (void)byte;
        return {};
    }
    // Mode word 2's VT220 operation bit: 8-bit bytes kept and C1 controls active.
    virtual bool vt220_operation() const { return false; }
    // Mode word 3's print-all bit (SGR 12).
    virtual bool print_all_mode() const { return false; }
    // True while the hooks above are idle for every byte: no printer controller, capture of all
    // characters, host-data advise or code-set conversion is active. The buffer feed then walks
    // the tables without calling them. It asks again after every action it performs except the
    // screen's own (printing, cursor motion, erasing, editing, scrolling, renditions), which must
    // not change the answer; after a rendition it asks print_all_mode again.
    virtual bool plain_feed_allowed() const { return false; }
    // True while the host-data advise link is the only one of those hooks in use: the buffer
    // feed then still walks the tables in runs and hands each run's bytes to the link at once.
    virtual bool host_advise_runs_allowed() const { return false; }
    virtual void advise_host_run(std::span<const unsigned char> bytes) {
        for (unsigned char byte : bytes) advise_host_data(byte);
    }

  protected:
    ~FeedSite() = default;
};

} // namespace trmvue32
