// The ring's cells and its drain through the emulator's send path.
#include "output_ring.h"

#include "app_state.h"
#include "emu_facade.h"

#include <algorithm>

namespace trmvue32 {

// Queues bytes for the host in a fixed ring and hands them in order to EmuSend. Both indexes name
// the last cell used, so equal indexes mean empty, and one cell stays free to tell full from
// empty, leaving room for 255 bytes. The RingPut functions fill the ring, and DrainOutputRing
// empties it.
bool HostOutputRing::put_byte(std::uint8_t byte) {
    if ((write_ + 1) % kCells == read_) return false;
    write_ = (write_ + 1) % kCells;
    cells_[std::size_t(write_)] = byte;
    return true;
}

bool HostOutputRing::put_string(std::string_view text) {
    if (int(text.size()) > free_cells()) return false;
    for (char c : text) put_byte(static_cast<std::uint8_t>(c));
    return true;
}

// The ring must not be empty: reading past write_ would make waiting() report 255 old bytes.
std::uint8_t HostOutputRing::get_byte() {
    read_ = (read_ + 1) % kCells;
    return cells_[std::size_t(read_)];
}

// Bytes are copied out before send runs and empty() is tested again after it, so bytes queued
// during a send go out in the same drain.
void HostOutputRing::drain(const std::function<void(const char*, int)>& send) {
    std::array<char, kCells> chunk{};
    int n = 0;
    while (!empty()) {
        chunk[std::size_t(n++)] = static_cast<char>(get_byte());
        if (n == kChunk) {
            send(chunk.data(), n);
            n = 0;
        }
    }
    if (n > 0) send(chunk.data(), n);
}

HostOutputRing& output_ring() {
    static HostOutputRing ring;
    return ring;
}

void RingPutByte(std::uint8_t byte) {
    if (!output_ring().put_byte(byte)) MessageBeep(0);
}

void RingPutString(std::string_view text) {
    if (!output_ring().put_string(text)) MessageBeep(0);
}

// The last piece stays queued: 600 bytes into an empty ring go as 255 and 255, and 90 wait for the
// caller's drain.
void RingPutLongText(std::string_view text) {
    while (!text.empty()) {
        HostOutputRing& ring = output_ring();
        if (ring.free_cells() == 0) DrainOutputRing();
        const std::size_t piece =
            std::min<std::size_t>(text.size(), std::size_t(ring.free_cells()));
        ring.put_string(text.substr(0, piece));
        text.remove_prefix(piece);
        if (!text.empty()) DrainOutputRing();
    }
}

void RingPutKeyChar(int key_value) {
    const int c = EmuKeyChar(key_value);
    if (app().current.emulation != 4 && c == 0x7F) {
        EmuBell();
        return;
    }
    RingPutByte(static_cast<std::uint8_t>(c));
}

void DrainOutputRing() {
    // A drain inside a drain (the send path pumps messages while a write is in progress) would
    // send the later bytes first.
    static bool draining = false;
    if (draining) return;
    draining = true;
    output_ring().drain([](const char* bytes, int count) { EmuSend(count, bytes); });
    draining = false;
}

} // namespace trmvue32
