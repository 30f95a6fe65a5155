// The host-output ring: every byte for the host (typed keys, replies of the emulator, mapper
// keys, pokes, input-method strings) waits here until it is drained in chunks of up to 255
// bytes through the emulator's send path, so that bytes leave in the order they came.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace trmvue32 {

class HostOutputRing {
  public:
    static constexpr int kCells = 256;
    static constexpr int kChunk = 255;

    bool empty() const { return write_ == read_; }
    int waiting() const { return (write_ - read_ + kCells) % kCells; }
    int free_cells() const { return kCells - 1 - waiting(); }
    // False (the byte is dropped) when the ring is full.
    bool put_byte(std::uint8_t byte);
    // The whole text or nothing of it.
    bool put_string(std::string_view text);
    std::uint8_t get_byte();
    // Moves every waiting byte to send in chunks of at most 255 bytes.
    void drain(const std::function<void(const char* bytes, int count)>& send);

  private:
    std::array<std::uint8_t, kCells> cells_{};
    int write_ = 0;
    int read_ = 0;
};

// The process's ring, and its operations with the program's answers: a full ring beeps.
HostOutputRing& output_ring();
void RingPutByte(std::uint8_t byte);
void RingPutString(std::string_view text);
// Text longer than the ring is queued in pieces, each drained before the next, so that nothing
// of it is lost (DDE pokes and replies may be longer than 255 bytes).
void RingPutLongText(std::string_view text);
void RingPutKeyChar(int key_value);
void DrainOutputRing();

} // namespace trmvue32
