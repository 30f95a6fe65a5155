// TermEngine: the parse state that the escape-sequence parser keeps in its engine (current,
// control and ground tables, counted bytes, parameters, intermediates) and the operations the
// parser calls on the engine. The engine families derive from it and perform the actions.
#pragma once

#include "parameter_words.h"
#include "state_entry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace trmvue32 {

class SeqParser;

class TermEngine {
  public:
    static constexpr int kMaxParams = 20;
    static constexpr int kMaxIntermediates = 20;
    // Digits stop counting once a parameter reaches this value, so no value exceeds 319999.
    static constexpr int kParamDigitLimit = 32000;

    virtual ~TermEngine() = default;

    // Performs an action id with the final byte of the sequence or the control character.
    virtual void Dispatch(Action action, unsigned char byte) = 0;

    // The buffer feed starts a run of bytes whose actions are only the screen's own (see
    // FeedSite::plain_feed_allowed) and whose renditions leave print-all mode off; PrintRun is
    // called only inside such a run, so what decides how it goes may be read once here.
    virtual void BeginRun() {}

    // Prints a run of characters 0x20..0x7E that the ground table prints, as Dispatch(Print)
    // would one by one; returns how many from the front it printed (0: none, the caller
    // dispatches them itself).
    virtual std::size_t PrintRun(std::span<const unsigned char> bytes) {
        (void)bytes;
        return 0;
    }

    // Hands a byte to the collector under a kind; 0 keeps the state, non-zero ends the sequence.
    int Collect(CollectKind kind, unsigned char byte);
    // Collect(Parameter) for each of the digits and separators at the front of `bytes`; returns
    // how many it took.
    std::size_t CollectParameterRun(std::span<const unsigned char> bytes);

    // Parameter `index` (0-based) when given and not 0, else `dflt`: 0 and an omitted parameter
    // both mean the default.
    int Param(int index, int dflt) const {
        if (index < 0 || index >= param_count_ || params_[static_cast<std::size_t>(index)] == 0)
            return dflt;
        return params_[static_cast<std::size_t>(index)];
    }
    // Makes one parameter of `value` when none was given; returns the count.
    int ParamsAtLeastOne(int value);
    void ClearParams() {
        // Every store (digits, SetParam, ParamsAtLeastOne) extends the count over the slot it
        // writes, so the slots beyond the count are still zero: clearing all of them once there
        // is a count is the same, and a printed character (no parameters) costs nothing here.
        if (param_count_ != 0) params_.fill(0);
        param_count_ = 0;
    }
    // ClearParams and the intermediates too.
    void ClearSequence();

    int ParamCount() const { return param_count_; }
    std::span<const int> Params() const { return {params_.data(), std::size_t(param_count_)}; }
    // Sets parameter `index`, extending the count to cover it; indices beyond the store are
    // ignored.
    void SetParam(int index, int value);

    std::span<const unsigned char> Intermediates() const {
        return {intermediates_.data(), std::size_t(intermediate_count_)};
    }
    // Further bytes beyond the store are dropped.
    void AppendIntermediate(unsigned char byte);
    void ClearIntermediates() { intermediate_count_ = 0; }

    StateId CurrentTable() const { return current_table_; }
    StateId ControlTable() const { return control_table_; }
    StateId GroundTable() const { return ground_table_; }
    // The family switches change the ground; the next reset of the parser moves onto it.
    void SetGroundTable(StateId ground) { ground_table_ = ground; }

    int ExpectedCount() const { return expected_count_; }
    // Set by a counted action: the number of bytes its counted state takes.
    void SetExpectedCount(int count) { expected_count_ = count; }
    int CountedBytes() const { return counted_bytes_; }

  protected:
    // The string collector of the DCS | and ESC Q states: 0 to stay, non-zero to end.
    virtual int CollectString(unsigned char byte) = 0;

  private:
    friend class SeqParser;

    // CollectParameter with the count kept at hand by the caller: returns the new count.
    int CollectParameter(int count, unsigned char byte) {
        if (count >= kMaxParams) return count;
        // A separator first means the first parameter was left empty.
        if (byte == ';') return count == 0 ? 2 : count + 1;
        if (byte < '0' || byte > '9') return count;
        if (count == 0) count = 1;
        int& value = params_[static_cast<std::size_t>(count - 1)];
        if (value < kParamDigitLimit) value = value * 10 + (byte - '0');
        return count;
    }

    void CollectParameter(unsigned char byte) {
        param_count_ = CollectParameter(param_count_, byte);
    }
    // CollectParameterRun for the first run of a sequence when it ends within eight bytes and
    // holds no number longer than five digits; kNotShort for any other, which it leaves alone.
    static constexpr std::size_t kNotShort = ~std::size_t{0};
    std::size_t CollectShortParameterRun(std::span<const unsigned char> bytes);
    // CollectParameterRun byte by byte, the value being collected kept at hand.
    std::size_t CollectParameterLoop(std::span<const unsigned char> bytes);
    // Back onto the ground with nothing collected: the clearing of ClearSequence, without its
    // calls, as it runs after every sequence.
    void ResetParse() {
        current_table_ = ground_table_;
        ClearParams();
        intermediate_count_ = 0;
        counted_bytes_ = 0;
        expected_count_ = 0;
    }

    StateId current_table_ = StateId::Vt220Ground;
    StateId control_table_ = StateId::ControlC0C1;
    StateId ground_table_ = StateId::Vt220Ground;
    int expected_count_ = 0;
    int counted_bytes_ = 0;
    std::array<int, kMaxParams> params_{};
    int param_count_ = 0;
    std::array<unsigned char, kMaxIntermediates> intermediates_{};
    int intermediate_count_ = 0;
};

// The parameters of nearly every sequence are a few short numbers, which end within the first
// eight bytes: those bytes are classified and the numbers converted a word at a time. Inline, as
// the buffer feed calls it for every control sequence.
inline std::size_t TermEngine::CollectShortParameterRun(std::span<const unsigned char> bytes) {
    if constexpr (std::endian::native != std::endian::little) return kNotShort;
    // Only a sequence's first run: the parameters it extends are all zero, as the slots beyond
    // the count always are.
    if (bytes.size() < 8 || param_count_ != 0) return kNotShort;
    std::uint64_t word;
    std::memcpy(&word, bytes.data(), sizeof word);
    const std::uint64_t digits =
        word ^ (parameter_words::kLanes * '0'); // a digit's lane holds its value
    const std::uint64_t not_digit = parameter_words::lanes_at_least(digits, 10);
    const std::uint64_t separator =
        ~parameter_words::lanes_at_least(word ^ (parameter_words::kLanes * ';'), 1) &
        parameter_words::kHighBits;
    const std::uint64_t stop = not_digit & ~separator;
    if (stop == 0) return kNotShort; // the run goes on beyond the word
    const auto length = static_cast<std::size_t>(std::countr_zero(stop)) / 8;
    const std::uint64_t in_run = (std::uint64_t{1} << (8 * length)) - 1;
    std::uint64_t separators = separator & in_run;
    int count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to =
            separators == 0 ? length : static_cast<std::size_t>(std::countr_zero(separators)) / 8;
        if (to - from > 5) {
            // Six digits may reach the limit at which digits stop counting: the byte loop takes
            // the run from the start, on the zero slots it found.
            std::fill_n(params_.begin(), count, 0);
            return kNotShort;
        }
        if (to > from) {
            if (count == 0) count = 1;
            params_[static_cast<std::size_t>(count - 1)] =
                parameter_words::number_of(digits, from, to - from);
        }
        if (separators == 0) break;
        // A separator first means the first parameter was left empty.
        count = count == 0 ? 2 : count + 1;
        separators &= separators - 1;
        from = to + 1;
    }
    param_count_ = count;
    return length;
}

inline std::size_t TermEngine::CollectParameterRun(std::span<const unsigned char> bytes) {
    const std::size_t taken = CollectShortParameterRun(bytes);
    return taken != kNotShort ? taken : CollectParameterLoop(bytes);
}

} // namespace trmvue32
