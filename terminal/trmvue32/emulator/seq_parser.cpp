// The feed of received bytes through the state tables: the hooks that see every byte, the
// code-set conversion, print-all mode, 7-bit masking, the table walk and the control fallback.
#include "seq_parser.h"

#include "state_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

using PositionRow = std::array<std::uint8_t, 256>;
constexpr std::array<PositionRow, kStateCount> kEntryPositions = [] {
    std::array<PositionRow, kStateCount> all{};
    for (std::size_t s = 0; s < kStateCount; ++s) {
        const std::span<const StateEntry> table = state_table(static_cast<StateId>(s));
        for (int b = 0; b < 256; ++b) {
            const int position = find_entry_position(table, static_cast<std::uint8_t>(b));
            all[s][static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(position + 1);
        }
    }
    return all;
}();

inline const StateEntry* entry_for(StateId state, unsigned char byte) {
    const auto index = static_cast<std::size_t>(state);
    if (index >= kStateCount) return nullptr;
    const std::uint8_t position = kEntryPositions[index][byte];
    return position != 0 ? &state_table(state)[position - 1] : nullptr;
}

// The states in which an ESC abandons the sequence and starts a new one ahead of the state's own
// entries (the VT parsers' rule): every state but the grounds, whose ESC opens a sequence, and the
// DECUDK string, whose ESC opens its terminator.
constexpr bool is_ground(StateId state) {
    return state == StateId::Vt100Ground || state == StateId::Vt52Ground ||
           state == StateId::Vt220Ground || state == StateId::PcAnsiGround;
}
constexpr bool esc_restarts(StateId state) {
    return !is_ground(state) && state != StateId::DcsBar;
}

// The state each state reaches through ESC [ when both bytes only move the parse along (the CSI
// state of a ground), or the state itself when they do not.
constexpr std::array<StateId, kStateCount> kCsiRoutes = [] {
    std::array<StateId, kStateCount> all{};
    const auto goes = [](StateId from, std::uint8_t byte, StateId& to) {
        const std::span<const StateEntry> table = state_table(from);
        const int position = find_entry_position(table, byte);
        if (position < 0) return false;
        const StateEntry& entry = table[static_cast<std::size_t>(position)];
        if (entry.has(TBL_ACT) || !entry.has(TBL_GOTO)) return false;
        to = entry.next_state();
        return static_cast<std::size_t>(to) < kStateCount;
    };
    for (std::size_t s = 0; s < kStateCount; ++s) {
        const auto state = static_cast<StateId>(s);
        StateId esc{};
        StateId csi{};
        all[s] = goes(state, kEsc, esc) && goes(esc, '[', csi) ? csi : state;
    }
    return all;
}();

// What a table step did, for the buffer feed: nothing beyond the parse, an action, or something
// whose effect on the site is unknown (a string collector).
constexpr auto kNoAction = static_cast<Action>(-1);
constexpr auto kUnknownEffect = static_cast<Action>(-2);

// The actions that change the screen and nothing else, so that the site's feed hooks stay as idle
// as they were. Renditions may switch print-all on, which the feed asks about after them.
constexpr bool screen_only(Action action) {
    if (action == kNoAction) return true;
    switch (action) {
    case Action::Print:
    case Action::IND:
    case Action::NEL:
    case Action::RI:
    case Action::CUU:
    case Action::CUD:
    case Action::CUF:
    case Action::CUB:
    case Action::CUP:
    case Action::ED:
    case Action::EL:
    case Action::DECSTBM:
    case Action::HT:
    case Action::LF:
    case Action::CR:
    case Action::BS:
    case Action::IL:
    case Action::DL:
    case Action::ICH:
    case Action::DCH:
    case Action::ECH:
    case Action::CHA:
    case Action::VPA:
    case Action::CNL:
    case Action::CPL:
    case Action::CBT:
    case Action::ScrollUp:
    case Action::ScrollDown:
    case Action::Restart:
    case Action::Ignore:
        return true;
    default:
        return false;
    }
}

// What the buffer feed does after an action: go on, stop (the action may have changed the site),
// or go on unless print-all mode was switched on (renditions).
enum class AfterAction : std::uint8_t { GoOn, Stop, GoOnUnlessPrintAll };

constexpr std::array<AfterAction, kActionCount> kAfterActions = [] {
    std::array<AfterAction, kActionCount> all{};
    for (int a = 0; a < kActionCount; ++a) {
        const auto action = static_cast<Action>(a);
        all[static_cast<std::size_t>(a)] = action == Action::SGR ? AfterAction::GoOnUnlessPrintAll
                                           : screen_only(action) ? AfterAction::GoOn
                                                                 : AfterAction::Stop;
    }
    return all;
}();

constexpr AfterAction after_action(Action action) {
    if (action == kNoAction) return AfterAction::GoOn;
    const auto index = static_cast<std::size_t>(static_cast<int>(action));
    return index < kAfterActions.size() ? kAfterActions[index] : AfterAction::Stop;
}

// What the buffer feed may do with a byte below 0x80 in a state without walking the table: print
// it (a character 0x20..0x7E the state prints), collect it as a parameter digit or separator,
// perform the action of an entry that acts and resets, or, for an ESC that leads through its '['
// to a control sequence state, take both bytes at once.
enum class ByteKind : std::uint8_t { Walk, Print, Parameter, Act, Introducer };

// A byte's kind in a state and, for an acting entry, its action: one lookup a byte.
struct QuietStep {
    ByteKind kind = ByteKind::Walk;
    std::uint8_t action = 0;
};
static_assert(kActionCount <= 256);

using StepRow = std::array<QuietStep, 128>;
constexpr std::array<StepRow, kStateCount> kQuietSteps = [] {
    std::array<StepRow, kStateCount> all{};
    for (std::size_t s = 0; s < kStateCount; ++s) {
        const std::span<const StateEntry> table = state_table(static_cast<StateId>(s));
        for (int b = 0; b < 0x80; ++b) {
            const int position = find_entry_position(table, static_cast<std::uint8_t>(b));
            // Without an entry the byte is walked: the control table or the abandoned sequence.
            if (position < 0) continue;
            const StateEntry& entry = table[static_cast<std::size_t>(position)];
            QuietStep& step = all[s][static_cast<std::size_t>(b)];
            if (entry.has(TBL_ACT)) {
                if (entry.has(TBL_NOACT))
                    step.kind = ByteKind::Walk;
                else if (entry.action() == Action::Print && b >= 0x20 && b < 0x7F)
                    step.kind = ByteKind::Print;
                else if (entry.action() != Action::Print)
                    step = {ByteKind::Act, static_cast<std::uint8_t>(entry.action())};
            } else if (!entry.has(TBL_GOTO) && entry.has(TBL_COLLECT) &&
                       entry.collect_kind() == CollectKind::Parameter) {
                step.kind = ByteKind::Parameter;
            }
        }
        if (kCsiRoutes[s] != static_cast<StateId>(s)) all[s][kEsc].kind = ByteKind::Introducer;
        if (esc_restarts(static_cast<StateId>(s))) all[s][kEsc] = {};
    }
    return all;
}();

inline QuietStep quiet_step(StateId state, unsigned char byte) {
    const auto index = static_cast<std::size_t>(state);
    if (index >= kStateCount || byte >= 0x80) return {};
    return kQuietSteps[index][byte];
}

inline ByteKind kind_of(StateId state, unsigned char byte) {
    return quiet_step(state, byte).kind;
}

constexpr bool is_parameter_byte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || byte == ';';
}

// The states whose parameter bytes are exactly the digits and the separator: their runs go to the
// engine's run collector whole.
constexpr std::array<bool, kStateCount> kDigitParameters = [] {
    std::array<bool, kStateCount> all{};
    for (std::size_t s = 0; s < kStateCount; ++s) {
        all[s] = true;
        for (int b = 0; b < 0x80; ++b) {
            const bool parameter =
                kQuietSteps[s][static_cast<std::size_t>(b)].kind == ByteKind::Parameter;
            if (parameter != is_parameter_byte(static_cast<unsigned char>(b))) all[s] = false;
        }
    }
    return all;
}();

// The states that print every character 0x20..0x7E: their runs are found eight bytes at a time.
constexpr std::array<bool, kStateCount> kPrintsAllCharacters = [] {
    std::array<bool, kStateCount> all{};
    for (std::size_t s = 0; s < kStateCount; ++s) {
        all[s] = true;
        for (std::size_t b = 0x20; b < 0x7F; ++b)
            if (kQuietSteps[s][b].kind != ByteKind::Print) all[s] = false;
    }
    return all;
}();

// Where the run of characters the state prints, which goes on at `from`, ends.
std::size_t print_run_end(StateId state, std::span<const unsigned char> bytes, std::size_t from) {
    std::size_t end = from;
    if (static_cast<std::size_t>(state) < kStateCount &&
        kPrintsAllCharacters[static_cast<std::size_t>(state)]) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        while (end + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + end, sizeof word);
            // High bit of each byte below 0x20, or above 0x7E: exact for the lowest such byte.
            const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
            const std::uint64_t above = ((word + kOnes * (0x7F - 0x7E)) | word) & kHighs;
            if (const std::uint64_t stop = below | above; stop != 0) {
                if constexpr (std::endian::native == std::endian::little)
                    return end + static_cast<std::size_t>(std::countr_zero(stop)) / 8;
                break;
            }
            end += 8;
        }
    }
    while (end < bytes.size() && kind_of(state, bytes[end]) == ByteKind::Print) ++end;
    return end;
}

} // namespace

SeqParser::SeqParser(FeedSite& site, std::unique_ptr<TermEngine> engine, StateId creation_ground)
    : site_(site), engine_(std::move(engine)), creation_ground_(creation_ground) {
    engine_->ground_table_ = creation_ground;
    engine_->control_table_ = StateId::ControlC0C1;
    Reset();
}

void SeqParser::RestoreGround() {
    engine_->ground_table_ = creation_ground_;
    Reset();
}

void SeqParser::Feed(unsigned char byte, int lastInChunk) {
    FeedHooked(byte, lastInChunk, true);
}

void SeqParser::FeedHooked(unsigned char byte, int lastInChunk, bool advise) {
    site_.set_repaint_now(lastInChunk != 0);
    if (site_.printer_controller_takes(byte)) return;
    site_.capture_all(byte);
    if (advise) site_.advise_host_data(byte);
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

std::size_t SeqParser::FeedSome(std::span<const unsigned char> bytes, int lastInChunk) {
    if (bytes.empty()) return 0;
    // The last byte always takes the hooked path: it may set the repaint-now flag and paint.
    const std::size_t last = bytes.size() - 1;
    const bool plain = site_.plain_feed_allowed();
    const bool advised_runs = !plain && site_.host_advise_runs_allowed();
    if (last == 0 || !(plain || advised_runs) || site_.print_all_mode()) {
        Feed(bytes[0], last == 0 ? lastInChunk : 0);
        return 1;
    }
    site_.set_repaint_now(false); // as Feed does before every byte but the last
    engine_->BeginRun();
    bool stopped = false;
    const std::size_t fed = FeedQuiet(bytes.first(last), stopped);
    // The link gets the run's bytes as they came, once the tables have taken them (with the
    // last byte of the buffer, in one piece); the walk stops after any action but the
    // screen's own, so the link's state still holds here.
    if (stopped) {
        if (advised_runs && fed > 0) site_.advise_host_run(bytes.first(fed));
        return fed;
    }
    if (advised_runs) site_.advise_host_run(bytes);
    FeedHooked(bytes[last], lastInChunk, !advised_runs);
    return bytes.size();
}

void SeqParser::FeedBuffer(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) bytes = bytes.subspan(FeedSome(bytes, 1));
}

// The three helpers of FeedQuiet are inline: they run once or more a sequence.
inline bool SeqParser::ActQuietly(Action done, unsigned char byte) {
    StoreSequenceByte(byte);
    Perform(done, byte);
    Reset();
    return StopsAfter(done);
}

inline bool SeqParser::StopsAfter(Action done) const {
    switch (after_action(done)) {
    case AfterAction::GoOn:
        return false;
    case AfterAction::GoOnUnlessPrintAll:
        return site_.print_all_mode();
    case AfterAction::Stop:
        break;
    }
    return true;
}

inline std::size_t SeqParser::CollectParameters(std::span<const unsigned char> bytes) {
    TermEngine& engine = *engine_;
    const StateId state = engine.current_table_;
    std::size_t taken = 0;
    if (kDigitParameters[static_cast<std::size_t>(state)]) {
        taken = engine.CollectParameterRun(bytes);
    }
    if (taken == 0) {
        int count = engine.param_count_;
        do {
            count = engine.CollectParameter(count, bytes[taken]);
        } while (++taken < bytes.size() && kind_of(state, bytes[taken]) == ByteKind::Parameter);
        engine.param_count_ = count;
    }
    // The sequence keeps its bytes as far as its buffer reaches, as StoreSequenceByte does. A run
    // within a word goes in as the whole word: what lies beyond the length is never read.
    unsigned char* to = sequence_.data() + sequence_length_;
    const std::size_t room = sequence_.size() - sequence_length_;
    if (taken <= 8 && bytes.size() >= 8 && room >= 8) {
        std::memcpy(to, bytes.data(), 8);
        sequence_length_ += taken;
    } else {
        const std::size_t stored = std::min(taken, room);
        std::memcpy(to, bytes.data(), stored);
        sequence_length_ += stored;
    }
    return taken;
}

std::size_t SeqParser::FeedQuiet(std::span<const unsigned char> bytes, bool& stopped) {
    TermEngine& engine = *engine_;
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char byte = bytes[at];
        const QuietStep step = quiet_step(engine.current_table_, byte);
        switch (step.kind) {
        case ByteKind::Print:
            if (engine.current_table_ == engine.ground_table_) {
                const std::size_t end = print_run_end(engine.ground_table_, bytes, at + 1);
                if (const std::size_t printed = engine.PrintRun(bytes.subspan(at, end - at))) {
                    Reset(); // what each printed character's entry leaves behind
                    at += printed;
                    continue;
                }
            }
            break;
        case ByteKind::Parameter:
            at += CollectParameters(bytes.subspan(at));
            continue;
        case ByteKind::Act:
            if (++at; ActQuietly(static_cast<Action>(step.action), byte)) {
                stopped = true;
                return at;
            }
            continue;
        case ByteKind::Introducer:
            if (at + 1 < size && bytes[at + 1] == '[') {
                // The two table steps of a control sequence introducer at once, and the
                // parameters and the final byte after it in the same go.
                StoreSequenceByte(kEsc);
                StoreSequenceByte('[');
                const StateId csi = kCsiRoutes[static_cast<std::size_t>(engine.current_table_)];
                engine.current_table_ = csi;
                at += 2;
                if (at < size && kind_of(csi, bytes[at]) == ByteKind::Parameter)
                    at += CollectParameters(bytes.subspan(at));
                if (at < size) {
                    const unsigned char final_byte = bytes[at];
                    const QuietStep final_step = quiet_step(csi, final_byte);
                    if (final_step.kind == ByteKind::Act &&
                        (++at, ActQuietly(static_cast<Action>(final_step.action), final_byte))) {
                        stopped = true;
                        return at;
                    }
                }
                continue;
            }
            break;
        case ByteKind::Walk:
            break;
        }
        const Action done =
            Walk(byte < 0x80 || site_.vt220_operation() ? byte
                                                        : static_cast<unsigned char>(byte & 0x7F));
        if (++at; StopsAfter(done)) {
            stopped = true;
            return at;
        }
    }
    return at;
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
    Walk(byte);
}

Action SeqParser::Walk(unsigned char byte) {
    const StateId state = engine_->current_table_;
    if (byte == kEsc && esc_restarts(state)) {
        Restart(byte);
        return Action::Restart;
    }
    if (const StateEntry* entry = entry_for(state, byte)) {
        StoreSequenceByte(byte);
        return ActOnEntry(*entry, byte);
    }
    if (const StateEntry* control = find_control(byte)) return ActOnControl(*control, byte);
    if (state == StateId::DcsBarEsc) {
        // The ESC was no string terminator: it begins an escape sequence of its own, which this
        // byte continues.
        Restart(kEsc);
        return Walk(byte);
    }
    Reset(); // a byte no state knows abandons the sequence and is dropped
    return kNoAction;
}

Action SeqParser::ActOnEntry(const StateEntry& entry, unsigned char byte) {
    if (entry.has(TBL_ACT)) {
        Action done = kNoAction;
        if (!entry.has(TBL_NOACT)) {
            done = entry.action();
            Perform(done, byte);
        }
        Reset();
        return done;
    }
    if (entry.has(TBL_GOTO)) {
        engine_->current_table_ = entry.next_state();
        return kNoAction;
    }
    if (entry.has(TBL_COLLECT)) {
        const CollectKind kind = entry.collect_kind();
        if (engine_->Collect(kind, byte) != 0) Reset();
        const bool plain = kind == CollectKind::Parameter || kind == CollectKind::Intermediate ||
                           kind == CollectKind::Ignore;
        return plain ? kNoAction : kUnknownEffect;
    }
    if (entry.has(TBL_COUNTED)) {
        Perform(entry.action(), byte);
        // An action that never sets its count must not leave the parser in the counted state.
        if (++engine_->counted_bytes_ >= engine_->expected_count_) Reset();
        return entry.action();
    }
    // TBL_STOP, and an entry without a known flag: the byte is consumed.
    return kNoAction;
}

Action SeqParser::ActOnControl(const StateEntry& entry, unsigned char byte) {
    // A control acts without disturbing the sequence it interrupts.
    if (entry.has(TBL_PRINT)) {
        if (entry.has(TBL_NOACT)) return kNoAction;
        engine_->Dispatch(Action::Print, byte);
        return Action::Print;
    }
    if (entry.has(TBL_STOP) || entry.has(TBL_NOACT)) return kNoAction;
    Perform(entry.action(), byte);
    return entry.action();
}

void SeqParser::Restart(unsigned char byte) {
    TermEngine& engine = *engine_;
    const GroundFamily family = family_of(engine.ground_table_);
    // Whatever the abandoned sequence collected goes with it: its parameters must not leak into
    // the new one (ESC [ 0 ; 3 5 ESC [ 6 n is a cursor position request). The print-all
    // exception stays: the new sequence is still the one being parsed.
    engine.ResetParse();
    sequence_length_ = 0;
    StateId next = engine.ground_table_;
    const bool eight_bit = site_.vt220_operation();
    if (byte == kEsc) {
        // The ESC state is the target of the ground's first entry.
        const StateEntry& first = state_table(engine.ground_table_).front();
        if (first.has(TBL_GOTO)) next = first.next_state();
    } else if (eight_bit && byte == kCsi) {
        next = family.csi;
    } else if (eight_bit && byte == kDcs) {
        next = family.dcs;
    }
    if (next != engine.ground_table_) {
        StoreSequenceByte(byte);
        engine.current_table_ = next;
        return;
    }
    // CAN, SUB, or a control that leads nowhere on this ground: the sequence is abandoned, and
    // what it collected must not leak into the next one.
    Reset();
}

} // namespace trmvue32
