// CharsetState: the VT engines' four designated sets G0-G3, the halves GL and GR they are invoked
// into, single shifts and the national set, and the mapping of a host byte to the display byte.
#pragma once

#include "engine_sinks.h"

#include <array>
#include <cstdint>

namespace trmvue32 {

inline constexpr int kTableAscii = 0;
inline constexpr int kTableSupplemental = 1;
inline constexpr int kTableSpecialGraphics = 2;
inline constexpr int kTableSecondSupplemental = 14;
// GR index while GR holds the supplemental table the national set chose.
inline constexpr int kGrNational = 9;

// The table a national set 1..14 selects; -1 for the multinational choices 0, 15 and 16.
int national_set_table(int national_set);
bool is_multinational(int national_set);

class CharsetState {
  public:
    // The engine's tables, read at each call: the engine may point them elsewhere.
    explicit CharsetState(const EngineSinks& sinks) : sinks_(sinks) {}

    // Loads G0-G3, GL and GR for a national set and clears any single shift.
    void load_for_national_set(int national_set);
    // RIS: ASCII in G0, G1 and GL, the supplemental table in GR; G2 and G3 keep theirs.
    void reset();

    // SCS. Returns false (nothing changed) for a final byte that names no set, or for G2 and G3
    // outside VT220 operation.
    bool designate(int set, unsigned char final_byte, bool vt220, int national_set);
    void invoke_gl(int set);
    void invoke_gr(int set);
    void single_shift(int set);

    void save() { saved_ = halves_; }
    void restore() { halves_ = saved_; }
    // Nothing saved: a restore gives the power-on halves.
    void forget_saved() { saved_ = power_on_; }

    // Map a printable or C1 host byte to the byte the font draws.
    unsigned char map(unsigned char byte, bool vt220);
    // map for each of a run of characters 0x20..0x7E, into `out` unless each maps to itself;
    // refused (nothing mapped, no state changed) on a double-byte display, whose mapping goes
    // character by character.
    enum class RunMap { refused, mapped, unchanged };
    RunMap map_run(std::span<const unsigned char> bytes, unsigned char* out, bool vt220);
    // True when map_run, with no single shift pending, leaves every run unchanged.
    bool maps_runs_unchanged();

    bool loaded() const { return loaded_; }
    int g(int set) const { return g_[static_cast<std::size_t>(set & 3)]; }
    int gl_table() const { return halves_.gl_table; }
    int gr_table() const { return halves_.gr_table; }
    int gl_index() const { return halves_.gl_index; }
    int gr_index() const { return halves_.gr_index; }
    int pending_single_shift() const { return single_shift_; }
    bool special_graphics() const { return special_graphics_; }

  private:
    struct Halves {
        int gl_table = kTableAscii;
        int gr_table = kTableSupplemental;
        int gl_index = 0;
        int gr_index = kGrNational;
    };

    unsigned char lookup(int table, unsigned char code) const;
    bool prints_unchanged(std::span<const std::uint8_t> table);
    void trace_invoke(int set, char half);

    const EngineSinks& sinks_;
    std::array<int, 4> g_{};
    Halves halves_{};
    Halves saved_{};
    Halves power_on_{}; // as the national set's load leaves them
    int single_shift_ = 0;
    bool special_graphics_ = false;
    bool pending_trail_ = false;
    // The table prints_unchanged last looked at, and its answer.
    const std::uint8_t* checked_table_ = nullptr;
    bool table_unchanged_ = false;
    // No byte is mapped through tables before the first load.
    bool loaded_ = false;
};

} // namespace trmvue32
