// The terminal core as the benchmark drives it: screen model, VT220 engine and parser, with sinks
// and a site whose capture, advise, printer controller and code-set hooks are all idle, as the
// view's are when none of them is switched on. Received buffers go in whole through the parser's
// buffer feed.
#pragma once

#include "engine_sinks.h"
#include "screen_feed_site.h"
#include "screen_model.h"
#include "seq_parser.h"

#include <memory>
#include <span>
#include <string_view>

namespace trmvue32::bench {

class BenchSession final : private CaptureAdviseSink {
  public:
    BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    void feed(std::string_view buffer);
    const ScreenModel& screen() const { return screen_; }

  private:
    bool plain_print_allowed() const override { return true; }
    // As the view's hooks with no display advise link: a run costs one test there, not a call a
    // character as the per-character default would make it.
    void advise_display_run(std::span<const unsigned char> bytes) override { (void)bytes; }

    ScreenModel screen_;
    ScreenFeedSite feed_site_{screen_};
    std::unique_ptr<SeqParser> parser_;
};

} // namespace trmvue32::bench
