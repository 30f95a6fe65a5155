// Test fixture for the engines: a screen model, a site that records what the engine asks of the
// view, the host and the profile, and a parser of either family fed with byte strings.
#pragma once

#include "ansi_engine.h"
#include "screen_feed_site.h"
#include "seq_parser.h"
#include "vt_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trmvue32::testing {

// Host-to-PC tables that tell their sets apart: identity everywhere except a few marked codes.
inline std::array<std::uint8_t, 128> marked_table(int table) {
    // The index is a seven-bit code. A code that no case below marks maps to itself.
    std::array<std::uint8_t, 128> codes{};
    for (int c = 0; c < 128; ++c) codes[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    switch (table) {
    case 1: // supplemental: the right half as it is
        // Codes below 0x20 keep their identity mapping. From there on the high bit is added, so
        // 0x64 becomes 0xE4.
        for (int c = 0x20; c < 0x80; ++c)
            codes[static_cast<std::size_t>(c)] = std::uint8_t(c | 0x80);
        break;
    case 2: // special graphics: q is the horizontal line
        codes['q'] = 0xC4;
        break;
    case 3: // British: # is the pound sign
        codes['#'] = 0x9C;
        break;
    case 8: // German: [ is A umlaut
        codes['['] = 0x8E;
        break;
    // These tables equal plain ASCII, so a cell cannot tell them apart; a test has to compare
    // table numbers instead.
    default:
        break;
    }
    return codes;
}

// Answers the engine from plain public fields and keeps what it is told in others, so a test can
// prepare the one and inspect the other. Preparation has to follow start, which replaces the whole
// contents.
class RecordingSite final : public AllEngineSinks {
  public:
    RecordingSite() {
        // The position in the vector is the table number, here 0 to 14.
        for (int t = 0; t < 15; ++t) tables.push_back(marked_table(t));
    }
    // Replies pile up in one string, so a test that checks several in turn clears it between them.
    void send_to_host(std::string_view bytes) override { sent += bytes; }
    void beep() override { ++beeps; }
    void screen_scrolled_up() override { ++scrolls; }
    void reverse_screen_changed(bool) override { ++reverse_redraws; }
    void columns_changed(int columns) override { view_columns = columns; }
    void line_size_changed(int row, std::uint8_t old_size, std::uint8_t new_size) override {
        size_changes.push_back({row, old_size, new_size});
    }
    void create_caret(bool block) override { caret = block ? "block" : "underline"; }
    void destroy_caret() override { caret = "none"; }
    void charset_trace(std::string_view line) override { traces.emplace_back(line); }
    void store_profile_emulation(int emulation) override { profile_emulation = emulation; }
    void store_profile_columns(int columns) override { profile_columns = columns; }
    // The span points into tables and is valid until that vector is resized or replaced. A number
    // out of range gives an empty span, which stands for a missing table.
    std::span<const std::uint8_t> host_to_pc_table(int table) override {
        if (table < 0 || table >= static_cast<int>(tables.size())) return {};
        return tables[static_cast<std::size_t>(table)];
    }
    void load_pc_to_host_table(int national_set) override {
        pc_table_loads.push_back(national_set);
    }
    bool default_printer_configured() const override { return printer; }
    void clear_user_keys() override { keys.clear(); }
    // Erasing a key that has no definition does nothing.
    void clear_user_key(int key) override { keys.erase(key); }
    // Copies the text, since the view need not outlive the call.
    void set_user_key(int key, std::string_view text) override { keys[key] = std::string(text); }

    struct SizeChange {
        int row;
        std::uint8_t old_size, new_size;
    };
    std::vector<std::array<std::uint8_t, 128>> tables;
    std::string sent;
    int beeps = 0, scrolls = 0, reverse_redraws = 0;
    // The emulation starts at -1 so that a stored 0 can be told from no store at all.
    int view_columns = 0, profile_columns = 0, profile_emulation = -1;
    std::vector<SizeChange> size_changes;
    std::string caret;
    std::vector<std::string> traces;
    std::vector<int> pc_table_loads;
    bool printer = false;
    std::map<int, std::string> keys;
};

// Keeps the last words written and counts the writes, so storing unchanged words is still noticed.
class RecordingStore final : public ModeWordStore {
  public:
    void store_mode_words(const ModeWords& words) override {
        stored = words;
        ++stores;
    }
    ModeWords stored{};
    int stores = 0;
};

// Mode words of a new VT220 session: autowrap, 8-bit operation, line feed only, bell, answerback.
inline constexpr ModeWords kVt220Words{0x0040, 0x1001, 0x0024};

enum class Family { vt, ansi };

// The parser owns the engine, and both work on the screen and site held here. Bytes go in through
// feed_bytes, and results are read from the screen, the site or the store.
class EngineTest : public ::testing::Test {
  protected:
    // A fresh screen, site and engine of the family.
    void start(Family family = Family::vt, ModeWords words = kVt220Words, int national_set = 0) {
        // The old parser and its engine go first, before the screen and site they were built on
        // are overwritten. The engine pointer dangles until one of the branches below sets it
        // again.
        parser.reset();
        screen = ScreenModel{};
        site = RecordingSite{};
        store = RecordingStore{};
        screen.load_mode_words(words);
        // Connected after the load, so putting in the starting words does not count as a store.
        screen.set_mode_word_store(&store);
        if (family == Family::vt) {
            auto owned = std::make_unique<VtEngine>(screen, site.sinks());
            // The plain pointer is taken before the move hands ownership to the parser, and is
            // valid as long as that parser lives.
            engine = owned.get();
            parser = std::make_unique<VtParser>(feed, std::move(owned));
        } else {
            auto owned = std::make_unique<AnsiEngine>(screen, site.sinks());
            engine = owned.get();
            parser = std::make_unique<AnsiParser>(feed, std::move(owned));
        }
        // The set is chosen before the load so that the session begins with its tables: national
        // set 6, for example, starts with table 8 in GL.
        engine->SetNationalSet(national_set);
        engine->LoadCharSets();
    }
    void SetUp() override { start(); }

    void feed_bytes(std::string_view bytes) {
        // Without the cast a byte such as 0x9b would be negative where char is signed.
        for (const char c : bytes) parser->Feed(static_cast<unsigned char>(c), 0);
    }
    std::string row(int r) const {
        std::string text = screen.row_text(r);
        // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
        // is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::uint8_t cell(int r, int c) const {
        // Cells are addressed by ring line, not by screen row, so the row has to be translated
        // first.
        return screen.character(screen.ring_line_of_row(r), c);
    }
    std::uint8_t cell_attribute(int r, int c) const {
        return screen.attribute(screen.ring_line_of_row(r), c);
    }
    // Row and column count from 0, so ESC [5;10H reads back as (4, 9).
    std::pair<int, int> cursor() const { return {screen.cursor_row(), screen.cursor_column()}; }
    bool bit(ModeWord which, std::uint16_t b) const { return screen.mode_bit(which, b); }
    // Labels each screen row with its letter in column 0.
    void label_rows() {
        for (int r = 0; r < screen.rows(); ++r) {
            // The position sequence counts rows from 1, hence r + 1. Leaving out the column puts
            // the cursor in the first one.
            feed_bytes("\x1b[" + std::to_string(r + 1) + "H");
            feed_bytes(std::string(1, static_cast<char>('A' + r)));
        }
    }
    std::string column0() const {
        std::string out;
        for (int r = 0; r < screen.rows(); ++r) out += static_cast<char>(cell(r, 0));
        return out;
    }

    // Members are destroyed in reverse order, so the parser and its engine go before the feed,
    // store, site and screen they use. The feed stays bound across start because the screen is
    // assigned in place.
    ScreenModel screen;
    RecordingSite site;
    RecordingStore store;
    ScreenFeedSite feed{screen};
    ScreenEngine* engine = nullptr;
    std::unique_ptr<SeqParser> parser;
};

} // namespace trmvue32::testing
