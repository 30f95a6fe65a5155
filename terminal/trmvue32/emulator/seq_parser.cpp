// The feed of received bytes through the state tables: the hooks that see every byte, the
// code-set conversion, print-all mode, 7-bit masking, the table walk and the control fallback.
#include "seq_parser.h"

#include "state_tables.h"

namespace trmvue32 {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDcs = 0x90;
constexpr unsigned char kCsi = 0x9B;

// Where an 8-bit CSI or DCS control leads from each ground; a family without the state stays on
// its ground.
struct GroundFamily {
    StateId ground;
    StateId csi;
    StateId dcs;
};

constexpr std::array<GroundFamily, 4> kGroundFamilies = {{
    {StateId::Vt220Ground, StateId::Vt220Csi, StateId::Dcs},
    {StateId::PcAnsiGround, StateId::PcAnsiCsi, StateId::PcAnsiGround},
    {StateId::Vt100Ground, StateId::Vt100Csi, StateId::Vt100Ground},
    {StateId::Vt52Ground, StateId::Vt52Ground, StateId::Vt52Ground},
}};

constexpr GroundFamily family_of(StateId ground) {
    for (const GroundFamily& family : kGroundFamilies)
        if (family.ground == ground) return family;
    return {ground, ground, ground};
}

// The table walk's answer for every state and byte, worked out once: the walk gives the same
// entry for the same state and byte every time, and received data is mostly printable text.
// Kept as entry positions + 1 (0: no entry) in bytes, so that the whole map stays in cache.
static_assert([] {
    for (const std::span<const StateEntry> table : kStateTables)
        if (table.size() > 255) return false;
    return true;
}());

const StateEntry* entry_for(StateId state, unsigned char byte) {
    using Row = std::array<std::uint8_t, 256>;
    static const std::array<Row, kStateCount> positions = [] {
        std::array<Row, kStateCount> all{};
        for (std::size_t s = 0; s < kStateCount; ++s) {
            const std::span<const StateEntry> table = state_table(static_cast<StateId>(s));
            for (int b = 0; b < 256; ++b) {
                const StateEntry* entry = find_entry(table, static_cast<std::uint8_t>(b));
                all[s][static_cast<std::size_t>(b)] =
                    entry ? static_cast<std::uint8_t>(entry - table.data() + 1) : 0;
            }
        }
        return all;
    }();
    const auto index = static_cast<std::size_t>(state);
    if (index >= kStateCount) return nullptr;
    const std::uint8_t position = positions[index][byte];
    return position != 0 ? &state_table(state)[position - 1] : nullptr;
}

} // namespace

SeqParser::SeqParser(FeedSite& site, std::unique_ptr<TermEngine> engine, StateId creation_ground)
    : site_(site), engine_(std::move(engine)), creation_ground_(creation_ground) {
    engine_->ground_table_ = creation_ground;
    engine_->control_table_ = StateId::ControlC0C1;
    Reset();
}

void SeqParser::Reset() {
    engine_->ResetParse();
    sequence_length_ = 0;
    esc_seen_ = false;
}

void SeqParser::RestoreGround() {
    engine_->ground_table_ = creation_ground_;
    Reset();
}

void SeqParser::Feed(unsigned char byte, int lastInChunk) {
    site_.set_repaint_now(lastInChunk != 0);
    if (site_.printer_controller_takes(byte)) return;
    site_.capture_all(byte);
    site_.advise_host_data(byte);
    if (lastInChunk != 0) site_.paint_marked_row();

    const CodeSetOutput converted = site_.convert_host_byte(byte);
    switch (converted.result) {
    case CodeSetResult::Absorbed:
        return;
    case CodeSetResult::PrintDirect:
        for (unsigned char out : converted.bytes) engine_->Dispatch(Action::Print, out);
        return;
    case CodeSetResult::Reparse:
        for (unsigned char out : converted.bytes) Interpret(out);
        return;
    case CodeSetResult::Unchanged:
        break;
    }
    Interpret(byte);
}

void SeqParser::Interpret(unsigned char byte) {
    if (site_.print_all_mode() && !esc_seen_) {
        if (byte != kEsc) {
            engine_->Dispatch(Action::Print, byte);
            return;
        }
        esc_seen_ = true; // this one sequence is parsed; its reset ends the exception
    }
    if (!site_.vt220_operation()) byte &= 0x7F;

    if (const StateEntry* entry = entry_for(engine_->current_table_, byte)) {
        StoreSequenceByte(byte);
        ActOnEntry(*entry, byte);
        return;
    }
    if (const StateEntry* control = find_control(byte)) {
        ActOnControl(*control, byte);
        return;
    }
    Reset(); // a byte no state knows abandons the sequence and is dropped
}

void SeqParser::ActOnEntry(const StateEntry& entry, unsigned char byte) {
    if (entry.has(TBL_ACT)) {
        if (!entry.has(TBL_NOACT)) Perform(entry.action(), byte);
        Reset();
    } else if (entry.has(TBL_GOTO)) {
        engine_->current_table_ = entry.next_state();
    } else if (entry.has(TBL_COLLECT)) {
        if (engine_->Collect(entry.collect_kind(), byte) != 0) Reset();
    } else if (entry.has(TBL_COUNTED)) {
        Perform(entry.action(), byte);
        // An action that never sets its count must not leave the parser in the counted state.
        if (++engine_->counted_bytes_ >= engine_->expected_count_) Reset();
    }
    // TBL_STOP, and an entry without a known flag: the byte is consumed.
}

void SeqParser::ActOnControl(const StateEntry& entry, unsigned char byte) {
    // A control acts without disturbing the sequence it interrupts.
    if (entry.has(TBL_PRINT)) {
        if (!entry.has(TBL_NOACT)) engine_->Dispatch(Action::Print, byte);
    } else if (!entry.has(TBL_STOP) && !entry.has(TBL_NOACT)) {
        Perform(entry.action(), byte);
    }
}

void SeqParser::Perform(Action action, unsigned char byte) {
    if (action == Action::Restart) {
        Restart(byte);
        return;
    }
    engine_->Dispatch(action, byte);
}

void SeqParser::Restart(unsigned char byte) {
    TermEngine& engine = *engine_;
    const GroundFamily family = family_of(engine.ground_table_);
    if (byte == kEsc) {
        // The ESC state is the target of the ground's first entry. The parameters collected so
        // far stay: ESC [ 5 ESC [ A still moves up five lines.
        const StateEntry& first = state_table(engine.ground_table_).front();
        engine.current_table_ = first.has(TBL_GOTO) ? first.next_state() : engine.ground_table_;
        return;
    }
    const bool eight_bit = site_.vt220_operation();
    if (eight_bit && byte == kCsi && family.csi != family.ground) {
        engine.current_table_ = family.csi;
        return;
    }
    if (eight_bit && byte == kDcs && family.dcs != family.ground) {
        engine.current_table_ = family.dcs;
        return;
    }
    // CAN, SUB, or a control that leads nowhere on this ground: the sequence is abandoned, and
    // what it collected must not leak into the next one.
    Reset();
}

void SeqParser::StoreSequenceByte(unsigned char byte) {
    if (sequence_length_ < sequence_.size()) sequence_[sequence_length_++] = byte;
}

} // namespace trmvue32
