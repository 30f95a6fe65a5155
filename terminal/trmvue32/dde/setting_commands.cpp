// The execute commands that read and change settings: each answers its state from the current
// profile and edits the working one, which APPLY or the Setup window later makes current.
#include "dde_commands.h"
#include "dde_items.h"
#include "dde_server.h"

#include "app_state.h"
#include "caret_notation.h"
#include "font_lists.h"
#include "kvtut32.h"
#include "profile_setters.h"

#include <algorithm>
#include <string>

namespace trmvue32::dde_commands {
namespace {

namespace sep = separators;
using Word = Le16 SessionProfile::*;

constexpr std::uint16_t kMode2Vt220 = 0x0001;
constexpr std::uint16_t kMode2CursorHidden = 0x0080;
constexpr std::uint16_t kMode2UdkLocked = 0x0800;
constexpr std::uint16_t kMode3Break = 0x0002;
constexpr std::uint16_t kMode3AnswerbackOn = 0x0004;
constexpr std::uint16_t kMode3AnswerbackHidden = 0x0008;
constexpr std::uint16_t kMode3C1SevenBit = 0x0010;
constexpr std::uint16_t kMode3Bell = 0x0020;
// TelnetRecveol computes the receive bit from the choice number as 1 << (n - 1), so these three
// must stay 1, 2 and 4 in the order CR, LF, BOTH.
constexpr std::uint16_t kTelnetRecvCr = 0x0001, kTelnetRecvLf = 0x0002, kTelnetRecvBoth = 0x0004;
constexpr std::uint16_t kTelnetSendCr = 0x0010, kTelnetSendLf = 0x0020;
constexpr std::uint16_t kTelnetSevenBit = 0x0100;
// Columns are numbered 1 to 132 and stored at index column - 1, so tab_ruler must have at least
// this many entries.
constexpr int kRulerColumns = 132;

SessionProfile& working() {
    return app().working;
}
// The reference is const so that the handlers here cannot edit the current profile directly; they
// read their answers from it and write to working().
const SessionProfile& current() {
    return app().current;
}
ProfileCopies copies() {
    return {app().working, app().current};
}
std::int32_t& rc() {
    return ExecRetCode();
}

bool has(const SessionProfile& p, Word word, std::uint16_t bit) {
    return ((p.*word) & bit) != 0;
}
// Changes go to the working profile, while on_off and the other state answers read the current
// one. A command therefore answers the state in force before its change, and BELL ON followed by
// BELL STATE still answers 2 if the bell was off and nothing has been applied in between.
void put(Word word, std::uint16_t bit, bool on) {
    SessionProfile& p = working();
    SetModeBit(p.*word, bit, on);
}
// The numbers are those that SET takes, so a client can restore a switch later by sending back the
// answer it got.
std::int32_t on_off(Word word, std::uint16_t bit) {
    return has(current(), word, bit) ? 1 : 2;
}

struct Switch {
    std::string_view on, off;
    Word word;
    std::uint16_t bit;
    UINT message;
    // When true, SET refuses anything but 1 and 2 with code 1. When false, 1 switches on and every
    // other number switches off.
    bool set_takes_one_or_two;
};

int run_switch(ArgCursor& arguments, const Switch& s) {
    const auto keyword = arguments.next(sep::A);
    if (!keyword) return bad_argument(s.message);
    if (same_word(*keyword, "STATE")) {
        rc() = on_off(s.word, s.bit);
        return kDone;
    }
    if (same_word(*keyword, s.on) || same_word(*keyword, s.off)) {
        rc() = on_off(s.word, s.bit);
        put(s.word, s.bit, same_word(*keyword, s.on));
        return kDone;
    }
    if (!same_word(*keyword, "SET")) return bad_argument(s.message);
    const std::int32_t n = arguments.next_number(sep::A);
    if (s.set_takes_one_or_two && n != 1 && n != 2) {
        rc() = 1;
        return kFailed;
    }
    rc() = on_off(s.word, s.bit);
    put(s.word, s.bit, n == 1);
    return kDone;
}

// A setter that answers the state for 0 and changes the working profile for 1 or 2.
using Setter = std::int32_t (*)(ProfileCopies, std::int32_t);

// Two bits give four states: 1 is on and hidden, 2 on and visible, 3 off and hidden, 4 off and
// visible. The SET branch of Autoanswer takes the same numbers apart again, so the two must agree.
std::int32_t answerback_state(const SessionProfile& p) {
    const bool on = has(p, &SessionProfile::mode_word3, kMode3AnswerbackOn);
    const bool hidden = has(p, &SessionProfile::mode_word3, kMode3AnswerbackHidden);
    return on ? (hidden ? 1 : 2) : (hidden ? 3 : 4);
}

std::int32_t emulation_state(const SessionProfile& p) {
    // This test has to come first. Choice 5 also sets the VT220 bit, so without it the state would
    // be read as 3 or 4.
    if (p.emulation == 4) return 5;
    if (has(p, &SessionProfile::mode_word1, kMode1Vt52)) return 1;
    if (has(p, &SessionProfile::mode_word2, kMode2Vt220))
        return has(p, &SessionProfile::mode_word3, kMode3C1SevenBit) ? 3 : 4;
    return 2;
}

// The number is the keyword's position in Emulate, and emulation stores it less one. Choice 3 sets
// the VT220 bit and seven-bit controls and stores 2; choice 5 also sets the VT220 bit, leaves the
// control width alone and stores 4.
void set_emulation(int n) {
    const Word m1 = &SessionProfile::mode_word1, m2 = &SessionProfile::mode_word2,
               m3 = &SessionProfile::mode_word3;
    put(m1, kMode1Vt52, n == 1);
    put(m2, kMode2Vt220, n >= 3);
    if (n == 3) put(m3, kMode3C1SevenBit, true);
    if (n == 4) put(m3, kMode3C1SevenBit, false);
    working().emulation = std::int16_t(n - 1);
}

std::int32_t recv_eol_state(const SessionProfile& p) {
    // CR is tested first and wins if both bits are set. With neither set the answer is 3, which is
    // how BOTH reads back, since that choice leaves the CR and LF bits clear.
    if (has(p, &SessionProfile::telnet_word, kTelnetRecvCr)) return 1;
    return has(p, &SessionProfile::telnet_word, kTelnetRecvLf) ? 2 : 3;
}

std::int32_t send_eol_state(const SessionProfile& p) {
    if (has(p, &SessionProfile::telnet_word, kTelnetSendCr)) return 1;
    return has(p, &SessionProfile::telnet_word, kTelnetSendLf) ? 2 : 3;
}

// One of a command's keywords by position (1-based), or 0.
int keyword_index(std::string_view token, std::initializer_list<std::string_view> words) {
    int i = 0;
    for (std::string_view w : words) {
        ++i;
        if (same_word(token, w)) return i;
    }
    return 0;
}

// A keyword command of numbered choices: STATE, the choice words, or SET n.
struct Choices {
    // The list only refers to an array that lives as long as the call expression building it, so a
    // Choices must not be kept after run_choices returns.
    std::initializer_list<std::string_view> words;
    std::int32_t (*state)(const SessionProfile&);
    void (*apply)(int n);
    UINT message;
};

int run_choices(ArgCursor& arguments, const Choices& c) {
    const auto keyword = arguments.next(sep::A);
    if (!keyword) return bad_argument(c.message);
    // The state is taken up front but reported only once the keyword is accepted, so a refused SET
    // answers 1 instead of the state.
    const std::int32_t state = c.state(current());
    if (same_word(*keyword, "STATE")) {
        rc() = state;
        return kDone;
    }
    int n = keyword_index(*keyword, c.words);
    if (n == 0) {
        if (!same_word(*keyword, "SET")) return bad_argument(c.message);
        n = arguments.next_number(sep::A);
        // The number of words is also the upper limit for SET, so adding a word widens the range;
        // state and apply must then know the new number as well.
        if (n < 1 || n > int(c.words.size())) {
            rc() = 1;
            return kFailed;
        }
    }
    rc() = state;
    c.apply(n);
    return kDone;
}

// A keyword command on a profile setter: STATE, the choice words (1, 2, ...) or SET n.
int run_setter(ArgCursor& arguments, Setter setter, std::initializer_list<std::string_view> words,
               UINT message) {
    const auto keyword = arguments.next(sep::A);
    if (!keyword) return bad_argument(message);
    // Zero asks the setter for the state, so STATE simply leaves n alone, and SET 0 has the same
    // effect. Other numbers are passed on unchecked: any range test is the setter's, and its
    // answer goes into the result code while the command itself returns kDone.
    std::int32_t n = 0;
    if (!same_word(*keyword, "STATE")) {
        n = keyword_index(*keyword, words);
        if (n == 0) {
            if (!same_word(*keyword, "SET")) return bad_argument(message);
            n = arguments.next_number(sep::A);
        }
    }
    rc() = setter(copies(), n);
    return kDone;
}

bool column_in_ruler(std::int32_t column) {
    return column >= 1 && column <= kRulerColumns;
}

// The face and size lists of the display, for the font commands.
FontLists listed_sizes(std::string_view face) {
    FontLists lists;
    // A null window gives the device context of the whole screen; it has to be given back with the
    // same null window.
    HDC dc = GetDC(nullptr);
    lists.EnumFaces(dc);
    lists.EnumSizes(dc, face);
    ReleaseDC(nullptr, dc);
    return lists;
}

int step_font(bool larger) {
    FontLists lists = listed_sizes(field_text(working().font_face));
    // The call is made for the position it sets in the list, from which NextSize or PrevSize then
    // steps. At the end of the list the step returns false, and the command fails with the size
    // unchanged.
    lists.MatchSize(working().font_cell_size);
    if (!(larger ? lists.NextSize() : lists.PrevSize())) {
        rc() = 1;
        return kFailed;
    }
    working().font_cell_size = lists.current_size();
    return kDone;
}

} // namespace

int Autoanswer(ArgCursor& arguments) {
    const Word m3 = &SessionProfile::mode_word3;
    const auto keyword = arguments.next(sep::A);
    if (!keyword) return bad_argument(1403);
    const std::int32_t state = answerback_state(current());
    if (same_word(*keyword, "STATE")) {
        rc() = state;
    } else if (same_word(*keyword, "OFF")) {
        rc() = state;
        // Only the on bit is cleared. A hidden message stays hidden, so OFF leads from state 1 to
        // 3 and from 2 to 4.
        put(m3, kMode3AnswerbackOn, false);
    } else if (same_word(*keyword, "VISIBLE") || same_word(*keyword, "HIDDEN")) {
        rc() = state;
        put(m3, kMode3AnswerbackOn, true);
        put(m3, kMode3AnswerbackHidden, same_word(*keyword, "HIDDEN"));
    } else if (same_word(*keyword, "SET")) {
        const std::int32_t n = arguments.next_number(sep::A);
        rc() = state;
        // A concealed message is never shown, so it cannot be made visible.
        if ((state == 1 || state == 3) && (n == 2 || n == 4)) {
            rc() = 1;
            return kFailed;
        }
        // This is the reverse of answerback_state: 3, for example, clears the on bit and sets the
        // hidden one, which reads back as 3.
        if (n >= 1 && n <= 4) {
            put(m3, kMode3AnswerbackOn, n <= 2);
            put(m3, kMode3AnswerbackHidden, n == 1 || n == 3);
            if (n == 1) working().answerback.fill('\0');
        }
    } else {
        working().answerback.fill('\0');
        return bad_argument(1407);
    }
    return kDone;
}

int AutoanswerMessage(ArgCursor& arguments) {
    const auto text = arguments.next(sep::B);
    if (!text) return bad_argument(1403);
    // The limit applies to the text as sent, in caret notation, before decoding can shorten it.
    if (text->size() > 32) {
        rc() = 1;
        return kFailed;
    }
    // The decoder is given one character less than the field holds, to leave room for a final
    // zero. Filling the field before the copy removes the tail of a longer earlier message.
    const std::string raw = CaretDecode(*text, working().answerback.size() - 1);
    working().answerback.fill('\0');
    std::copy(raw.begin(), raw.end(), working().answerback.begin());
    // A newly set message becomes visible, but whether it is switched on stays as it was.
    put(&SessionProfile::mode_word3, kMode3AnswerbackHidden, false);
    rc() = 0;
    return kDone;
}

int Bell(ArgCursor& a) {
    return run_switch(a, {"ON", "OFF", &SessionProfile::mode_word3, kMode3Bell, 1409, false});
}
int Echo(ArgCursor& a) {
    return run_switch(a,
                      {"ON", "OFF", &SessionProfile::telnet_word, kTelnetLocalEcho, 1420, false});
}
int KeyboardBreak(ArgCursor& a) {
    return run_switch(a, {"ON", "OFF", &SessionProfile::mode_word3, kMode3Break, 1427, false});
}
int KeyboardKeypad(ArgCursor& a) {
    return run_switch(a, {"APPLICATION", "NUMERIC", &SessionProfile::mode_word1,
                          kMode1KeypadApplication, 1430, false});
}
int KeyboardMargin(ArgCursor& a) {
    return run_switch(a, {"ON", "OFF", &SessionProfile::mode_word1, kMode1MarginBell, 1431, false});
}
int KeyboardUdk(ArgCursor& a) {
    return run_switch(
        a, {"LOCK", "UNLOCK", &SessionProfile::mode_word2, kMode2UdkLocked, 1432, false});
}
int KeyboardEnterkey(ArgCursor& a) {
    // Here BOTH is the on side and sets the new-line bit, while CR clears it. This switch alone
    // refuses SET numbers other than 1 and 2.
    return run_switch(a, {"BOTH", "CR", &SessionProfile::mode_word1, kMode1NewLine, 1429, true});
}

int Charset(ArgCursor& arguments) {
    const auto keyword = arguments.next(sep::A);
    if (!keyword) return bad_argument(1433);
    if (same_word(*keyword, "STATE")) {
        rc() = ProfileSetCharset(copies(), 0);
        return kDone;
    }
    if (!same_word(*keyword, "SET")) return bad_argument(1433);
    rc() = ProfileSetCharset(copies(), arguments.next_number(sep::A));
    return kDone;
}

int Cursor(ArgCursor& arguments) {
    const Word m2 = &SessionProfile::mode_word2;
    const auto keyword = arguments.next(sep::A);
    const std::int32_t state = has(current(), m2, kMode2CursorHidden) ? 2 : 1;
    if (keyword && same_word(*keyword, "STATE")) {
        rc() = state;
        return kDone;
    }
    if (keyword && (same_word(*keyword, "ON") || same_word(*keyword, "OFF"))) {
        rc() = state;
        // The bit means hidden, so the sense is reversed: OFF sets it and ON clears it. In SET
        // below, 1 shows the cursor, while 0 and 2 both hide it.
        put(m2, kMode2CursorHidden, same_word(*keyword, "OFF"));
        return kDone;
    }
    if (keyword && same_word(*keyword, "SET")) {
        const auto n_text = arguments.next(sep::C);
        if (!n_text) return bad_argument(1416);
        const std::int32_t n = read_number(*n_text);
        if (n < 0 || n > 2) {
            rc() = 1;
            return kFailed;
        }
        rc() = state;
        put(m2, kMode2CursorHidden, n != 1);
        return kDone;
    }
    rc() = 1;
    return bad_argument(1413);
}

int DisplayAutowrap(ArgCursor& arguments) {
    const auto keyword = arguments.next(sep::A);
    if (!keyword) return bad_argument(1408);
    std::int32_t n = keyword_index(*keyword, {"ON", "OFF"});
    if (same_word(*keyword, "STATE"))
        n = 0;
    else if (n == 0) {
        n = arguments.next_number(sep::A);
        // The test also keeps a 0 from reaching the setter, where it would count as a state query
        // instead of a change.
        if (n != 1 && n != 2) return kFailed;
    }
    rc() = ProfileSetAutoMargin(copies(), n);
    return kDone;
}

int DisplayColumns(ArgCursor& arguments) {
    const auto keyword = arguments.next(sep::A);
    if (keyword && same_word(*keyword, "STATE")) {
        rc() = current().columns;
        return kDone;
    }
    if (!keyword || !same_word(*keyword, "SET")) return bad_argument(1418);
    // No range is tested here; the number goes to the setter as it came, and the setter's answer
    // becomes the result code.
    rc() = ProfileSetColumns(copies(), arguments.next_number(sep::A));
    return kDone;
}

int DisplayCursor(ArgCursor& arguments) {
    const auto keyword = arguments.next(sep::C);
    if (!keyword) return bad_argument(1417);
    std::int32_t n = keyword_index(*keyword, {"BLOCK", "UNDERLINE"});
    if (same_word(*keyword, "STATE"))
        n = 0;
    else if (n == 0)
        n = arguments.next_number(sep::C);
    rc() = ProfileSetCursorStyle(copies(), n);
    return kDone;
}

int DisplayLines(ArgCursor& arguments) {
    const auto keyword = arguments.next(sep::A);
    if (keyword && same_word(*keyword, "STATE")) {
        rc() = current().lines;
        return kDone;
    }
    if (!keyword || !same_word(*keyword, "SET")) return bad_argument(1419);
    const std::int32_t n = arguments.next_number(sep::A);
    if (n < 24 || n > 240) {
        rc() = 1;
        return kFailed;
    }
    working().lines = std::int16_t(n);
    // A screen larger than the current buffer takes the working buffer along: with 100 buffer
    // lines current, 120 lines raise it to 120, while 50 leave it alone.
    if (current().buffer_lines < n) working().buffer_lines = std::int16_t(n);
    rc() = current().lines;
    return kDone;
}

// The order of the words is the numbering used by emulation_state and set_emulation, so a word may
// not be moved without changing both.
int Emulate(ArgCursor& arguments) {
    return run_choices(arguments, {{"VT52", "VT100", "VT220_7BIT", "VT220_8BIT", "PCANSI"},
                                   emulation_state,
                                   set_emulation,
                                   1421});
}

int Font(ArgCursor& arguments) {
    const auto face = arguments.next(sep::B);
    if (!face) return bad_argument(1424);
    // The sizes are listed for the requested face, not the working one, so that the old cell size
    // can be matched against what the new face offers. Face, character set and size are changed
    // together, and only after the face has been found and fits its field.
    FontLists lists = listed_sizes(*face);
    const int index = lists.FindFace(*face);
    if (index < 0 || face->size() >= working().font_face.size()) {
        rc() = 1;
        return kFailed;
    }
    set_field_text(working().font_face, *face);
    working().font_charset = lists.faces()[std::size_t(index)].charset;
    working().font_cell_size = lists.MatchSize(working().font_cell_size);
    rc() = 0;
    return kDone;
}

int FontEnlarge(ArgCursor&) {
    return step_font(true);
}
int FontReduce(ArgCursor&) {
    return step_font(false);
}

int FontSize(ArgCursor& arguments) {
    const auto height = arguments.next(sep::X);
    if (!height) return bad_argument(1425);
    const std::int32_t h = read_number(*height);
    const std::int32_t w = arguments.next_number(sep::B);
    // Height and width are packed into one 16-bit value, the form the size list uses, so only an
    // exact match of both is accepted, not the nearest size.
    const std::uint16_t wanted = cell_size(h % 256, w % 256);
    const FontLists lists = listed_sizes(field_text(working().font_face));
    const auto& sizes = lists.sizes();
    if (h == 0 || w == 0 || std::find(sizes.begin(), sizes.end(), wanted) == sizes.end()) {
        rc() = 1;
        return kFailed;
    }
    working().font_cell_size = wanted;
    rc() = 0;
    return kDone;
}

int Host(ArgCursor& arguments) {
    const auto name = arguments.next(sep::E);
    // A cut name would be another host, so a name too long for the field is refused.
    if (!name || name->size() >= working().host_name.size()) return bad_argument(1426);
    set_field_text(working().host_name, *name);
    return kDone;
}

int KeyboardCursor(ArgCursor& arguments) {
    return run_setter(arguments, ProfileSetCursorKeys, {"APPLICATION", "NORMAL"}, 1428);
}

int ScriptLogon(ArgCursor& arguments) {
    const auto file = arguments.next(sep::C);
    if (!file) return bad_argument(1438);
    // The setter's answer decides the result as well: 0 is kDone and anything else kFailed. The
    // lambda copies the view into a string because IsKVTFileExists takes a zero-terminated path.
    rc() = ProfileSetLogonScript(copies(), *file, [](std::string_view path) {
        return IsKVTFileExists(std::string(path).c_str()) != 0;
    });
    return rc() == 0 ? kDone : kFailed;
}

int Session(ArgCursor& arguments) {
    const auto name = arguments.next(sep::B);
    if (!name || name->size() >= working().session_name.size()) return bad_argument(1445);
    // The topic in use carries the current name, so that name is tested, not the working one. The
    // code -1 marks this refusal.
    if (DdeTopicInUse(field_text(current().session_name))) {
        rc() = -1;
        return kFailed;
    }
    rc() = ProfileSetSessionName(copies(), *name);
    return kDone;
}

int TabClear(ArgCursor& arguments) {
    const auto column = arguments.next(sep::C);
    if (!column) return bad_argument(1446);
    if (same_word(*column, "ALL")) {
        working().tab_ruler.fill(' ');
        rc() = 0;
        return kDone;
    }
    const std::int32_t n = read_number(*column);
    if (!column_in_ruler(n)) {
        rc() = 1;
        return kFailed;
    }
    // The answer tells whether the current ruler has a stop at this column, while the working
    // ruler is the one edited. Clearing the same column twice before it is applied therefore
    // answers the same both times.
    rc() = current().tab_ruler[std::size_t(n - 1)] == 'T' ? 1 : 0;
    working().tab_ruler[std::size_t(n - 1)] = ' ';
    return kDone;
}

int TabSet(ArgCursor& arguments) {
    const auto column = arguments.next(sep::C);
    if (!column) return bad_argument(1448);
    const std::int32_t n = read_number(*column);
    if (!column_in_ruler(n)) {
        rc() = 1;
        return kFailed;
    }
    rc() = current().tab_ruler[std::size_t(n - 1)] == 'T' ? 1 : 0;
    working().tab_ruler[std::size_t(n - 1)] = 'T';
    return kDone;
}

int TabInterval(ArgCursor& arguments) {
    const auto keyword = arguments.next(sep::A);
    if (!keyword) return bad_argument(1447);
    const auto& ruler = current().tab_ruler;
    // The first stop stands for the interval: a ruler built with SET 8 has its first stop in
    // column 8 and answers 8 once it is current. A ruler without stops answers 0.
    const auto first = std::find(ruler.begin(), ruler.end(), 'T');
    const std::int32_t first_stop =
        first == ruler.end() ? 0 : std::int32_t(first - ruler.begin()) + 1;
    if (same_word(*keyword, "STATE")) {
        rc() = first_stop;
        return kDone;
    }
    if (!same_word(*keyword, "SET")) {
        rc() = 1;
        return kFailed;
    }
    const std::int32_t n = arguments.next_number(sep::A);
    // The range test also keeps 0 away from the remainder in the loop below, where it would be a
    // division by zero.
    if (!column_in_ruler(n)) {
        rc() = 1;
        return kFailed;
    }
    rc() = first_stop;
    // The whole ruler is rewritten, so stops set one by one with TabSet are lost. An interval of 8
    // gives stops in columns 8, 16 and so on up to 128; an interval of 132 gives one, in the last
    // column.
    for (int column = 1; column <= kRulerColumns; ++column)
        working().tab_ruler[std::size_t(column - 1)] = column % n == 0 ? 'T' : ' ';
    return kDone;
}

int TelnetCharsize(ArgCursor& arguments) {
    const Word tw = &SessionProfile::telnet_word;
    const auto keyword = arguments.next(sep::A);
    const std::int32_t state = has(current(), tw, kTelnetSevenBit) ? 7 : 8;
    if (keyword && same_word(*keyword, "STATE")) {
        rc() = state;
        return kDone;
    }
    if (!keyword || !same_word(*keyword, "SET")) return bad_argument(1449);
    const auto size = arguments.next(sep::A);
    // The size is compared as text, so a form such as 07 is refused.
    if (!size || (*size != "7" && *size != "8")) return bad_argument(1449);
    rc() = state;
    put(tw, kTelnetSevenBit, *size == "7");
    return kDone;
}

int TelnetMode(ArgCursor& arguments) {
    return run_setter(arguments, ProfileSetTelnetMode, {"LINEMODE", "CHARLOCAL", "CHARREMOTE"},
                      1450);
}

int TelnetRecveol(ArgCursor& arguments) {
    return run_choices(arguments, {{"CR", "LF", "BOTH"},
                                   recv_eol_state,
                                   [](int n) {
                                       const Word tw = &SessionProfile::telnet_word;
                                       // All three bits are cleared first so that one choice never
                                       // adds to another. Choice 3 then sets 1 << 2, which is the
                                       // bit for BOTH.
                                       put(tw, kTelnetRecvCr | kTelnetRecvLf | kTelnetRecvBoth,
                                           false);
                                       put(tw, std::uint16_t(1u << (n - 1)), true);
                                   },
                                   1451});
}

int TelnetSendeol(ArgCursor& arguments) {
    return run_choices(arguments, {{"CR", "LF", "NONE"},
                                   send_eol_state,
                                   [](int n) {
                                       const Word tw = &SessionProfile::telnet_word;
                                       // NONE needs no bit of its own: both are cleared, neither
                                       // line below applies, and send_eol_state reads that as 3.
                                       put(tw, kTelnetSendCr | kTelnetSendLf, false);
                                       if (n == 1) put(tw, kTelnetSendCr, true);
                                       if (n == 2) put(tw, kTelnetSendLf, true);
                                   },
                                   1452});
}

} // namespace trmvue32::dde_commands
