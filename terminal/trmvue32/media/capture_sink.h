// CaptureSink: the one way captured characters reach a capture file. Characters gather in a ring:
// for a capture of the final N characters the ring keeps the last N, for a continuous capture
// every 100 characters are appended to the file. Stopping writes what the ring still holds.
// The kind decides which of the emulator's characters the sink takes. A write that fails
// stops the capture at once and is reported: what was still to come would be lost as well.
// While a capture runs its file stays open, shared for reading only: another capture (of
// another terminal too) cannot open it for writing and mix its characters in.
#pragma once

#include "win/kernel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trmvue32 {

enum class CaptureKind {
    all,  // every received byte, before the code-set conversion
    host, // printed characters as received, with CR, LF and HT
    pc,   // printed characters as shown, with CR, LF and HT
};

enum class CaptureAmount { final_characters, continuous };

class CaptureSink {
  public:
    static constexpr int kContinuousChunk = 100;

    // Starts a ring for a capture into `path` (a DOS path). A final capture needs a count of at
    // least 1; false when it has none, its ring cannot be allocated or the file cannot be held
    // (ERROR_SHARING_VIOLATION: another capture holds it). A capture already running is
    // stopped first, so that its characters are written and the new one starts with an empty ring.
    bool start(std::string path, CaptureAmount amount, CaptureKind kind, int count = 0);
    CaptureSink() = default;
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;
    ~CaptureSink() { end(); }
    // Writes what the ring holds (oldest first) and ends the capture.
    void stop();
    // Called once when a write to the capture file fails (the capture has then stopped), with
    // the file and the system's error code.
    void on_write_failed(std::function<void(const std::string& path, DWORD error)> report) {
        report_failure_ = std::move(report);
    }
    // Whether a write of the capture last started failed, the error code when one did.
    bool write_failed() const { return write_error_ != 0; }
    DWORD write_error() const { return write_error_; }
    bool active() const { return active_; }
    CaptureKind kind() const { return kind_; }
    CaptureAmount amount() const { return amount_; }
    const std::string& path() const { return path_; }

    // Stores one byte whatever the kind (the printer controller's pass-through uses it).
    void put(unsigned char byte);

    // The emulator's feeds, each taken only by its kind.
    void take_received(unsigned char byte) {
        if (active_ && kind_ == CaptureKind::all) put(byte);
    }
    void take_untranslated(unsigned char byte) {
        if (active_ && kind_ == CaptureKind::host) put(byte);
    }
    void take_translated(unsigned char byte) {
        if (active_ && kind_ == CaptureKind::pc) put(byte);
    }
    void take_control(unsigned char byte) {
        if (active_ && kind_ != CaptureKind::all) put(byte);
    }
    // A character-set trace line goes straight to the end of the file, ahead of what the ring
    // still holds; only an untranslated capture takes it.
    void take_trace_line(std::string_view line);

  private:
    void append_to_file(std::string_view bytes);
    void end();

    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool active_ = false;
    CaptureKind kind_ = CaptureKind::pc;
    CaptureAmount amount_ = CaptureAmount::continuous;
    std::string path_;
    std::vector<unsigned char> ring_;
    std::size_t position_ = 0;
    bool wrapped_ = false;
    DWORD write_error_ = 0;
    std::function<void(const std::string&, DWORD)> report_failure_;
};

// Appends bytes to the end of an open file; false when not every byte was written, with the
// reason left for GetLastError.
bool AppendToFile(HANDLE file, std::string_view bytes);

// Opens a capture file for appending, creating it when missing, and holds it against other
// writers (readers may look at it meanwhile).
HANDLE HoldCaptureFile(const std::string& path);

} // namespace trmvue32
