// EmuServices: the services the emulator's view reaches through its hooks, wired to the
// components that give them: the character tables, the code-set library, the capture sink,
// media copy with the printer controller, and the print capture. One object serves the
// process; each new view is attached to it (media copy works on that view's screen).
#pragma once

#include "capture_sink.h"
#include "charset_tables.h"
#include "code_set_services.h"
#include "media_copy.h"
#include "print_capture.h"
#include "print_hooks.h"
#include "view_hooks.h"

#include <functional>
#include <memory>
#include <string_view>

namespace trmvue32 {

class TermView;

class EmuServices final : public ViewHooks, public MediaSite {
  public:
    EmuServices();
    ~EmuServices() override;

    // The view the services work for; null detaches them (before the view goes).
    void Attach(TermView* view);
    // Where replies to the host go: the host-output ring of the shell. Without one they are
    // dropped (there is no host to read them).
    void set_host_output(std::function<void(std::string_view)> output) {
        host_output_ = std::move(output);
    }

    // The DDE advise links of the host and screen character streams; a null sink is a stream
    // no client advises.
    struct AdviseSinks {
        std::function<void(unsigned char)> host_data;
        std::function<void(unsigned char)> display_data;
        // Sends what the two sinks gathered; called at the end of each received block.
        std::function<void()> flush;
        // The host data of a whole run at once (the receive feed's fast path); without it the
        // host data goes a byte at a time.
        std::function<void(std::string_view)> host_run;
        // The same for the characters a run shows.
        std::function<void(std::string_view)> display_run;
    };
    void set_advise(AdviseSinks sinks) { advise_ = std::move(sinks); }
    // What Copy adds beside the text in every view (the DDE server's "Link" data); kept for
    // the views a change of emulation family makes later.
    void set_clipboard_link(std::function<void()> add_link) {
        clipboard_link_ = std::move(add_link);
    }
    void flush_advise() {
        if (advise_.flush) advise_.flush();
    }

    CharsetTables& tables() { return tables_; }
    CodeSetLibrary& code_sets() { return code_sets_; }
    CaptureSink& capture() { return sink_; }
    // The program's printer, abort dialog and messages in place of the default ones (kept for
    // every view attached later); null restores the default.
    void set_print_hooks(PrintHooks* hooks);
    PrintHooks& printer() const { return print_override_ != nullptr ? *print_override_ : printer_; }
    PrintCapture& print_capture() { return print_capture_; }
    // Null while no view is attached.
    MediaCopy* media() { return media_.get(); }

    // ViewHooks, with the engine's sinks other than the view's.
    void send_to_host(std::string_view bytes) override;
    std::string_view key_string(int key) override;
    std::uint8_t key_char(int key) override;
    void clear_user_keys() override;
    void clear_user_key(int key) override;
    void set_user_key(int key, std::string_view text) override;
    std::span<const std::uint8_t> host_to_pc_table(int table) override;
    void load_pc_to_host_table(int national_set) override;
    CodeSetOutput convert_host_byte(unsigned char byte) override;
    bool double_byte_system() const override { return code_sets_.double_byte(); }
    bool default_printer_configured() const override;
    void media_copy(Action action, std::span<const int> params) override;
    bool printer_controller_takes(unsigned char byte) override;
    void capture_untranslated(unsigned char byte) override { sink_.take_untranslated(byte); }
    void capture_translated(unsigned char byte) override { sink_.take_translated(byte); }
    void capture_control(unsigned char byte) override { sink_.take_control(byte); }
    void capture_all(unsigned char byte) override { sink_.take_received(byte); }
    void charset_trace(std::string_view line) override { sink_.take_trace_line(line); }
    void advise_host_data(unsigned char byte) override {
        if (advise_.host_data) advise_.host_data(byte);
    }
    void advise_display(unsigned char byte) override {
        if (advise_.display_data) advise_.display_data(byte);
    }
    void advise_display_run(std::span<const unsigned char> bytes) override {
        if (advise_.display_run)
            advise_.display_run({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        else if (advise_.display_data)
            for (const unsigned char byte : bytes) advise_.display_data(byte);
    }
    bool feed_hooks_idle() const override;
    bool host_advise_only() const override;
    void advise_host_run(std::span<const unsigned char> bytes) override {
        advise_.host_run({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    bool plain_print_allowed() const override;
    void add_clipboard_link() override {
        if (clipboard_link_) clipboard_link_();
    }

    // MediaSite.
    void ContinuousPrintStart() override { print_capture_.ContinuousPrintStart(); }
    void PrinterControllerStart() override { print_capture_.PrinterControllerStart(); }
    void ContinuousPrintStop() override { print_capture_.ContinuousPrintStop(); }
    void PrinterControllerStop() override { print_capture_.PrinterControllerStop(); }
    bool print_capture_running() const override { return print_capture_.continuous_print(); }
    void print_ring_lines(int first, int last) override;
    void reset_parser() override;

  private:
    PrintCapture::Hooks print_capture_hooks();

    CharsetTables tables_;
    CodeSetLibrary code_sets_;
    CaptureSink sink_;
    mutable PrintHooks printer_;
    PrintHooks* print_override_ = nullptr;
    PrintCapture print_capture_;
    std::unique_ptr<MediaCopy> media_;
    TermView* view_ = nullptr;
    std::function<void(std::string_view)> host_output_;
    AdviseSinks advise_;
    std::function<void()> clipboard_link_;
};

} // namespace trmvue32
