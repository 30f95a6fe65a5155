// Feeds arbitrary bytes through the parser, a real engine and the screen model, with resizes,
// mode flips and resets between them, byte by byte or as received buffers through the buffer
// feed. After every byte or buffer the screen's geometry must still hold: the cursor and the
// margins inside the screen and the cursor's line inside the ring.
//
// Input: byte 0 chooses the emulation family, the mode words and what the site offers; then
// host bytes, where 0xFF starts an operation (0xFF 0xFF is the host byte 0xFF):
//   0xFF 'r' rows total   resize the ring and the screen
//   0xFF 'c' columns      set the column count
//   0xFF 'm' word bit     flip one mode bit (word 0..2, bit 0..15)
//   0xFF 'h' count        move the scroll-back position
//   0xFF 'n' set          change the national set and reload the character sets
//   0xFF 's'              soft reset
//   0xFF 'g'              back to the creation ground
//   0xFF 'd'              toggle direct addressing
#include "ansi_engine.h"
#include "screen_feed_site.h"
#include "seq_parser.h"
#include "vt_engine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace trmvue32;

void check(bool holds) {
    if (!holds) std::abort();
}

class FuzzEngineSite final : public AllEngineSinks {
  public:
    explicit FuzzEngineSite(std::uint8_t config) : config_(config) {
        for (std::size_t t = 0; t < tables_.size(); ++t)
            for (std::size_t c = 0; c < 128; ++c)
                tables_[t][c] = static_cast<std::uint8_t>((c + t * 7) & 0xFF);
    }
    void send_to_host(std::string_view bytes) override {
        replies_ += bytes.size();
        check(bytes.size() < 4096);
    }
    void repaint_row(int screen_row) override { check(screen_row >= -1 && screen_row < 240); }
    std::span<const std::uint8_t> host_to_pc_table(int table) override {
        // Some inputs run without the character-set tables (the built-in fall-back).
        if ((config_ & 0x20) != 0 || table < 0 || table >= static_cast<int>(tables_.size()))
            return {};
        return tables_[static_cast<std::size_t>(table)];
    }
    bool double_byte_display() const override { return (config_ & 0x40) != 0; }
    bool is_lead_byte(unsigned char byte) const override { return byte >= 0x81 && byte <= 0x9F; }
    bool default_printer_configured() const override { return (config_ & 0x80) != 0; }
    void set_user_key(int key, std::string_view text) override {
        check(text.size() <= 4096);
        (void)key;
    }

  private:
    std::uint8_t config_;
    std::array<std::array<std::uint8_t, 128>, 16> tables_{};
    std::size_t replies_ = 0;
};

void check_geometry(const ScreenModel& screen) {
    check(screen.rows() >= 1 && screen.rows() <= screen.total_lines());
    check(screen.columns() >= 1 && screen.columns() <= kLineWidth);
    check(screen.cursor_row() >= 0 && screen.cursor_row() < screen.rows());
    check(screen.cursor_column() >= 0 && screen.cursor_column() < screen.columns());
    check(screen.top_margin() >= 0 && screen.top_margin() <= screen.bottom_margin());
    check(screen.bottom_margin() < screen.rows());
    const int line = screen.cursor_ring_line();
    check(line >= 0 && line < screen.total_lines());
    check(screen.history_count() >= 0 && screen.history_count() <= screen.total_lines());
}

constexpr std::array<ModeWords, 4> kStartWords = {{
    {0x8040, 0x1001, 0x0017}, // VT220 7-bit
    {0x8040, 0x1000, 0x0007}, // VT100
    {0x8042, 0x1000, 0x0007}, // VT52
    {0x8040, 0x1001, 0x0007}, // VT220 8-bit, PC ANSI
}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t config = data[0];
    ScreenModel screen;
    FuzzEngineSite site(config);
    ScreenFeedSite feed(screen);
    screen.load_mode_words(kStartWords[config & 3]);
    const bool ansi = (config & 0x10) != 0;
    ScreenEngine* engine = nullptr;
    std::unique_ptr<SeqParser> parser;
    if (ansi) {
        auto owned = std::make_unique<AnsiEngine>(screen, site.sinks());
        engine = owned.get();
        parser = std::make_unique<AnsiParser>(feed, std::move(owned));
    } else {
        auto owned = std::make_unique<VtEngine>(screen, site.sinks());
        engine = owned.get();
        parser = std::make_unique<VtParser>(feed, std::move(owned));
    }
    engine->SetNationalSet((config >> 2) & 3);
    engine->LoadCharSets();

    auto next = [&](std::size_t& i) -> int { return i + 1 < size ? data[++i] : 0; };
    bool buffered = false; // FF 'b' switches the received bytes to the buffer feed and back
    for (std::size_t i = 1; i < size; ++i) {
        std::uint8_t byte = data[i];
        if (byte == 0xFF && i + 1 < size) {
            const int op = next(i);
            switch (op) {
            case 'r': {
                const int rows = next(i);
                const int total = next(i);
                screen.resize(rows, total);
                break;
            }
            case 'c':
                screen.set_size(screen.rows(), next(i));
                break;
            case 'm': {
                const int word = next(i) % 3;
                const auto bit = static_cast<std::uint16_t>(1u << (next(i) & 15));
                const ModeWord which = word == 0   ? ModeWord::first
                                       : word == 1 ? ModeWord::second
                                                   : ModeWord::third;
                screen.change_mode_bits(which, bit, !screen.mode_bit(which, bit));
                break;
            }
            case 'h':
                screen.set_history_count(next(i));
                break;
            case 'n':
                engine->SetNationalSet(next(i) % 20);
                engine->LoadCharSets();
                break;
            case 's':
                engine->SoftReset();
                break;
            case 'g':
                parser->RestoreGround();
                break;
            case 'd':
                screen.set_direct_addressing(!screen.direct_addressing());
                break;
            case 'b':
                buffered = !buffered;
                break;
            case 0xFF:
                parser->Feed(0xFF, i + 1 == size ? 1 : 0);
                break;
            default:
                break;
            }
            check_geometry(screen);
            continue;
        }
        if (buffered) {
            // The bytes up to the next operation arrive as one received buffer (a last FF is a
            // byte of its own).
            std::size_t end = i + 1;
            while (end < size && data[end] != 0xFF) ++end;
            parser->FeedBuffer({data + i, end - i});
            check_geometry(screen);
            check(parser->sequence().size() <= SeqParser::kSequenceBufferSize);
            i = end - 1;
            continue;
        }
        parser->Feed(byte, i + 1 == size ? 1 : 0);
        check_geometry(screen);
        check(parser->sequence().size() <= SeqParser::kSequenceBufferSize);
    }
    (void)screen.row_text(screen.cursor_row());
    (void)screen.copy_text(false, 0, 0, screen.columns() - 1, screen.rows() - 1);
    return 0;
}
