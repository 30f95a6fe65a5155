// TermEngine: the parse state that the escape-sequence parser keeps in its engine (current,
// control and ground tables, counted bytes, parameters, intermediates) and the operations the
// parser calls on the engine. The engine families derive from it and perform the actions.
#pragma once

#include "state_entry.h"

#include <array>
#include <cstdint>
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

    // Hands a byte to the collector under a kind; 0 keeps the state, non-zero ends the sequence.
    int Collect(CollectKind kind, unsigned char byte);

    // Parameter `index` (0-based) when given and not 0, else `dflt`: 0 and an omitted parameter
    // both mean the default.
    int Param(int index, int dflt) const;
    // Makes one parameter of `value` when none was given; returns the count.
    int ParamsAtLeastOne(int value);
    void ClearParams();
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

    void CollectParameter(unsigned char byte);
    void ResetParse(); // back onto the ground with nothing collected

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

} // namespace trmvue32
