// CoreSession: the terminal core (screen model, engine and parser) with nothing around it but a
// sink that keeps the replies meant for the host, so that recorded host output can be fed in
// and the resulting screen read out without a view.
#pragma once

#include "engine_sinks.h"
#include "screen_engine.h"
#include "screen_feed_site.h"
#include "screen_model.h"
#include "seq_parser.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace trmvue32 {

// The profile's emulation values.
inline constexpr int kSessionVt52 = 0;
inline constexpr int kSessionVt100 = 1;
inline constexpr int kSessionVt220Seven = 2;
inline constexpr int kSessionVt220Eight = 3;
inline constexpr int kSessionPcAnsi = 4;

class CoreSession final : private HostReplySink {
  public:
    // A new session of the emulation (0..4) with a new profile's mode words adjusted for it.
    explicit CoreSession(int emulation);
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // One received buffer: its last byte is flagged as the end of the buffer.
    void feed(std::span<const unsigned char> bytes);
    void feed(std::string_view bytes);
    // The replies the engine has queued for the host since the last call.
    std::string take_replies();

    const ScreenModel& screen() const { return screen_; }
    SeqParser& parser() { return *parser_; }
    ScreenEngine& engine() { return *engine_; }
    int emulation() const { return emulation_; }

  private:
    void send_to_host(std::string_view bytes) override { replies_ += bytes; }

    int emulation_;
    ScreenModel screen_;
    ScreenFeedSite feed_site_{screen_};
    ScreenEngine* engine_ = nullptr;
    std::unique_ptr<SeqParser> parser_;
    std::string replies_;
};

// The screen as reviewable text: one line per row (number, line size, text with bytes outside
// printable ASCII as \xHH), a rendition map for each row that has renditions, and the cursor.
std::string describe_screen(const ScreenModel& screen);

// Bytes as a quoted C-style string: printable ASCII as it is, everything else escaped.
std::string quoted_bytes(std::string_view bytes);

} // namespace trmvue32
