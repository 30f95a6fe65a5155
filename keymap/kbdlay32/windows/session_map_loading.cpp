// Loading a session's keyboard map (SetupGUIKeyboardMap) and a keypad window's map from a map
// file given by a bare name or by a path.
#include "windows/session_map_loading.h"

#include "key_map_model.h"
#include "kvtut32.h"

#include <cstring>
#include <strings.h>

namespace kbdlay32 {
namespace {

// Turns a user's file name into name, directory and path, stores these in a keyboard or keypad
// record, and has the reader fill the record from them. LocateMapFile must succeed first, because
// it checks that the parts fit the fixed fields that store would otherwise cut short. Errors are
// shown over the owner window, and a good load hands the path actually read back to the caller's
// buffer.
bool fits(std::string_view text) {
    return text.size() < KM_NAME_SIZE;
}

// Zeroes the rest of the field, so the text is terminated and no bytes of a longer earlier name
// remain.
void store(char (&field)[KM_NAME_SIZE], std::string_view text) {
    const size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, sizeof field - n);
}

// Hands the path read back to the caller when it is not (case aside) the one given.
void return_path_read(LPSTR caller, const char* read) {
    // A difference in case alone keeps the caller's spelling. Otherwise strncpy pads with zeros up
    // to KM_NAME_SIZE - 1, so the caller's buffer must have that full size even for a short path.
    if (strcasecmp(caller, read) == 0) return;
    std::strncpy(caller, read, KM_NAME_SIZE - 1);
    caller[KM_NAME_SIZE - 1] = 0;
}

} // namespace

bool LocateMapFile(std::string_view given, MapFileLocation& location) {
    // The last separator decides: "C:\MAPS\A.KQV" splits into "C:\MAPS" and "A.KQV", and "C:A.KQV"
    // into "C:" and "A.KQV". Without a separator the name is looked up under KVT_CFG.
    const size_t cut = given.find_last_of("\\/:");
    if (cut != std::string_view::npos) {
        location.name = given.substr(cut + 1);
        // A drive's colon belongs to the directory; a backslash only separates.
        location.directory = given.substr(0, given[cut] == ':' ? cut + 1 : cut);
        location.path = given;
    } else {
        location.name = given;
        char found[KM_NAME_SIZE] = {};
        const std::string name(given);
        if (GetFileLocationKVT(name.c_str(), "KVT_CFG", found, sizeof found) >= 0) {
            location.directory = found;
            location.path = location.directory;
            if (location.path.empty() || location.path.back() != '\\') location.path += '\\';
            location.path += name;
        } else {
            // With no location found, the path is just the bare name and the directory stays
            // empty.
            location.directory.clear();
            location.path = name;
        }
    }
    // Done after the path is joined, so the stored directory loses its trailing backslash while
    // the path keeps its separator.
    if (!location.directory.empty() && location.directory.back() == '\\')
        location.directory.pop_back();
    return fits(location.name) && fits(location.directory) && fits(location.path);
}

int LoadKeypadMap(HWND owner, MapWindowCommon& window, LPSTR path) {
    if (!window.record || !window.keypad || !path) return 0;
    KEYPADRECORD& keypad = *window.keypad;
    MapFileLocation location;
    if (!LocateMapFile(path, location)) {
        ShowMapFileError(owner, KMF_CANNOT_READ, path);
        return 0;
    }
    // The reader gets its file through the keypad record, so the names must be replaced before the
    // read; these copies undo that when it fails.
    char old_name[KM_NAME_SIZE], old_directory[KM_NAME_SIZE], old_path[KM_NAME_SIZE];
    std::memcpy(old_name, keypad.pad_file_name, KM_NAME_SIZE);
    std::memcpy(old_directory, keypad.pad_file_directory, KM_NAME_SIZE);
    std::memcpy(old_path, keypad.pad_file_path, KM_NAME_SIZE);
    store(keypad.pad_file_name, location.name);
    store(keypad.pad_file_directory, location.directory);
    store(keypad.pad_file_path, location.path);
    SetMapFileDialogOwner(owner);
    const int result = ReadKeypadFile(keypad, window.record->family);
    if (result != KMF_OK) {
        // Shown before the names are restored, because the message uses the path that failed.
        ShowMapFileError(owner, result, keypad.pad_file_path);
        std::memcpy(keypad.pad_file_name, old_name, KM_NAME_SIZE);
        std::memcpy(keypad.pad_file_directory, old_directory, KM_NAME_SIZE);
        std::memcpy(keypad.pad_file_path, old_path, KM_NAME_SIZE);
        return 0;
    }
    return_path_read(path, keypad.pad_file_path);
    // The session record learns the new directory and path only after a good read, so a failure
    // leaves its copies alone.
    std::memcpy(window.record->pad_file_directory, keypad.pad_file_directory, KM_NAME_SIZE);
    std::memcpy(window.record->pad_file_path, keypad.pad_file_path, KM_NAME_SIZE);
    return 1;
}

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API int WINAPI SetupGUIKeyboardMap(HWND owner, LPKEYMAPRECORD record,
                                                       LPSTR path) {
    if (!record || !path) return 0;
    MapFileLocation location;
    if (!LocateMapFile(path, location)) {
        // Too long for the record: reading a shortened name could load another file.
        ShowMapFileError(owner, KMF_CANNOT_READ, path);
        return 0;
    }
    // The location holds its own copies, so path may point at the record's key_file_path. Unlike
    // LoadKeypadMap, nothing is put back when the read fails; a caller that needs the old path
    // must save it first, as load_choice does.
    store(record->key_file_name, location.name);
    store(record->key_file_directory, location.directory);
    store(record->key_file_path, location.path);
    SetMapFileDialogOwner(owner);
    const int result = ReadKeyMapFile(*record, record->family);
    if (result != KMF_OK) {
        ShowMapFileError(owner, result, record->key_file_name);
        return 0;
    }
    return_path_read(path, record->key_file_path);
    // Runs only once the new map is in the record; a failed read returns before it.
    LoadHostToPcTables(*record);
    return 1;
}
