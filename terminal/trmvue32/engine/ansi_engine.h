// AnsiEngine: the PC ANSI engine: immediate wrap at the last column, high-bit mapping instead of
// character sets, and ESC Q function-key definitions.
#pragma once

#include "screen_engine.h"

#include <string>

namespace trmvue32 {

class AnsiEngine final : public ScreenEngine {
  public:
    static constexpr std::size_t kMaxDefinitionLength = 256;

    AnsiEngine(ScreenModel& screen, const EngineSinks& sinks) : ScreenEngine(screen, sinks) {}

  protected:
    void print_at_last_column(unsigned char ch) override;
    unsigned char map_character(unsigned char byte) override;
    RunMapping map_run(std::span<const unsigned char> bytes, unsigned char* out) override;
    bool maps_runs_unchanged() override { return !mode3_bit(mode3::kPrintAll); }
    void delete_lines(int n) override { edit_lines(false, n); }
    void insert_lines(int n) override { edit_lines(true, n); }
    int CollectString(unsigned char byte) override;
    void commit_strings() override;

  private:
    void reset_collection();

    // ESC Q collection: bytes seen so far, key slot, delimiter, raw text, converted text.
    int bytes_seen_ = 0;
    int key_ = 0;
    unsigned char delimiter_ = 0;
    std::string raw_;
    std::string converted_;
};

} // namespace trmvue32
