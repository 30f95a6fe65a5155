// ScreenFeedSite: the parser's feed site answering its two mode questions from the screen
// model's mode words, for an emulator (or a test) that needs nothing else of the feed.
#pragma once

#include "feed_site.h"
#include "screen_engine.h"
#include "screen_model.h"

namespace trmvue32 {

class ScreenFeedSite : public FeedSite {
  public:
    explicit ScreenFeedSite(const ScreenModel& screen) : screen_(screen) {}

    bool vt220_operation() const override {
        return screen_.mode_bit(ModeWord::second, mode2::kVt220);
    }
    bool print_all_mode() const override {
        return screen_.mode_bit(ModeWord::third, mode3::kPrintAll);
    }
    // None of the feed's hooks is overridden here: they are idle for every byte.
    bool plain_feed_allowed() const override { return true; }

  private:
    const ScreenModel& screen_;
};

} // namespace trmvue32
