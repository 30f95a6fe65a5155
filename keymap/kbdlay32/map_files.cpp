// Reading and writing the keyboard-map and keypad-map files of a session, their default names,
// the open-file dialog for a missing map and the readers' error boxes.
#include "key_map_model.h"
#include "map_file_format.h"

#include "win/commdlg.h"
#include "win/kernel.h"
#include "win/user.h"

#include <cstdio>
#include <cstring>

namespace kbdlay32 {
namespace {

// Moves keyboard and keypad maps between a session's records and files, with map_file_format doing
// the byte layout. A read opens the stored path, or one picked in the dialog, and replaces the
// record's names and map once decoding has succeeded. A write first purges unused names, then
// encodes the record over the old file. The read functions return KMF codes, which
// MapFileErrorText turns into words; the write functions show their own box when the file cannot
// be opened. This window, set through SetMapFileDialogOwner, owns the dialog in all later calls.
HWND dialog_owner = nullptr;

// An open file handle that closes itself.
class File {
  public:
    explicit File(HANDLE handle) : handle_(handle) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (is_open()) CloseHandle(handle_);
    }
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

    // Reads up to limit bytes from the start.
    std::vector<uint8_t> read_all(size_t limit) const {
        // ReadFile may deliver less than asked, so the loop goes on until the limit, the end of
        // the file or an error. An error just ends the data, and a decoder then finds it too short
        // if something needed is missing.
        std::vector<uint8_t> bytes(limit);
        size_t filled = 0;
        while (filled < limit) {
            DWORD got = 0;
            if (!ReadFile(handle_, bytes.data() + filled, static_cast<DWORD>(limit - filled), &got,
                          nullptr) ||
                got == 0)
                break;
            filled += got;
        }
        bytes.resize(filled);
        return bytes;
    }

    void write_all(std::span<const uint8_t> bytes) const {
        // Opening keeps the old content, so writing starts at byte 0 and the end is set where the
        // pointer stands after the write.
        SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
        DWORD written = 0;
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // A longer older map behind the new one would only confuse other readers of the file.
        SetEndOfFile(handle_);
    }

  private:
    HANDLE handle_;
};

// Sharing only reads makes this fail while another handle has the file open for writing.
HANDLE open_for_reading(LPCSTR path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE open_for_writing(LPCSTR path) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Text longer than KM_NAME_SIZE - 1 is cut; the rest of the field is zeroed, so it is terminated
// in any case.
void copy_field(char (&field)[KM_NAME_SIZE], std::string_view text) {
    const size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, sizeof field - n);
}

// Splits a chosen path into its directory (no trailing backslash) and name.
void split_path(std::string_view path, char (&directory)[KM_NAME_SIZE],
                char (&name)[KM_NAME_SIZE]) {
    // "C:\CFG\US101.KQV" gives "C:\CFG" and "US101.KQV"; a path without a slash leaves the
    // directory empty.
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string_view::npos) {
        copy_field(directory, "");
        copy_field(name, path);
        return;
    }
    copy_field(directory, path.substr(0, slash));
    copy_field(name, path.substr(slash + 1));
}

// Opens the map at path or, failing that, the one the user chooses; the path is replaced by the
// chosen one.
HANDLE open_map(char (&path)[KM_NAME_SIZE], char (&directory)[KM_NAME_SIZE],
                char (&name)[KM_NAME_SIZE], int kind) {
    HANDLE handle = open_for_reading(path);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    char chosen[KM_NAME_SIZE] = {};
    // The failed path is what the dialog starts with. It is worked on as a copy, so cancelling
    // leaves path, directory and name alone.
    std::memcpy(chosen, path, sizeof chosen);
    if (!ChooseMapFile(directory, chosen, kind)) return INVALID_HANDLE_VALUE;
    copy_field(path, chosen);
    split_path(chosen, directory, name);
    return open_for_reading(path);
}

// Installs freshly read names in place of the table's old block.
bool install_names(KEYNAMETABLE& table, const std::vector<KEYNAMERECORD>& names) {
    if (names.empty()) {
        FreeNames(table);
        return true;
    }
    // The new block is made before the old one is freed, so running out of memory leaves the table
    // as it was.
    auto* block = static_cast<KEYNAMERECORD*>(AllocLocked(names.size() * sizeof(KEYNAMERECORD)));
    if (!block) return false;
    std::memcpy(block, names.data(), names.size() * sizeof(KEYNAMERECORD));
    FreeNames(table);
    table.records = block;
    table.count = static_cast<WORD>(names.size());
    return true;
}

std::vector<KEYNAMERECORD> names_of(const KEYNAMETABLE* table) {
    if (!table || !table->records) return {};
    // Free slots are copied too, because map entries refer to names by index and dropping a slot
    // would shift the ones behind it.
    return {table->records, table->records + table->count};
}

int result_of(DecodeResult result) {
    switch (result) {
    case DecodeResult::ok:
        return KMF_OK;
    case DecodeResult::wrong_family:
        return KMF_WRONG_FAMILY;
    // Truncated data, a bad header and a bad name count are one and the same to callers.
    default:
        return KMF_CANNOT_READ;
    }
}

void cannot_open_box(HWND owner, int session_index, const char* caption, LPCSTR path) {
    char text[160];
    std::snprintf(text, sizeof text, "Cannot open %s", path);
    const std::string full_caption = SessionCaption(session_index, caption);
    MessageBoxA(owner, text, full_caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

} // namespace

std::string SessionCaption(int session_index, std::string_view text) {
    char prefix[16];
    // Session 0 shows as (01) and session 99 wraps to (00), which keeps two digits.
    std::snprintf(prefix, sizeof prefix, "(%02d) - ", (session_index + 1) % 100);
    return std::string(prefix).append(text);
}

int ReadKeyMapFile(KEYMAPRECORD& record, int expected_family) {
    const bool new_map = record.key_map == nullptr;
    if (new_map) {
        record.key_map = static_cast<KEYMAPENTRY*>(AllocLocked(key_map_bytes));
        if (!record.key_map) return KMF_NO_MEMORY;
    }
    // Frees only a map allocated by this call; a map the record already had survives a failed
    // read.
    auto fail = [&](int code) {
        if (new_map) {
            FreeLocked(record.key_map);
            record.key_map = nullptr;
        }
        return code;
    };
    File file(open_map(record.key_file_path, record.key_file_directory, record.key_file_name, 1));
    if (!file.is_open()) return fail(KMF_CANNOT_READ);
    const std::vector<uint8_t> bytes = file.read_all(key_map_file_max);
    const KeyMapDecode decode = DecodeKeyMapFile(bytes, expected_family);
    // Ten bytes hold the header fields, so these are taken over even when the read then fails, for
    // instance on a wrong family.
    if (bytes.size() >= 10) {
        record.layout = decode.contents.layout;
        record.national_set = decode.contents.national_set;
        record.keyboard_size = decode.contents.keyboard_size;
    }
    if (decode.result != DecodeResult::ok) return fail(result_of(decode.result));
    if (!record.names) return fail(KMF_NO_MEMORY);
    // Installing names is the last step that can fail. Copying the map after it keeps the old map
    // and old names together if memory runs out.
    if (!install_names(*record.names, decode.contents.names)) return fail(KMF_NO_MEMORY);
    std::memcpy(record.key_map, decode.contents.entries.data(), key_map_bytes);
    return KMF_OK;
}

int ReadKeypadFile(KEYPADRECORD& keypad, int expected_family) {
    const bool new_map = keypad.pad_map == nullptr;
    if (new_map) {
        keypad.pad_map = static_cast<KEYMAPENTRY*>(AllocLocked(pad_map_bytes));
        if (!keypad.pad_map) return KMF_NO_MEMORY;
    }
    auto fail = [&](int code) {
        if (new_map) {
            FreeLocked(keypad.pad_map);
            keypad.pad_map = nullptr;
        }
        return code;
    };
    File file(open_map(keypad.pad_file_path, keypad.pad_file_directory, keypad.pad_file_name, 2));
    if (!file.is_open()) return fail(KMF_CANNOT_READ);
    const std::vector<uint8_t> bytes = file.read_all(keypad_file_max);
    const KeypadDecode decode = DecodeKeypadFile(bytes, expected_family);
    // The grid size is kept on a wrong family too, but a size outside 0 to 7 never reaches the
    // record.
    if (bytes.size() >= 8 && decode.result != DecodeResult::bad_header) {
        keypad.buttons_per_row = decode.contents.buttons_per_row;
        keypad.rows = decode.contents.rows;
    }
    if (decode.result != DecodeResult::ok) return fail(result_of(decode.result));
    if (!keypad.names) return fail(KMF_NO_MEMORY);
    if (!install_names(*keypad.names, decode.contents.names)) return fail(KMF_NO_MEMORY);
    std::memcpy(keypad.pad_map, decode.contents.cells.data(), pad_map_bytes);
    return KMF_OK;
}

int WriteKeypadFile(HWND owner, int session_index, const KEYMAPRECORD& record, KEYPADRECORD& keypad,
                    LPCSTR path) {
    // Purging changes the table in memory, not just the file, and happens even if the file then
    // cannot be opened.
    if (keypad.names) PurgeKeypadNames(keypad, *keypad.names);
    File file(open_for_writing(path));
    if (!file.is_open()) {
        cannot_open_box(owner, session_index, "Keypad Error", path);
        return 0;
    }
    KeypadFileContents contents;
    contents.buttons_per_row = keypad.buttons_per_row;
    contents.rows = keypad.rows;
    contents.family = record.family;
    if (keypad.pad_map) contents.cells.assign(keypad.pad_map, keypad.pad_map + KM_PAD_CELLS);
    contents.names = names_of(keypad.names);
    file.write_all(EncodeKeypadFile(contents));
    return 1;
}

std::string MapFileErrorText(int code, std::string_view name) {
    if (code == KMF_NO_MEMORY) return "Cannot allocate memory";
    const char* format =
        code == KMF_WRONG_FAMILY
            ? "Cannot read %s.\n File is incompatible with the current emulation mode."
            : "Cannot read %s.\n Check for correct file and/or path.";
    const std::string subject(name);
    // The first call only measures. The text gets one byte more for the terminating zero, which
    // pop_back then removes, so a long name is not cut.
    const int length = std::snprintf(nullptr, 0, format, subject.c_str());
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, subject.c_str());
    text.pop_back();
    return text;
}

void ShowMapFileError(HWND owner, int code, LPCSTR name) {
    const std::string text = MapFileErrorText(code, name ? name : "");
    MessageBoxA(owner, text.c_str(), "Keyboard Error", MB_OK | MB_ICONEXCLAMATION);
}

void SetMapFileDialogOwner(HWND owner) {
    dialog_owner = owner;
}

// Returns 1 with the choice in path, which must have room for KM_NAME_SIZE bytes, or 0 with path
// unchanged. Kind 2 selects the keypad settings, any other the keyboard ones.
int ChooseMapFile(LPCSTR directory, LPSTR path, int kind) {
    // The filter's pairs are separated by its last character.
    static constexpr char filter_text[] =
        "Keyboard Files(*.KQV)|*.KQV|Keypad Files(*.DQV)|*.DQV|All Files(*.*)|*.*|";
    char filter[sizeof filter_text];
    std::memcpy(filter, filter_text, sizeof filter);
    // Each | becomes a zero. The last one and the literal's own terminator make the two zeros that
    // end the list.
    for (char& c : filter) {
        if (c == '|') c = 0;
    }
    char file[KM_NAME_SIZE] = {};
    std::strncpy(file, path, sizeof file - 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog_owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = kind == 2 ? 2 : 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = directory;
    ofn.lpstrTitle = kind == 2 ? "Open Keypad File" : "Open Keyboard File";
    ofn.lpstrDefExt = kind == 2 ? "dqv" : "kqv";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&ofn)) return 0;
    std::memcpy(path, file, sizeof file);
    return 1;
}

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API int WINAPI WriteKeyMapFile(HWND owner, LPKEYMAPRECORD record,
                                                   int sessionIndex) {
    if (!record) return 0;
    // Names are purged before they are copied out, so slots no key uses are stored as free.
    if (record->names) PurgeKeyNames(*record, *record->names);
    File file(open_for_writing(record->key_file_path));
    if (!file.is_open()) {
        cannot_open_box(owner, sessionIndex, "Keyboard Error", record->key_file_path);
        return 0;
    }
    KeyMapFileContents contents;
    contents.layout = record->layout;
    contents.national_set = record->national_set;
    contents.keyboard_size = record->keyboard_size;
    contents.family = record->family;
    if (record->key_map) contents.entries.assign(record->key_map, record->key_map + KM_KEY_COUNT);
    contents.names = names_of(record->names);
    file.write_all(EncodeKeyMapFile(contents));
    return 1;
}
