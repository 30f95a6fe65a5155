// Feeds arbitrary bytes through the parser and an engine that uses every parse-state operation
// the real engines use (parameter access, counted bytes, family switches, string collection).
// The first byte chooses the family and the modes; a broken bound stops the run at once.
#include "seq_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <array>
#include <memory>

namespace {

using trmvue32::Action;
using trmvue32::StateId;

// Unlike assert, this still aborts when NDEBUG is defined, so a broken bound ends the run in every
// build.
void check(bool holds) {
    if (!holds) std::abort();
}

class FuzzEngine final : public trmvue32::TermEngine {
  public:
    void Dispatch(Action action, unsigned char byte) override {
        check(static_cast<int>(action) >= 0 && static_cast<int>(action) < trmvue32::kActionCount);
        // The indexes -1 and kMaxParams lie just outside the parameter range, so each action also
        // reads past both ends; the sum gives the reads a use.
        for (int i = -1; i <= kMaxParams; ++i) sum_ += Param(i, 1);
        check(ParamCount() >= 0 && ParamCount() <= kMaxParams);
        check(Intermediates().size() <= std::size_t(kMaxIntermediates));
        switch (action) {
        case Action::Vt52CursorAddress:
            AppendIntermediate(byte);
            // The parser compares its count with the expected one right after a counted action
            // returns, so the 2 has to be set during the first byte. Bytes 0x25 0x30 then give
            // parameters 6 and 17.
            SetExpectedCount(2);
            if (Intermediates().size() == 2) {
                SetParam(0, Intermediates()[0] - 31);
                SetParam(1, Intermediates()[1] - 31);
                ClearIntermediates();
            }
            break;
        case Action::DECRST:
            if (Param(0, 0) == 2) SetGroundTable(StateId::Vt52Ground);
            ClearParams();
            break;
        case Action::Vt52EnterAnsi:
            SetGroundTable(StateId::Vt100Ground);
            break;
        case Action::DECSCL:
            if (Param(0, 0) == 61) SetGroundTable(StateId::Vt100Ground);
            if (Param(0, 0) == 62) SetGroundTable(StateId::Vt220Ground);
            break;
        case Action::ST:
            // Passing the terminator zeroes the length, so the next string starts its count
            // afresh.
            CollectString(0x9C);
            break;
        default:
            ParamsAtLeastOne(1);
            ClearSequence();
            break;
        }
    }

  protected:
    // A nonzero result makes the parser reset. Without 0x9C the 257th byte ends the string, so an
    // unterminated one cannot hold the parser for good.
    int CollectString(unsigned char byte) override {
        ++string_length_;
        if (byte == 0x9C || string_length_ > 256) {
            string_length_ = 0;
            return 1;
        }
        return 0;
    }

  private:
    long sum_ = 0;
    int string_length_ = 0;
};

class FuzzSite final : public trmvue32::FeedSite {
  public:
    explicit FuzzSite(std::uint8_t config) : config_(config) {}

    bool printer_controller_takes(unsigned char byte) override {
        // Some inputs switch a pass-through on and off with bytes of their own.
        if ((config_ & 0x80) != 0 && byte == 0x01) passing_ = !passing_;
        return passing_;
    }
    trmvue32::CodeSetOutput convert_host_byte(unsigned char byte) override {
        using trmvue32::CodeSetResult;
        switch ((config_ >> 5) & 3) {
        case 1:
            // A pair of bytes for every high byte, as a double-byte code set gives.
            if (byte >= 0x80) {
                // The first high byte is held back, and a low byte in between leaves it pending.
                // 0x81 0x82 comes out as 0x82 0x9B, whose second byte is a CSI, or an ESC once
                // masked to seven bits.
                if (!lead_) {
                    lead_ = true;
                    return {CodeSetResult::Absorbed, {}};
                }
                lead_ = false;
                out_[0] = byte;
                out_[1] = 0x9B;
                return {CodeSetResult::Reparse, {out_.data(), 2}};
            }
            break;
        case 2:
            // The ESC is dispatched as a printed character without passing the tables, so it opens
            // no sequence.
            if (byte == 0xA5) {
                out_[0] = 0x1B;
                return {CodeSetResult::PrintDirect, {out_.data(), 1}};
            }
            break;
        default:
            break;
        }
        return {};
    }
    bool vt220_operation() const override { return (config_ & 0x08) != 0; }
    bool print_all_mode() const override { return (config_ & 0x10) != 0; }

  private:
    std::uint8_t config_;
    bool passing_ = false;
    bool lead_ = false;
    // The returned spans point here, so their bytes hold only until a later conversion overwrites
    // them.
    std::array<unsigned char, 2> out_{};
};

constexpr std::array<StateId, 4> kGrounds = {StateId::Vt220Ground, StateId::Vt100Ground,
                                             StateId::Vt52Ground, StateId::PcAnsiGround};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Bit 0 picks the parser, bits 1-2 the ground, bits 3-7 the site's behaviour. 0x2C means
    // VtParser, Vt52Ground, eight-bit operation and paired high bytes.
    const std::uint8_t config = data[0];
    FuzzSite site(config);
    auto engine = std::make_unique<FuzzEngine>();
    // Taken before the move; the parser then owns the engine, so this reference is valid only
    // while the parser lives.
    FuzzEngine& observed = *engine;
    std::unique_ptr<trmvue32::SeqParser> parser;
    if ((config & 1) != 0)
        parser = std::make_unique<trmvue32::AnsiParser>(site, std::move(engine));
    else
        parser = std::make_unique<trmvue32::VtParser>(site, std::move(engine));
    // The parser's constructor has already set its creation ground, so this must follow it, and
    // the reset starts the parse from the new ground.
    observed.SetGroundTable(kGrounds[(config >> 1) & 3]);
    parser->Reset();

    for (std::size_t i = 1; i < size; ++i) {
        parser->Feed(data[i], i + 1 == size ? 1 : 0);
        check(parser->sequence().size() <= trmvue32::SeqParser::kSequenceBufferSize);
        check(observed.ParamCount() >= 0 && observed.ParamCount() <= observed.kMaxParams);
        for (int value : observed.Params()) check(value >= 0 && value <= 319999);
    }
    parser->RestoreGround();
    // The chosen ground and any switches by actions must not have altered the creation ground.
    check(observed.CurrentTable() == parser->creation_ground());
    return 0;
}
