// The parser's buffer feed against Feed byte by byte: the same bytes in the same buffers must
// leave the same screen, parse state and replies, and make the same calls on the site in the same
// order, whether the site's hooks are idle or not, and when they wake up in mid-buffer.
#include "ansi_engine.h"
#include "seq_parser.h"
#include "vt_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace trmvue32 {
namespace {

// Host-to-PC tables that differ from the identity in a few codes, so that mapping shows.
std::array<std::uint8_t, 128> table_of(int table) {
    std::array<std::uint8_t, 128> codes{};
    for (std::size_t c = 0; c < codes.size(); ++c)
        codes[c] = static_cast<std::uint8_t>(c ^ (c % 7 == static_cast<std::size_t>(table % 7)));
    return codes;
}

// The sinks and the site of the core and the screen's listener, writing every call into one log.
// With idle hooks, the capture and advise calls must do nothing, so they are not logged; the
// printer controller started by CSI 5 i takes bytes up to CSI 4 i either way.
class LoggingSite final : public AllEngineSinks, public FeedSite, public ScreenListener {
  public:
    LoggingSite(ScreenModel& screen, bool idle, bool tables) : screen_(screen), idle_(idle) {
        for (int t = 0; tables && t < 15; ++t) tables_.push_back(table_of(t));
    }
    std::string log;

    // The engine's sinks
    void send_to_host(std::string_view bytes) override { note("send", bytes); }
    void beep() override { note("beep"); }
    void repaint_row(int row) override { note("row", row); }
    void repaint_all() override { note("all"); }
    void update_caret() override { note("caret"); }
    void create_caret(bool block) override { note("create", block); }
    void destroy_caret() override { note("destroy"); }
    void screen_scrolled_up() override { note("scrolled"); }
    void reverse_screen_changed(bool on) override { note("reverse", on); }
    void columns_changed(int columns) override { note("columns", columns); }
    void line_size_changed(int row, std::uint8_t from, std::uint8_t to) override {
        note("size", row * 100 + from * 10 + to);
    }
    void capture_untranslated(unsigned char byte) override { hook("cu", byte); }
    void capture_translated(unsigned char byte) override { hook("ct", byte); }
    void capture_control(unsigned char byte) override { note("cc", byte); }
    void advise_display(unsigned char byte) override { hook("ad", byte); }
    void charset_trace(std::string_view line) override { note("trace", line); }
    bool plain_print_allowed() const override { return idle_; }
    void store_profile_emulation(int emulation) override { note("emulation", emulation); }
    void store_profile_columns(int columns) override { note("pcolumns", columns); }
    std::span<const std::uint8_t> host_to_pc_table(int table) override {
        if (table < 0 || table >= static_cast<int>(tables_.size())) return {};
        return tables_[static_cast<std::size_t>(table)];
    }
    void media_copy(Action action, std::span<const int> params) override {
        note("mc", static_cast<int>(action));
        if (action == Action::MC && !params.empty() && params[0] == 5) printer_on_ = true;
    }
    void set_user_key(int key, std::string_view text) override {
        note("key", key);
        note("text", text);
    }

    // FeedSite
    void set_repaint_now(bool now) override { screen_.set_repaint_now(now); }
    bool printer_controller_takes(unsigned char byte) override {
        if (!printer_on_) return false;
        note("printer", byte);
        tail_ = (tail_ + static_cast<char>(byte)).substr(tail_.size() >= 3 ? 1 : 0);
        if (tail_ == "\x1b[4i") printer_on_ = false;
        return true;
    }
    void capture_all(unsigned char byte) override { hook("ca", byte); }
    void advise_host_data(unsigned char byte) override { hook("ah", byte); }
    void paint_marked_row() override { note("paint", screen_.marked_row()); }
    bool vt220_operation() const override { return screen_.mode_bit(ModeWord::second, 0x0001); }
    bool print_all_mode() const override { return screen_.mode_bit(ModeWord::third, 0x0100); }
    bool plain_feed_allowed() const override { return idle_ && !printer_on_; }

  private:
    void note(const char* what, std::string_view value) {
        ((log += what) += ' ') += value;
        log += '\n';
    }
    void note(const char* what, int value) { note(what, std::to_string(value)); }
    void note(const char* what) { (log += what) += '\n'; }
    void hook(const char* what, unsigned char byte) {
        if (!idle_) note(what, static_cast<int>(byte));
    }

    ScreenModel& screen_;
    bool idle_;
    bool printer_on_ = false;
    std::string tail_;
    std::vector<std::array<std::uint8_t, 128>> tables_;
};

// Mode words of a new session of each emulation, as the emulator adjusts them.
ModeWords words_for(int emulation) {
    switch (emulation) {
    case 0:
        return {0x8042, 0x1000, 0x0007};
    case 1:
        return {0x8040, 0x1000, 0x0007};
    case 2:
        return {0x8040, 0x1001, 0x0017};
    case 3:
        return {0x8040, 0x1001, 0x0007};
    default:
        return {0x8040, 0x1001, 0x0007};
    }
}

struct Core {
    Core(int emulation, bool idle, bool tables) : site(screen, idle, tables) {
        // A short ring: it wraps soon, and the whole of it is compared.
        screen.resize(24, 48);
        screen.load_mode_words(words_for(emulation));
        screen.set_listener(&site);
        if (emulation == 4) {
            auto owned = std::make_unique<AnsiEngine>(screen, site.sinks());
            engine = owned.get();
            parser = std::make_unique<AnsiParser>(site, std::move(owned));
        } else {
            auto owned = std::make_unique<VtEngine>(screen, site.sinks());
            engine = owned.get();
            parser = std::make_unique<VtParser>(site, std::move(owned));
        }
        engine->SetNationalSet(0);
        engine->LoadCharSets();
    }

    // Everything the two feeds must agree on.
    std::string state() const {
        std::string cells;
        for (int line = 0; line < screen.total_lines(); ++line) {
            cells += static_cast<char>(screen.line_attribute(line));
            for (int c = 0; c < kLineWidth; ++c) {
                cells += static_cast<char>(screen.character(line, c));
                cells += static_cast<char>(screen.attribute(line, c));
                cells += static_cast<char>(screen.colour(line, c));
            }
        }
        std::ostringstream out;
        out << cells;
        const ModeWords& words = screen.mode_words();
        out << "cursor " << screen.cursor_row() << ',' << screen.cursor_column() << " margins "
            << screen.top_margin() << ',' << screen.bottom_margin() << " size " << screen.rows()
            << 'x' << screen.columns() << " ring " << screen.ring_top() << ','
            << screen.history_count() << " marked " << screen.marked_row() << " last "
            << screen.last_column_flag() << " rendition "
            << static_cast<int>(screen.current_attribute()) << ','
            << static_cast<int>(screen.current_colour()) << " modes " << words.word1 << ','
            << words.word2 << ',' << words.word3 << " table "
            << static_cast<int>(engine->CurrentTable()) << " ground "
            << static_cast<int>(engine->GroundTable()) << " positioned "
            << engine->CursorPositioned() << " gl " << engine->Charsets().gl_table() << " shift "
            << engine->Charsets().pending_single_shift() << " params";
        for (const int p : engine->Params()) out << ' ' << p;
        out << " intermediates " << engine->Intermediates().size() << " sequence "
            << std::string(parser->sequence().begin(), parser->sequence().end());
        return out.str();
    }

    ScreenModel screen;
    LoggingSite site;
    ScreenEngine* engine = nullptr;
    std::unique_ptr<SeqParser> parser;
};

// Feeds `bytes` in buffers of `size` into three cores of the emulation: byte by byte through
// Feed, through the buffer feed, and through FeedSome in pieces of 5 bytes as a caller with
// its own pauses inside a buffer would; the three must agree.
void expect_same(std::string_view bytes, int emulation, std::size_t size, bool idle,
                 const std::string& label, bool tables = true) {
    Core bytewise(emulation, idle, tables);
    Core buffered(emulation, idle, tables);
    Core pieces(emulation, idle, tables);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        const std::size_t n = std::min(size, bytes.size() - at);
        for (std::size_t i = 0; i < n; ++i) bytewise.parser->Feed(data[at + i], i + 1 == n);
        buffered.parser->FeedBuffer({data + at, n});
        for (std::size_t i = 0; i < n;) {
            const std::size_t piece = std::min<std::size_t>(5, n - i);
            const std::size_t fed =
                pieces.parser->FeedSome({data + at + i, piece}, i + piece == n ? 1 : 0);
            ASSERT_GE(fed, 1u) << label;
            i += fed;
        }
    }
    ASSERT_EQ(bytewise.site.log, buffered.site.log) << label;
    ASSERT_EQ(bytewise.state(), buffered.state()) << label;
    ASSERT_EQ(bytewise.site.log, pieces.site.log) << label << " in pieces";
    ASSERT_EQ(bytewise.state(), pieces.state()) << label << " in pieces";
}

// Idle hooks in buffers of several sizes, also without character tables, and hooks at work (the
// buffer feed then goes byte by byte itself).
void expect_same_everywhere(std::string_view bytes, const std::string& label) {
    for (const int emulation : {0, 1, 2, 3, 4}) {
        const std::string name = label + " emulation " + std::to_string(emulation);
        for (const std::size_t size : {std::size_t{2}, std::size_t{61}, std::size_t{4096}})
            expect_same(bytes, emulation, size, true, name + " buffers " + std::to_string(size));
        expect_same(bytes, emulation, 61, true, name + " without tables", false);
        expect_same(bytes, emulation, 7, false, name + " hooked");
    }
}

std::string readable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    return out;
}

std::string words_line(int count, const std::string& before_each) {
    std::string out;
    for (int i = 0; i < count; ++i) out += before_each + "word" + std::to_string(i % 10) + ' ';
    return out;
}

TEST(BufferFeed, HandWrittenStreamsMatchTheByteFeed) {
    const std::string at_last = "\x1b[1;80H";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"scrolling lines",
         [] {
             std::string s;
             for (int i = 0; i < 60; ++i) s += words_line(9, "") + "\r\n";
             return s;
         }()},
        {"lines longer than the screen wrap",
         std::string(400, 'x') + "\r\n" + std::string(81, 'y')},
        {"no autowrap", "\x1b[?7l" + std::string(200, 'z') + "\x1b[?7h" + std::string(90, 'w')},
        {"addressed at the last column",
         at_last + "ab" + at_last + "c" + at_last + "de\x1b[24;79Hfgh"},
        {"coloured words",
         words_line(40, "\x1b[1;4;37;42m") + "\x1b[0m\r\n" + words_line(20, "\x1b[7;2;3;4m")},
        {"addressed words",
         [] {
             std::string s;
             for (int i = 0; i < 80; ++i)
                 s += "\x1b[" + std::to_string(1 + i % 24) + ';' + std::to_string(1 + i * 7 % 75) +
                      'H' + "w" + std::to_string(i);
             return s;
         }()},
        {"insert mode", "abcdef\x1b[1;3H\x1b[4hXYZ\x1b[4lQ" + std::string(100, 'i')},
        {"margin bell", "\x1b[?44h" + std::string(100, 'b') + "\x1b[?44l" + std::string(10, 'c')},
        {"print-all in mid-buffer", "ab\x1b[12mcd\x85\x1b[10mef\x1b[11mgh\x1b[10mij"},
        {"character sets and shifts",
         "\x1b(0qqq\x1b(B\x1b)0\x0eqx\x0fqx\x1bNqq\x1bOqq\x1b*0\x1bnqq"},
        {"eight-bit bytes", "\xe9\xe8\xa3\x9b"
                            "5C\xc0x\x1b[62;1\"p\xe9\x9b"
                            "2Jz\x1b[62;2\"p\xe9"},
        {"regions, origin and double width",
         "\x1b[5;10r\x1b[?6h\x1b[20;1Hrow\x1b#6" + std::string(50, 'd') +
             "\nx\nx\nx\nx\nx\nx\x1bM\x1bM" + "\x1b[?6l\x1b[r\x1b#3top\x1b#4bot\x1b#5"},
        {"printer controller", "before\x1b[5iprinted \x1b[1mtext\r\n\x1b[4iafter\x1b[5i\x1b[4i"},
        {"parameters long, many and at the limit",
         "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22mx\x1b[123456;1234567Hy"
         "\x1b[;;;5;;Hz\x1b[900000;32000fw\x1b[900000Hv\x1b[1234567Hu\x1b[" +
             std::string(300, '9') + "Hq\x1b[" + std::string(270, ';') + "1Hr\x1b[5\x1b[6;7Hs"},
        {"sequences interrupted", "a\x1b[12\x1b[3Bb\x1b[1;\x18"
                                  "c\x1b[2\x08"
                                  "Dd\x1b[?25l\x1b[?25he"},
        {"replies and modes",
         "\x1b[c\x1b[>c\x1b[6n\x1b[5n\x1b[?3h\x1b[?3lx\x1b[20hline\nfeed\x1b[20l"},
        {"tabs and controls", "\tab\tcd\x1b[3g\x1bH\t\t\x08\x08\x0b\x0c\x07q\x1b[2Z\x1b[1;1H\x1b"
                              "E."},
        {"erase and edit", std::string(300, 'e') + "\x1b[5;5H\x1b[K\x1b[1K\x1b[2J\x1b[3X\x1b[2P" +
                               "\x1b[3@\x1b[2L\x1b[2M\x1b[J\x1b[1J\x1b[?2J"},
        {"user keys and strings", "\x1bP1;1|17/6162;18/63\x1b\\"
                                  "after\x1bQ0'text'\x1bQ1\"x^M\"z"},
        {"vt52", "\x1b[?2lA\x1bY%(b\x1b"
                 "A\x1b"
                 "F\x1b"
                 "Gq\x1b<back"},
        {"resets", "abc\x1b[1;31m\x1b"
                   "cdef\x1b[!pgh\x1b[1;1H\x1b#8"},
    };
    for (const auto& [label, bytes] : cases) expect_same_everywhere(bytes, label);
}

// A caller's own conditions (a print hold, the data wanted) are checked again after any action
// beyond the screen's: FeedSome stops right after it, and goes on through the screen's own.
TEST(BufferFeed, FeedSomeStopsAfterActionsBeyondTheScreen) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"ab\x1b[5icd", 6},                        // the printer controller starts
        {"ab\x1b[ccd", 5},                         // a reply
        {"\x1b[?7lx\x1b[?7hy", 5},                 // a mode
        {"ab\x1b[12mcd", 7},                       // print-all
        {"\x1b[1;31mab\x1b[3;4Hc\r\n\x1b[Kd", 22}, // all of it: the screen's own
    };
    for (const auto& [bytes, fed] : cases) {
        Core core(2, true, true);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        EXPECT_EQ(core.parser->FeedSome({data, bytes.size()}, 1), fed) << readable(bytes);
    }
}

// Recorded host output (into the emulation it was recorded for) and the fuzzers' seeds (into
// every emulation), read whole: real sessions and odd bytes, with idle hooks.
TEST(BufferFeed, RecordedAndSeedStreamsMatchTheByteFeed) {
    namespace fs = std::filesystem;
    const fs::path root = KVT_TERMINAL_DIR;
    std::vector<fs::path> files;
    for (const char* dir : {"corpus/data", "emulator/fuzz/corpus", "emulator/fuzz/core_corpus"}) {
        if (!fs::is_directory(root / dir)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / dir))
            if (entry.is_regular_file() && entry.path().extension() != ".golden")
                files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const std::string_view header = "kvt-replay ";
        std::vector<int> emulations = {0, 1, 2, 3, 4};
        if (bytes.starts_with(header) && bytes.size() > header.size())
            emulations = {bytes[header.size()] - '0'};
        for (const int emulation : emulations) {
            const std::string name =
                file.filename().string() + " emulation " + std::to_string(emulation);
            expect_same(bytes, emulation, 61, true, name + " buffers 61");
            expect_same(bytes, emulation, 4096, true, name + " buffers 4096");
            expect_same(bytes, emulation, 61, true, name + " without tables", false);
        }
    }
}

} // namespace
} // namespace trmvue32
