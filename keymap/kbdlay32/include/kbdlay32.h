// The records that the terminal and the keyboard mapper KBDLAY32 share in memory (the session's
// key map record, its name table, keypad record and the 16-bit map entries) and the mapper's
// exports. Both programs include this one header, so the record sizes below are the only ones.
#pragma once

#include "win/types.h"

#include <cstddef>

#define KBDLAY32_API __attribute__((visibility("default")))

// A KeyMapEntry: value in bits 0-7, kind in bits 8-11, the Caps bit 12.
typedef WORD KEYMAPENTRY;

#define KME_VALUE(e) ((BYTE)((e)&0xFF))
#define KME_KIND(e) ((int)(((e) >> 8) & 0x0F))
#define KME_CAPS 0x1000
#define KME_MAKE(kind, value) ((KEYMAPENTRY)((((kind)&0x0F) << 8) | ((value)&0xFF)))

#define KMK_CHARACTER 1
#define KMK_FUNCTION 2
#define KMK_MODIFIER 3
#define KMK_LOCK 4
#define KMK_SCRIPT 5
#define KMK_MACRO 6
#define KMK_WINDOWS 12
#define KMK_UNASSIGNED 13

#define KM_UNASSIGNED_KEY 0x0D00 // an unassigned key of a keyboard map
#define KM_EMPTY_CELL 0x0D0D     // an empty keypad cell

// Shift planes of the keyboard map; index = plane + key code.
#define KMP_SHIFT 0x100
#define KMP_ALT 0x200
#define KMP_CTRL 0x400
#define KMP_ALTGR 0x800
#define KM_KEY_COUNT 2560
#define KM_PAD_CELLS 49

#define KM_FAMILY_VT 0
#define KM_FAMILY_PCANSI 1

// Kinds of a name record.
#define KNK_FREE 0
#define KNK_SCRIPT 1
#define KNK_MACRO 2
#define KN_DATA_SIZE 128
#define KN_MAX_NAMES 256

// Results of the map-file readers.
#define KMF_OK 0
#define KMF_NO_MEMORY 10
#define KMF_CANNOT_READ 11
#define KMF_WRONG_FAMILY 14

#define KM_NAME_SIZE 100 // every name, directory and path field of the records

// Window messages between the terminal and the mapper's windows.
#define KM_KEYBOARDMODE 0x600
#define KM_FNLISTMODE 0x601
#define KM_CHARSETMODE 0x602
#define KM_KEYPADMODE 0x603
#define KM_KEYBOARDCLOSE 0x604
#define KM_DOKEY 0x605
#define KM_FNLISTCLOSE 0x607
#define KM_CHARSETCLOSE 0x608
#define KM_KEYPADCLOSE 0x609
#define KM_HIDE 0x60A
#define KM_SHOW 0x60B
#define KM_HITTEST 0x4CC

#pragma pack(push, 1)
// One script path or macro: stored in the map files byte for byte as in memory.
typedef struct tagKEYNAMERECORD {
    BYTE kind;   // KNK_*
    BYTE format; // 0
    WORD length; // bytes used in data; a script path counts its terminating zero
    WORD reserved;
    BYTE data[KN_DATA_SIZE];
} KEYNAMERECORD, *LPKEYNAMERECORD;
#pragma pack(pop)

static_assert(sizeof(KEYNAMERECORD) == 134);
static_assert(offsetof(KEYNAMERECORD, length) == 2 && offsetof(KEYNAMERECORD, data) == 6);

// The names a map's script and macro entries refer to by index. The records are one block of
// movable global memory, kept locked while the table holds it (null while count is 0).
typedef struct tagKEYNAMETABLE {
    WORD count; // a multiple of 8, at most 256
    WORD reserved;
    LPKEYNAMERECORD records;
} KEYNAMETABLE, *LPKEYNAMETABLE;

// The state of one keypad window's map.
typedef struct tagKEYPADRECORD {
    char pad_file_name[KM_NAME_SIZE];
    char pad_file_directory[KM_NAME_SIZE];
    char pad_file_path[KM_NAME_SIZE];
    SHORT buttons_per_row; // 0..7
    SHORT rows;            // 0..7
    KEYMAPENTRY* pad_map;  // KM_PAD_CELLS entries, locked movable global memory
    LPKEYNAMETABLE names;  // the keypad's own table
} KEYPADRECORD, *LPKEYPADRECORD;

// One session's keyboard map. The record never leaves its process, so its fields keep the order
// the terminal and the mapper agree on with natural 64-bit types; the offsets asserted below
// are those of this build, and whoever allocates the record uses sizeof(KEYMAPRECORD).
typedef struct tagKEYMAPRECORD {
    WORD family; // KM_FAMILY_*
    char key_file_name[KM_NAME_SIZE];
    char key_file_directory[KM_NAME_SIZE]; // never with a trailing backslash
    char key_file_path[KM_NAME_SIZE];
    KEYMAPENTRY* key_map; // KM_KEY_COUNT entries, locked movable global memory
    LPKEYNAMETABLE names;
    char script_directory[KM_NAME_SIZE];
    SHORT macro_format; // 0 text, 1 hex
    WORD layout;        // 0..17
    WORD national_set;  // 0..16
    WORD keyboard_size; // 84, 101, 102, 106 or 122
    char pad_file_name[KM_NAME_SIZE];
    char pad_file_directory[KM_NAME_SIZE];
    char pad_file_path[KM_NAME_SIZE];
    LPKEYPADRECORD keypad;
    SHORT host_to_pc_family;
    WORD ctrl_chars_as_keys;  // nonzero: "Ctrl-A" labels; 0: "SOH" labels
    WORD second_table_wanted; // 1 for national sets 0, 15 and 16
    LPBYTE host_to_pc_left;   // 128 bytes, owned by the terminal
    LPBYTE host_to_pc_right;  // 128 bytes, owned by the terminal
} KEYMAPRECORD, *LPKEYMAPRECORD;

static_assert(offsetof(KEYMAPRECORD, key_file_path) == 202);
static_assert(offsetof(KEYMAPRECORD, key_map) == 304);
static_assert(offsetof(KEYMAPRECORD, script_directory) == 320);
static_assert(offsetof(KEYMAPRECORD, macro_format) == 420);
static_assert(offsetof(KEYMAPRECORD, pad_file_name) == 428);
static_assert(offsetof(KEYMAPRECORD, keypad) == 728);
static_assert(offsetof(KEYMAPRECORD, second_table_wanted) == 740);
static_assert(offsetof(KEYMAPRECORD, host_to_pc_right) == 752);
static_assert(sizeof(KEYMAPRECORD) == 760);

extern "C" {

// The default keyboard-map file name of a family, keyboard size and layout (0..17):
// code + size + "PC" for PC ANSI + ".KQV". The buffer takes at least 12 characters.
KBDLAY32_API LPSTR WINAPI ConvertKeyFileName(int family, int keyboardSize, int layout, LPSTR out);

// Copies a name record's bytes (at most the buffer size, no terminating zero added); 0 for a
// free record or an index past the table.
KBDLAY32_API int WINAPI GetName(LPKEYNAMETABLE names, int index, LPSTR buffer, int bufferSize,
                                int* kind, int* format);

// Writes the record's map and names to its key file path; 0 when the file cannot be opened.
KBDLAY32_API int WINAPI WriteKeyMapFile(HWND owner, LPKEYMAPRECORD record, int sessionIndex);

// Fills the session's record from a keyboard-map file: path is a bare name (looked up in the
// KVT_CFG directories) or a path, 100 characters in/out; it receives the path actually read
// when that differs. 1 loaded, 0 after an error box.
KBDLAY32_API int WINAPI SetupGUIKeyboardMap(HWND owner, LPKEYMAPRECORD record, LPSTR path);

// The function-list and character-set windows of a session (index 0..31), Active (mode 0) or
// Config (mode 1); the window or 0.
KBDLAY32_API HWND WINAPI WsFnListCreate(LPKEYMAPRECORD record, int sessionIndex, HWND notify,
                                        HWND action, int mode);
KBDLAY32_API HWND WINAPI WsCSCreate(LPKEYMAPRECORD record, int sessionIndex, HWND notify,
                                    HWND action, int mode);
KBDLAY32_API LRESULT WINAPI WsFnListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsCSProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsC0CSProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsLeftCSProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsRightCSProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog procedures of NEW (International Keyboard Map) and PADNEW (New Keypad).
KBDLAY32_API INT_PTR WINAPI WsNewKeyboard(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API INT_PTR WINAPI WsNewKeyPad(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Library exit: frees the session slots and the resource module; 1.
KBDLAY32_API int WINAPI WEP(int reserved);

// The keyboard and keypad windows of a session index 0..31: notify receives the close notices,
// action the KM_DOKEY messages; mode 0 Active, 1 Config. The window, or 0.
KBDLAY32_API HWND WINAPI WsKeyCreate(LPKEYMAPRECORD record, int sessionIndex, HWND notify,
                                     HWND action, int mode);
KBDLAY32_API HWND WINAPI WsKeyPadCreate(LPKEYMAPRECORD record, int sessionIndex, HWND notify,
                                        HWND action, int mode);
KBDLAY32_API LRESULT WINAPI WsKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsKeyClientProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsKeyStroke(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsKeyPadProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsKeyPadClientProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam);
KBDLAY32_API LRESULT WINAPI WsKeyPadStroke(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam);
// The Attach Macro dialog (MACRO).
KBDLAY32_API INT_PTR WINAPI WsMacroProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // extern "C"
