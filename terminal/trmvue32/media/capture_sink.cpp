// The capture ring and its writes to the capture file.
#include "capture_sink.h"

#include "win/kernel.h"

#include <new>

namespace trmvue32 {

bool AppendToFile(HANDLE file, std::string_view bytes) {
    // Every write first moves to the end, so that what a reopened file already holds is kept.
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    if (bytes.empty()) return true;
    const bool whole =
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) != FALSE &&
        written == bytes.size();
    // A short write without an error is a full disk.
    if (!whole) SetLastError(GetLastError() != 0 ? GetLastError() : ERROR_DISK_FULL);
    return whole;
}

HANDLE HoldCaptureFile(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The old capture is stopped before the new arguments are checked, so a refused start still ends
// it. The ring is allocated before the file is opened; a failed allocation therefore leaves no
// handle to close and creates no file.
bool CaptureSink::start(std::string path, CaptureAmount amount, CaptureKind kind, int count) {
    if (active_) stop();
    if (amount == CaptureAmount::final_characters && count <= 0) return false;
    // The count comes from a dialog or a DDE client: a ring that cannot be had refuses the
    // capture instead of ending the program.
    try {
        ring_.assign(std::size_t(amount == CaptureAmount::continuous ? kContinuousChunk : count),
                     0);
    } catch (const std::bad_alloc&) {
        ring_.clear();
        return false;
    }
    file_ = HoldCaptureFile(path);
    if (file_ == INVALID_HANDLE_VALUE) {
        ring_.clear();
        return false;
    }
    path_ = std::move(path);
    write_error_ = 0;
    amount_ = amount;
    kind_ = kind;
    position_ = 0;
    wrapped_ = false;
    active_ = true;
    return true;
}

// Between calls position_ stays below the ring's size. A full continuous ring goes to the file at
// its 100th byte; a full final ring begins to overwrite its oldest bytes.
void CaptureSink::put(unsigned char byte) {
    if (!active_) return;
    ring_[position_++] = byte;
    if (position_ < ring_.size()) return;
    position_ = 0;
    if (amount_ == CaptureAmount::final_characters) {
        wrapped_ = true;
        return;
    }
    append_to_file({reinterpret_cast<const char*>(ring_.data()), ring_.size()});
}

void CaptureSink::stop() {
    if (!active_) return;
    std::string rest;
    // After a wrap the oldest byte is at position_. With a count of 5 and 7 bytes stored,
    // position_ is 2: cells 2 to 4 go out first, then cells 0 and 1.
    if (wrapped_) rest.append(ring_.begin() + std::ptrdiff_t(position_), ring_.end());
    rest.append(ring_.begin(), ring_.begin() + std::ptrdiff_t(position_));
    append_to_file(rest);
    end();
}

void CaptureSink::end() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    ring_.clear();
    position_ = 0;
    wrapped_ = false;
    active_ = false;
}

void CaptureSink::take_trace_line(std::string_view line) {
    if (active_ && kind_ == CaptureKind::host) append_to_file(line);
}

void CaptureSink::append_to_file(std::string_view bytes) {
    if (!active_ || AppendToFile(file_, bytes)) return;
    // The code is read before end(), whose CloseHandle may change the last error.
    write_error_ = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    // The capture is ended before the report, so the callback already finds it inactive.
    end();
    if (report_failure_) report_failure_(path_, write_error_);
}

} // namespace trmvue32
