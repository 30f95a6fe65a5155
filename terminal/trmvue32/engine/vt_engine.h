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
    void LastColumnPrint(unsigned char ch) override;
    unsigned char MapCharacter(unsigned char byte) override;
    RunMapping MapRun(std::span<const unsigned char> bytes, unsigned char* out) override;
    bool MapsRunsUnchanged() override { return charsets_.maps_runs_unchanged(); }
    void DeleteLines(int n) override;
    void InsertLines(int n) override;
    int CollectString(unsigned char byte) override;
    void CommitStrings() override;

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
