// The mapper's key-map model inside the library: entry index rules, labels, macro text, the
// name tables, the layout table and the map-file readers and writers.
#pragma once

#include "kbdlay32.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kbdlay32 {

// The six flags of a mapper window's shift state.
struct ShiftState {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    bool alt_gr = false;
    bool num_lock = false;
    bool caps_lock = false;
};

// Scan code plus extended flag -> key code of the map (extended keys moved off the plain ones).
int MoveExtendedKey(int scan_code, bool extended, int keyboard_size);
bool IsKeypadKey(int key_code, int keyboard_size);
// Index into the record's KeyMap; the Caps Lock rule reads the map when there is one.
int KeyIndex(const KEYMAPRECORD& record, const ShiftState& state, int scan_code, bool extended);

struct KeyLabel {
    std::string_view short_label;
    std::string_view long_label;
};
// Rows of the label table (205 rows).
inline constexpr int label_rows = 205;
KeyLabel LabelRow(int row);

// Fills both buffers (each first set empty); the short one gets the long label when width >= 40.
void GetKeyLabel(const KEYMAPRECORD& record, KEYMAPENTRY entry, LPSTR short_label, int width,
                 LPSTR long_label, int long_size);
// The same with scripts and macros looked up in a keypad's own table.
void GetKeypadLabel(const KEYMAPRECORD& record, const KEYPADRECORD& keypad, KEYMAPENTRY entry,
                    LPSTR short_label, int width, LPSTR long_label, int long_size);

// 1 on success (at most out_size - 1 characters and a zero), 0 for an unknown format.
int FormatMacro(LPSTR out, int out_size, int format, std::span<const BYTE> bytes);

// The parse of a typed macro: accepted (possibly truncated to 128 bytes) or rejected with the
// message the user is shown.
struct MacroParse {
    bool accepted = false;
    std::vector<BYTE> bytes;
    std::string message; // empty when nothing is to be said
};
MacroParse ParseMacro(std::string_view text, int format);
// The text of the box CheckHexText shows, or empty when the text is valid hex.
std::string CheckHexText(std::string_view text);

// Name tables. AddName returns the index, -1 when full, -2 out of memory (after its box).
int AddName(KEYNAMETABLE& table, std::span<const BYTE> data, int kind, int format);
void PurgeKeyNames(const KEYMAPRECORD& record, KEYNAMETABLE& table);
void PurgeKeypadNames(const KEYPADRECORD& keypad, KEYNAMETABLE& table);
// Frees the table's records block and sets the count to 0.
void FreeNames(KEYNAMETABLE& table);

// Locked movable global memory, zero-filled: the form of every block the records point to.
void* AllocLocked(size_t bytes);
void* ReAllocLocked(void* block, size_t bytes);
void FreeLocked(void* block);

// Layouts 0..17 with their file-name codes and names.
struct Layout {
    std::string_view code;
    std::string_view name;
};
inline constexpr int layout_count = 18;
const Layout* LayoutByIndex(int layout);

int IsDefaultKeyFileName(int layout, int keyboard_size, std::string_view file_name);

// Map files.
int ReadKeyMapFile(KEYMAPRECORD& record, int expected_family);
int ReadKeypadFile(KEYPADRECORD& keypad, int expected_family);
int WriteKeypadFile(HWND owner, int session_index, const KEYMAPRECORD& record, KEYPADRECORD& keypad,
                    LPCSTR path);
void ShowMapFileError(HWND owner, int code, LPCSTR name);
std::string MapFileErrorText(int code, std::string_view name);
// The owner of the open-file dialog that a reader shows for a missing file.
void SetMapFileDialogOwner(HWND owner);
int ChooseMapFile(LPCSTR directory, LPSTR path, int kind);

// Host-to-PC tables.
struct HostToPcTables {
    int first;
    int second; // -1: none
};
HostToPcTables HostToPcTableNumbers(int national_set);
void LoadHostToPcTables(KEYMAPRECORD& record);

// "(01) - " in front of text for session index 0.
std::string SessionCaption(int session_index, std::string_view text);

} // namespace kbdlay32
