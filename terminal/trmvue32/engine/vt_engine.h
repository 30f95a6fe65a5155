// VtEngine: the VT52, VT100 and VT220 engine: the ISO 2022 character sets, last-column print with
// the deferred wrap, line moves that return to column 0, and DECUDK key definitions.
#pragma once

#include "screen_engine.h"

#include <string>
#include <utility>
#include <vector>

namespace trmvue32 {

class VtEngine final : public ScreenEngine {
  public:
    static constexpr std::size_t kMaxKeyDigits = 256;
    static constexpr std::size_t kMaxDefinitions = 40;

    VtEngine(ScreenModel& screen, const EngineSinks& sinks) : ScreenEngine(screen, sinks) {}

  protected:
    void print_at_last_column(unsigned char ch) override;
    unsigned char map_character(unsigned char byte) override;
    RunMapping map_run(std::span<const unsigned char> bytes, unsigned char* out) override;
    bool maps_runs_unchanged() override { return charsets_.maps_runs_unchanged(); }
    void delete_lines(int n) override;
    void insert_lines(int n) override;
    int CollectString(unsigned char byte) override;
    void commit_strings() override;

  private:
    void store_definition();

    // A lead byte held at the last column until its partner arrives on the next line.
    int pending_lead_ = -1;
    // DECUDK collection.
    bool in_string_ = false;
    std::string digits_;
    std::uint8_t key_ = 0;
    std::vector<std::pair<int, std::string>> definitions_;
};

} // namespace trmvue32
