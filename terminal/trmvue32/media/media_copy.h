// MediaCopy: the host's printing through the terminal: print the screen or the cursor line,
// auto print on and off, and the printer controller, whose pass-through hands every received
// byte to the capture sink while it watches for the sequences that end it.
#pragma once

#include "capture_sink.h"
#include "screen_model.h"
#include "state_entry.h"

#include <array>
#include <span>

namespace trmvue32 {

// What media copy asks of the printing side and of the view.
class MediaSite {
  public:
    // Auto print: a continuous print capture of translated characters.
    virtual void ContinuousPrintStart() = 0;
    // Printer controller: a print capture of all or of translated characters.
    virtual void PrinterControllerStart() = 0;
    // End the print capture and print its file (as text; raw or as text).
    virtual void ContinuousPrintStop() = 0;
    virtual void PrinterControllerStop() = 0;
    // Whether the print capture is collecting characters now.
    virtual bool print_capture_running() const = 0;
    // The view prints ring lines first..last, both included (last < first wraps the ring).
    virtual void print_ring_lines(int first, int last) = 0;
    // The parser goes back to its ground.
    virtual void reset_parser() = 0;

  protected:
    ~MediaSite() = default;
};

class MediaCopy {
  public:
    MediaCopy(ScreenModel& screen, MediaSite& site, CaptureSink& sink)
        : screen_(screen), site_(site), sink_(sink) {}

    // The engine's media-copy actions (PrinterKeySink::media_copy): MC, DEC MC and the VT52 prints.
    void perform(Action action, std::span<const int> params);
    // The parser's first look at a received byte (FeedSite::printer_controller_takes): true
    // when the printer controller took it.
    bool pass_through(unsigned char byte);
    // Ending a print capture: the printer-controller bit when it is set, else auto print.
    void EndPrintModes();
    // The raw print of the printer controller's file has finished.
    void clear_printer_controller() { printer_controller_ = false; }
    bool printer_controller() const { return printer_controller_; }

  private:
    void media_copy(int parameter);
    void dec_media_copy(int parameter);
    void print_screen();
    void print_cursor_line();
    void auto_print_on();
    void printer_controller_on();
    void printer_controller_off();
    void flush_watch();
    std::string_view watched() const {
        return {reinterpret_cast<const char*>(watch_.data()), watch_count_};
    }

    ScreenModel& screen_;
    MediaSite& site_;
    CaptureSink& sink_;
    bool printer_controller_ = false;
    std::array<unsigned char, 4> watch_{};
    std::size_t watch_count_ = 0;
    bool pending_i_ = false;
};

} // namespace trmvue32
