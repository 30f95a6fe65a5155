// The benchmark's core session: a new VT220 (7-bit replies) profile's mode words, national set 0.
#include "bench_session.h"

#include "vt_engine.h"

#include <span>

namespace trmvue32::bench {

BenchSession::BenchSession() {
    // Autowrap, VT220 operation, line feed only, 7-bit replies, bell and answerback.
    screen_.load_mode_words(ModeWords{0x8040, 0x1001, 0x0017});
    auto engine = std::make_unique<VtEngine>(screen_, EngineSinks{.capture = this});
    engine->SetNationalSet(0);
    engine->LoadCharSets();
    parser_ = std::make_unique<VtParser>(feed_site_, std::move(engine));
}

void BenchSession::feed(std::string_view buffer) {
    parser_->FeedBuffer(std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size()));
}

} // namespace trmvue32::bench
