// The labels by which map entries are shown: the 205-row label table and the label of any
// entry, with script paths and macro text taken from the name table the entry refers to.
#include "key_map_model.h"

#include <cstring>

namespace kbdlay32 {
namespace {

// Turns a map entry into a short and a long text. Both public label functions pass their name
// table to label_entry, which branches on the entry's kind: scripts and macros fetch their data
// through GetName, printable characters are their own label, and the rest go through row_of to a
// row of a fixed table built on first use. copy_text then cuts each result to its buffer. Row
// numbers are agreed only between row_of and the LabelTable constructor, so a change to one needs
// the same change in the other.
struct Row {
    const char* short_label;
    const char* long_label;
};

// The control characters 0..31 in mnemonic style, short label = long label.
constexpr std::array<const char*, 32> mnemonics{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// The table is built once into fixed storage so each row's text lives as long as the library.
struct LabelTable {
    // Each row holds seven characters and a zero. Row 204 is set by no call and stays an empty
    // string.
    std::array<std::array<char, 8>, label_rows> shorts{};
    std::array<std::array<char, 8>, label_rows> longs{};

    // Labels must have at most 7 characters: the copy has no bound of its own, and the last byte
    // must stay zero because LabelRow reads each row as a C string.
    void set(int row, std::string_view short_label, std::string_view long_label) {
        shorts[row].fill(0);
        longs[row].fill(0);
        std::memcpy(shorts[row].data(), short_label.data(), short_label.size());
        std::memcpy(longs[row].data(), long_label.data(), long_label.size());
    }
    void set_numbered(int row, const char* short_format, const char* long_format, int n) {
        std::snprintf(shorts[row].data(), shorts[row].size(), short_format, n);
        std::snprintf(longs[row].data(), longs[row].size(), long_format, n);
    }

    // Lays out the rows in blocks: 0-3 modifiers, 4-36 Ctrl labels, 37-69 mnemonics, 70-73 locks,
    // 74-142 VT functions, 143-203 PC functions.
    LabelTable() {
        const Row modifiers[] = {
            {"Shf", "Shift"}, {"Alt", "Alt"}, {"Ctl", "Ctrl"}, {"AGr", "AltGr"}};
        for (int i = 0; i < 4; ++i) set(i, modifiers[i].short_label, modifiers[i].long_label);
        set(4, "^2", "Ctrl-2");
        for (int c = 1; c <= 26; ++c) {
            const char letter = static_cast<char>('A' + c - 1);
            const char short_label[] = {'^', letter, 0};
            const char long_label[] = {'C', 't', 'r', 'l', '-', letter, 0};
            set(4 + c, short_label, long_label);
        }
        set(31, "^[", "Ctrl-[");
        set(32, "^\\", "Ctrl-\\");
        set(33, "^]", "Ctrl-]");
        set(34, "^~", "Ctrl-~");
        set(35, "^?", "Ctrl-?");
        set(36, "Spc", "Space");
        for (int c = 0; c < 32; ++c) set(37 + c, mnemonics[c], mnemonics[c]);
        set(69, "Spc", "Space");
        const Row locks[] = {
            {"CpL", "CapsLk"}, {"NmL", "NumLk"}, {"ScL", "ScrLk"}, {"ShL", "ShftLk"}};
        for (int i = 0; i < 4; ++i) set(70 + i, locks[i].short_label, locks[i].long_label);
        set_vt_functions(74);
        set_pc_functions(143);
    }

    // Row base + n labels function value n of the VT family, up to n = 68. Values 1-15 are F6 to
    // F20 and 16-30 their shifted forms, so value 16 gives 16 - 10, S6.
    void set_vt_functions(int base) {
        set(base, "DUM", "Dummy");
        for (int f = 1; f <= 15; ++f) set_numbered(base + f, "F%d", "F%d", f + 5);
        set(base + 11, "F16", "F16(DO)");
        for (int f = 16; f <= 30; ++f) set_numbered(base + f, "S%d", "SftF%d", f - 10);
        const Row editing[] = {{"Fnd", "Find"},   {"Ins", "Insert"}, {"Rem", "Remove"},
                               {"Sel", "Select"}, {"Prv", "Prev"},   {"Nxt", "Next"},
                               {"Up", "Up"},      {"Dwn", "Down"},   {"->", "Right"},
                               {"<-", "Left"}};
        for (int i = 0; i < 10; ++i)
            set(base + 31 + i, editing[i].short_label, editing[i].long_label);
        for (int i = 1; i <= 4; ++i) set_numbered(base + 40 + i, "PF%d", "PF%d", i);
        for (int d = 0; d <= 9; ++d) set_numbered(base + 45 + d, "%d", "Num%d", d);
        const Row rest[] = {{".", "Num."},     {",", "Num,"},      {"-", "Num-"},
                            {"Ent", "Enter"},  {"Esc", "Esc"},     {"BS", "BkSpace"},
                            {"LF", "LF"},      {"Del", "Delete"},  {"Tab", "Tab"},
                            {"Ret", "Return"}, {"Spc", "SpaceBr"}, {"Hld", "HoldScr"},
                            {"Brk", "Break"},  {"Ans", "AnsBk"}};
        for (int i = 0; i < 14; ++i) set(base + 55 + i, rest[i].short_label, rest[i].long_label);
    }

    // Values 1-48 are four runs of twelve: plain, Shift, Ctrl and Ctrl+Shift. Value 27 is 24 + 3,
    // so C3 and C-F3; values 49-60 are the keypad and editing keys.
    void set_pc_functions(int base) {
        set(base, "DUM", "Dummy");
        for (int f = 1; f <= 12; ++f) {
            set_numbered(base + f, "F%d", "F%d", f);
            set_numbered(base + 12 + f, "S%d", "S-F%d", f);
            set_numbered(base + 24 + f, "C%d", "C-F%d", f);
            // For f = 10 to 12 the short label would be CS10 to CS12; the three calls after the
            // loop replace it with a three-character one.
            set_numbered(base + 36 + f, "CS%d", "C-S-F%d", f);
        }
        set(base + 46, "CSA", "C-S-F10");
        set(base + 47, "CSB", "C-S-F11");
        set(base + 48, "CSC", "C-S-F12");
        const Row keys[] = {{"Hom", "Home"}, {"Up", "Up"},    {"PUp", "PgUp"}, {"-", "-"},
                            {"<-", "Left"},  {"5", "Num5"},   {"->", "Right"}, {"+", "+"},
                            {"End", "End"},  {"Dwn", "Down"}, {"PDn", "PgDn"}, {"Ins", "Insert"}};
        for (int i = 0; i < 12; ++i) set(base + 49 + i, keys[i].short_label, keys[i].long_label);
    }
};

// C++ runs the constructor once, at the first call, even when several threads arrive together.
const LabelTable& label_table() {
    static const LabelTable table;
    return table;
}

// Button texts are short: a long label at most, never a whole script path.
constexpr int short_label_size = 8;

// Cuts text to size - 1 characters so the zero always fits: 12 characters into size 8 leave the
// first 7. A null buffer or a size below 1 is left alone.
void copy_text(LPSTR out, int size, std::string_view text) {
    if (!out || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The row of an entry in the table, or -1 for the entries labelled otherwise.
int row_of(const KEYMAPRECORD& record, KEYMAPENTRY entry) {
    const int value = KME_VALUE(entry);
    switch (KME_KIND(entry)) {
    case KMK_CHARACTER:
        if (value >= 32) return -1;
        // Character 1 is row 5, "^A", in key style and row 38, "SOH", in mnemonic style.
        return record.ctrl_chars_as_keys ? 4 + value : 37 + value;
    case KMK_FUNCTION:
        // The limits are the last row of each block; without them a VT value of 69 would land on
        // row 143, the first PC label.
        if (record.family == KM_FAMILY_PCANSI) return value <= 60 ? 143 + value : -2;
        return value <= 68 ? 74 + value : -2;
    case KMK_MODIFIER:
        return value <= 3 ? value : -2;
    case KMK_LOCK:
        return value <= 3 ? 70 + value : -2;
    default:
        return -2;
    }
}

void label_entry(const KEYMAPRECORD& record, const KEYNAMETABLE* names, KEYMAPENTRY entry,
                 LPSTR short_label, int width, LPSTR long_label, int long_size) {
    std::string short_text;
    std::string long_text;
    const int kind = KME_KIND(entry);
    const int value = KME_VALUE(entry);
    if (kind == KMK_SCRIPT || kind == KMK_MACRO) {
        short_text = kind == KMK_SCRIPT ? "SCR" : "MAC";
        std::array<char, KN_DATA_SIZE> data{};
        int record_kind = 0;
        // GetName adds no zero and may fill the whole buffer, so the returned length bounds every
        // later read. Without a table the length is 0, which leaves the long text empty and the
        // short one SCR or MAC.
        const int length = names ? GetName(const_cast<LPKEYNAMETABLE>(names), value, data.data(),
                                           static_cast<int>(data.size()), &record_kind, nullptr)
                                 : 0;
        if (kind == KMK_SCRIPT) {
            // A script path's length counts its terminating zero; strnlen drops it from the text.
            long_text.assign(data.data(), strnlen(data.data(), static_cast<size_t>(length)));
        } else if (length > 0) {
            // Room for four characters for each of 128 bytes and a zero, 513 in all.
            std::array<char, 4 * KN_DATA_SIZE + 1> text{};
            FormatMacro(text.data(), static_cast<int>(text.size()), record.macro_format,
                        std::span(reinterpret_cast<const BYTE*>(data.data()), length));
            long_text = text.data();
        }
    } else if (kind == KMK_CHARACTER && value >= 32) {
        long_text.assign(1, static_cast<char>(value));
        // In Windows button text a single '&' marks an access key and a doubled one is drawn as
        // '&'; the long text keeps the plain character.
        short_text = value == '&' ? "&&" : long_text;
    } else if (const int row = row_of(record, entry); row >= 0) {
        // Entries without a row, such as KM_UNASSIGNED_KEY of kind 13, take no branch and end with
        // both texts empty.
        const KeyLabel label = LabelRow(row);
        short_text = label.short_label;
        long_text = label.long_label;
    }
    if (short_label) short_label[0] = 0;
    if (long_label && long_size > 0) long_label[0] = 0;
    // The short buffer is the caller's button text; it holds at least a long label.
    if (short_label) {
        // From width 40 the long text is used, but still cut to 7 characters, so a script path
        // shows only its beginning.
        copy_text(short_label, short_label_size, width >= 40 ? long_text : short_text);
    }
    copy_text(long_label, long_size, long_text);
}

} // namespace

// The views point into the static table, so callers may keep them without copying; a row out of
// range gives two empty views.
KeyLabel LabelRow(int row) {
    if (row < 0 || row >= label_rows) return {};
    const LabelTable& table = label_table();
    return {table.shorts[row].data(), table.longs[row].data()};
}

void GetKeyLabel(const KEYMAPRECORD& record, KEYMAPENTRY entry, LPSTR short_label, int width,
                 LPSTR long_label, int long_size) {
    label_entry(record, record.names, entry, short_label, width, long_label, long_size);
}

// Only the names come from the keypad: family, control-character style and macro format are still
// read from the session's record.
void GetKeypadLabel(const KEYMAPRECORD& record, const KEYPADRECORD& keypad, KEYMAPENTRY entry,
                    LPSTR short_label, int width, LPSTR long_label, int long_size) {
    label_entry(record, keypad.names, entry, short_label, width, long_label, long_size);
}

} // namespace kbdlay32
