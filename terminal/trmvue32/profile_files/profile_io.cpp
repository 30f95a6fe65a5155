// Reading a profile file into a record, writing the working profile, and the file dialogs.
#include "profile_io.h"

#include "app_state.h"
#include "file_chooser.h"
#include "kvtut32.h"
#include "old_layouts.h"
#include "resource_ids.h"
#include "session_control.h"
#include "term_session.h"

#include "win/commdlg.h"
#include "win/kernel.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace trmvue32 {
namespace {

// Reads at most limit bytes of a file; the second is false on a read error.
struct FileBytes {
    std::vector<std::uint8_t> bytes;
    // Kept apart from the bytes, so that a failed read is not taken for an empty file.
    bool read_error = false;
};

// One byte past the record tells a file that is longer than the record from one that is not.
constexpr std::size_t kReadLimit = kProfileSize + 1;

// Returns false only when the file cannot be opened, with the message already shown. A failed read
// still returns true and sets read_error, which leaves its message to ProfileRead.
bool read_profile_file(HWND owner, const std::string& path, FileBytes& out) {
    OFSTRUCT info{};
    HFILE file = OpenFile(path.c_str(), &info, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR) {
        // Taken at once, before the message is built and shown, because later system calls may
        // replace it.
        const DWORD error = GetLastError();
        const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        ProfileMessage(owner, MB_ICONEXCLAMATION, IDS_OPEN,
                       absent ? IDS_PROFILE_NOT_FOUND : IDS_PROFILE_OPEN_ERROR, {path});
        return false;
    }
    // Prefers the full name OpenFile filled in. It is set before the contents are checked, so a
    // file that is refused later also becomes the last opened path.
    app().last_opened_path = info.szPathName[0] != '\0' ? info.szPathName : path;
    // _lread needs the room in advance; the vector is cut to the count really read afterwards, so
    // an empty file ends with no bytes.
    out.bytes.resize(kReadLimit);
    const UINT n = _lread(file, out.bytes.data(), UINT(kReadLimit));
    if (n == UINT(HFILE_ERROR)) {
        out.read_error = true;
        out.bytes.clear();
    } else {
        out.bytes.resize(n);
    }
    _lclose(file);
    return true;
}

// An address a telnet controls block may hold means nothing in this process: it is cleared
// whatever the file says.
SessionProfile sanitised(const SessionProfile& record) {
    // The clearing happens while the file image is built; the copy back only turns it into a
    // record again. ProfileSaveWorking builds the same image, so saved files go through the same
    // step.
    const auto image = profile_file_image(record);
    SessionProfile clean{};
    std::memcpy(&clean, image.data(), kProfileSize);
    return clean;
}

} // namespace

// Returns the button pressed, which ProfileWriteFile compares with IDYES. Text longer than 319
// characters, a long path argument included, is cut.
int ProfileMessage(HWND owner, UINT style, UINT caption, UINT format,
                   std::initializer_list<std::string> arguments) {
    std::string text = FormatRes(format, arguments);
    if (text.size() > 319) text.resize(319);
    return MessageBoxA(owner, text.c_str(), ResString(caption).c_str(), style);
}

// Works on a local record and assigns out only once the transport service is bound, so results 0
// and -1 leave the caller's record as it was.
int ProfileRead(HWND owner, std::span<const std::uint8_t> bytes, bool read_error,
                SessionProfile& out) {
    if (read_error) {
        ProfileMessage(owner, MB_ICONEXCLAMATION, IDS_OPEN, IDS_PROFILE_READ_ERROR,
                       {std::to_string(GetLastError())});
        return -1;
    }
    auto invalid = [&] {
        ProfileMessage(owner, MB_ICONEXCLAMATION, IDS_OPEN, IDS_PROFILE_INVALID, {});
        return -1;
    };
    // Both signature bytes are read next, so a file of no bytes or one byte has to stop here.
    if (bytes.size() < 2) return invalid();
    SessionProfile record{};
    // The bytes "RI" choose the current layout for good: a shorter file with them is invalid and
    // is not tried as an old layout, even at 2039 bytes.
    if (bytes[0] == 0x52 && bytes[1] == 0x49) {
        // The record is the file's first 3000 bytes; what follows them is not read.
        if (bytes.size() < kProfileSize) return invalid();
        const std::optional<SessionProfile> image =
            profile_from_file_image(bytes.first(kProfileSize));
        if (!image) return invalid();
        // Addresses are cleared before the binding, so that BindTransportService never sees one
        // that came from the file.
        record = sanitised(*image);
        if (!BindTransportService(record, false)) return 0;
        out = record;
        return 1;
    }
    const std::optional<ConvertedProfile> converted = ProfileConvertOld(bytes);
    if (!converted) return invalid();
    record = sanitised(converted->record);
    if (!BindTransportService(record, false)) return 0;
    out = record;
    // Gets out itself, after the assignment, so that its changes to the record reach the caller.
    OfferConvertedProfile(owner, out, *converted);
    return 1;
}

// Reads into a local record first: a file that cannot be opened, is invalid or cannot be bound
// changes neither destination nor the working profile.
int ProfileLoad(HWND owner, const std::string& path, SessionProfile& destination) {
    FileBytes file;
    if (!read_profile_file(owner, path, file)) return 0;
    SessionProfile record{};
    // Results 0 and -1 both become 0 here; the caller cannot tell a failed binding from an invalid
    // file.
    if (ProfileRead(owner, file.bytes, file.read_error, record) != 1) return 0;
    AppState& a = app();
    destination = record;
    // Uses last_opened_path rather than path, as read_profile_file stored the full name there and
    // ProfileWriteFile updates it after a save.
    a.working_path = a.last_opened_path;
    a.working = destination;
    TermSession* s = term_session();
    // Without a session there is no key map record to set up, and the load is already complete.
    if (s == nullptr) return 1;
    KEYMAPRECORD& r = s->key_map_record;
    r.family = destination.emulation == 4 ? KM_FAMILY_PCANSI : KM_FAMILY_VT;
    r.host_to_pc_family = 5;
    std::array<char, KM_NAME_SIZE> map{};
    // Goes through a std::string because a name may fill its whole field without a NUL; lstrcpynA
    // then cuts it to the buffer and terminates it.
    lstrcpynA(map.data(), std::string(field_text(destination.keyboard_map)).c_str(),
              int(map.size()));
    if (!SetupGUIKeyboardMap(a.main_window, &r, map.data())) return 0;
    // SetupGUIKeyboardMap gets the name in a writable buffer, and whatever it leaves there becomes
    // the record's map name.
    set_field_text(destination.keyboard_map, map.data());
    lstrcpynA(r.pad_file_name, std::string(field_text(destination.keypad_map)).c_str(),
              KM_NAME_SIZE);
    return 1;
}

bool ProfileWriteFile(HWND owner, const std::string& path, std::span<const std::uint8_t> bytes,
                      bool ask_replace) {
    OFSTRUCT info{};
    // The question comes only if the caller wants it and the file exists; any answer but Yes ends
    // the save before anything is written.
    if (ask_replace && OpenFile(path.c_str(), &info, OF_EXIST) != HFILE_ERROR &&
        ProfileMessage(owner, MB_YESNO | MB_ICONEXCLAMATION, IDS_OPEN, IDS_REPLACE_EXISTING,
                       {path}) != IDYES)
        return false;
    // The same folder as the target, so the final move is a rename within one directory: "A.PQV"
    // is first written as "A.PQV.~new". OF_CREATE empties a copy left from an earlier run.
    const std::string temporary = path + ".~new";
    HFILE file = OpenFile(temporary.c_str(), &info, OF_CREATE | OF_WRITE);
    if (file == HFILE_ERROR) {
        ProfileMessage(owner, MB_ICONEXCLAMATION, IDS_OPEN, IDS_CANNOT_SAVE_AS, {path});
        return false;
    }
    const UINT written = _lwrite(file, reinterpret_cast<LPCSTR>(bytes.data()), UINT(bytes.size()));
    // Covers both failures: a short count on a full disk, and HFILE_ERROR, which as a UINT is far
    // larger than a profile.
    const bool complete = written == bytes.size();
    // The copy must be closed before the move, because Windows does not rename a file that is
    // still open without delete sharing.
    _lclose(file);
    // Written through: a power cut leaves the old profile or the new one, never an empty file.
    if (!complete || !MoveFileExA(temporary.c_str(), path.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        ProfileMessage(owner, MB_ICONEXCLAMATION, IDS_SAVE_PROFILE, IDS_WRITE_ERROR, {path});
        return false;
    }
    app().last_opened_path = path;
    return true;
}

// Sets the signature in the working profile itself, not only in the written image, and replaces an
// existing file without asking.
int ProfileSaveWorking(HWND owner, const std::string& path) {
    SessionProfile& working = app().working;
    working.signature = kProfileSignature;
    const auto image = profile_file_image(working);
    return ProfileWriteFile(owner, path, image, false) ? 1 : 0;
}

int ProfileSaveToFirstPath(HWND owner, const std::string& name, const char* key,
                           std::string& out_path) {
    std::array<char, 100> directory{};
    if (GetFirstWriteablePathKVT(key, directory.data(), int(directory.size())) < 1) {
        ProfileMessage(owner, MB_ICONEXCLAMATION, IDS_SAVE_PROFILE, IDS_WRITE_ERROR, {name});
        return 0;
    }
    out_path = ProfileJoinPath(directory.data(), name);
    ProfileSaveWorking(owner, out_path);
    return 0;
}

bool ProfileOpenDialog(HWND owner, std::string& out_path) {
    const std::string title = ResString(IDS_OPEN_PROFILE);
    const std::optional<std::string> chosen = ChooseFileToOpen(
        owner, {.filter_id = IDS_PROFILE_FILTER,
                .first_name = "*.PQV",
                .directory = app().profile_directory,
                .title = title.c_str(),
                .default_extension = "PQV",
                .flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST});
    if (!chosen) return false;
    out_path = *chosen;
    return true;
}

// The path is both input and result: it supplies the starting folder and name and is replaced only
// when a file is chosen. The dialog itself asks before overwriting, which ProfileSaveWorking does
// not.
bool ProfileSaveAsDialog(HWND owner, std::string& path, bool key_map_files) {
    std::string directory, name;
    ProfileSplitPath(path, directory, name);
    const std::optional<std::string> chosen = ChooseFileToSave(
        owner, {.filter_id = UINT(key_map_files ? IDS_KEYMAP_SAVE_FILTER : IDS_PROFILE_SAVE_FILTER),
                .first_name = name,
                .directory = directory,
                .default_extension = key_map_files ? "KQV" : "PQV",
                .flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY});
    if (!chosen) return false;
    path = *chosen;
    return true;
}

// An empty directory gets a backslash too, so "" and "US101.KQV" give "\US101.KQV". The cut at 99
// characters leaves room for the NUL in a 100-byte path field.
std::string ProfileJoinPath(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (out.empty() || out.back() != '\\') out += '\\';
    out.append(name);
    if (out.size() > 99) out.resize(99);
    return out;
}

void ProfileSplitPath(std::string_view path, std::string& directory, std::string& name) {
    // The separator goes into neither part: "C:\X\A.PQV" is cut at 4 into "C:\X" and "A.PQV",
    // which ProfileJoinPath puts together again.
    const std::size_t cut = path.find_last_of("\\:");
    if (cut == std::string_view::npos) {
        directory.clear();
        name = std::string(path);
        return;
    }
    directory = std::string(path.substr(0, cut));
    name = std::string(path.substr(cut + 1));
}

} // namespace trmvue32
