// A local file system: one drive with its own current directory, put back before every
// operation on names; opening and closing it, changing and reporting its directory, and the
// operations on names that the common routines carry out.
#include "cmkvt32.h"
#include "kvtut32.h"
#include "local_driver.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace locdrv32 {
namespace {

int drive_index(BYTE letter) {
    return std::toupper(letter) - 'A';
}

// "\" and the working directory of the current drive, converted to ANSI; the working
// directory's length, or the code of the failure.
int read_current_directory(LocalFsState& state) {
    std::array<char, MAX_PATH + 1> working{};
    int length = GetWorkingDirectoryKVT(working.data());
    if (length < 0) return length;
    std::string directory = "\\" + to_ansi(working.data());
    if (directory.size() >= directory_block_size) directory.resize(directory_block_size - 1);
    char* block = static_cast<char*>(GlobalLock(state.current_directory));
    if (!block) return FSERR_NOMEM;
    std::memset(block, 0, directory_block_size);
    std::memcpy(block, directory.data(), directory.size());
    GlobalUnlock(state.current_directory);
    return length;
}

std::string current_directory_of(const LocalFsState& state) {
    const char* block = static_cast<const char*>(GlobalLock(state.current_directory));
    if (!block) return {};
    std::string directory(block, strnlen(block, directory_block_size));
    GlobalUnlock(state.current_directory);
    return directory;
}

// The operations on one name: restore, then the common routine on the OEM name.
template <typename Operation> int on_name(LPCSTR name, FS_RECORD* fs, Operation operation) {
    if (!name) return FSERR_INVAL;
    int result = restore(fs);
    if (result < 0) return result;
    return operation(to_oem(name).c_str());
}

} // namespace

LocalFsState* state_of(FS_RECORD* fs) {
    return fs ? static_cast<LocalFsState*>(fs->lpDriverState) : nullptr;
}

namespace {

// Whether the ANSI and OEM code pages agree on ASCII both ways, as every code page the
// layer has does: an ASCII name then needs no conversion. Asked again when either changes.
bool code_pages_share_ascii() {
    thread_local UINT ansi = 0, oem = 0;
    thread_local bool shared = false;
    const UINT current_ansi = GetACP(), current_oem = GetOEMCP();
    if (current_ansi != ansi || current_oem != oem) {
        ansi = current_ansi;
        oem = current_oem;
        std::array<char, 127> ascii, to_ansi, to_oem;
        for (size_t i = 0; i < ascii.size(); ++i) ascii[i] = char(i + 1);
        OemToCharBuffA(ascii.data(), to_ansi.data(), DWORD(ascii.size()));
        CharToOemBuffA(ascii.data(), to_oem.data(), DWORD(ascii.size()));
        shared = to_ansi == ascii && to_oem == ascii;
    }
    return shared;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string to_oem(std::string_view ansi) {
    std::string out(ansi);
    if (!out.empty() && !(is_ascii(out) && code_pages_share_ascii()))
        CharToOemBuffA(out.data(), out.data(), DWORD(out.size()));
    return out;
}

std::string to_ansi(std::string_view oem) {
    std::string out(oem);
    if (!out.empty() && !(is_ascii(out) && code_pages_share_ascii()))
        OemToCharBuffA(out.data(), out.data(), DWORD(out.size()));
    return out;
}

int restore(FS_RECORD* fs) {
    LocalFsState* state = state_of(fs);
    if (!state) return FSERR_BADF;
    int remembered = GetCurrentDriveKVT();
    std::string directory = current_directory_of(*state);
    if (directory.empty()) return 0;
    // Already there (the common case of a run of operations on one file system): nothing
    // to change.
    char current[MAX_PATH + 1] = {};
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    std::string wanted =
        std::string(1, char(std::toupper(state->drive_letter))) + ":" + to_oem(directory);
    if (wanted.size() > 3 && wanted.back() == '\\') wanted.pop_back();
    if (length == wanted.size() && wanted == current) return 0;
    if (remembered != drive_index(state->drive_letter) &&
        ChangeCurrentDriveKVT(drive_index(state->drive_letter)) != 0)
        return FSERR_BADDRIVE;
    int result = ChangeDirKVT(to_oem(directory).c_str());
    if (result < 0) {
        if (remembered >= 0) ChangeCurrentDriveKVT(remembered);
        return result;
    }
    return 0;
}

std::string full_directory(FS_RECORD* fs) {
    LocalFsState* state = state_of(fs);
    if (!state) return {};
    std::string directory = current_directory_of(*state);
    if (directory.empty()) return {};
    std::string full =
        std::string(1, char(std::toupper(state->drive_letter))) + ":" + to_oem(directory);
    if (full.back() != '\\') full += '\\';
    return full;
}

} // namespace locdrv32

using namespace locdrv32;

extern "C" {

int WINAPI Dos_Fs_Open(HGLOBAL hFS, LPCSTR, LPCSTR, LPCSTR, LPCSTR lpStartPath,
                       LPFS_OPEN_INFO lpInfo) {
    FS_RECORD* fs = static_cast<FS_RECORD*>(GlobalLock(hFS));
    if (!fs) return FSERR_NXIO;
    struct Unlock {
        HGLOBAL h;
        ~Unlock() { GlobalUnlock(h); }
    } unlock{hFS};
    if (lpStartPath && std::strlen(lpStartPath) >= 2 && lpStartPath[1] == ':' &&
        ChangeCurrentDriveKVT(drive_index(BYTE(lpStartPath[0]))) != 0)
        return FSERR_BADDRIVE;
    auto* state = static_cast<LocalFsState*>(GetGlobalMemoryKVT(sizeof(LocalFsState)));
    if (!state) return FSERR_NOMEM;
    state->owner = lpInfo ? lpInfo->hOwner : nullptr;
    state->current_directory = GlobalAlloc(GHND, directory_block_size);
    if (!state->current_directory) {
        FreeGlobalMemoryKVT(state);
        return FSERR_NOMEM;
    }
    int drive = GetCurrentDriveKVT();
    state->drive_letter = BYTE('A' + (drive < 0 ? 2 : drive));
    int length = read_current_directory(*state);
    if (length < 0) {
        GlobalFree(state->current_directory);
        FreeGlobalMemoryKVT(state);
        return length;
    }
    fs->bKind = FS_KIND_LOCAL;
    fs->lpDriverState = state;
    return length;
}

int WINAPI Dos_Fs_Close(FS_RECORD* fs) {
    LocalFsState* state = state_of(fs);
    if (!state) return 0;
    if (state->current_directory) GlobalFree(state->current_directory);
    FreeGlobalMemoryKVT(state);
    fs->lpDriverState = nullptr;
    return 0;
}

int WINAPI Dos_Abort(FS_RECORD*) {
    return 0;
}
int WINAPI Dos_Options(FS_RECORD*) {
    return 0;
}
int WINAPI FS_State_Record_Init(HGLOBAL) {
    return 0;
}

int WINAPI Dos_Chdir(LPCSTR lpPath, FS_RECORD* fs) {
    LocalFsState* state = state_of(fs);
    if (!state) return FSERR_BADF;
    if (!lpPath) return FSERR_INVAL;
    bool names_drive = std::strlen(lpPath) >= 2 && lpPath[1] == ':';
    if (!names_drive) {
        int before = GetCurrentDriveKVT();
        ChangeCurrentDriveKVT(drive_index(state->drive_letter));
        int after = GetCurrentDriveKVT();
        if (after != drive_index(state->drive_letter) && after == before) return FSERR_BADDRIVE;
        // A relative path is taken from the file system's own directory.
        int result = restore(fs);
        if (result < 0) return result;
    }
    if (ChangeDirKVT(to_oem(lpPath).c_str()) < 0) return FSERR_BADDRIVE;
    if (names_drive) {
        // The letter of the drive actually entered: "d:" when the process stayed elsewhere
        // would leave the state naming a drive that is not current.
        int drive = GetCurrentDriveKVT();
        state->drive_letter = drive >= 0 ? BYTE('A' + drive) : BYTE(lpPath[0]);
    }
    return read_current_directory(*state);
}

int WINAPI Dos_Pwd(FS_RECORD* fs, HGLOBAL* lphDirectory) {
    LocalFsState* state = state_of(fs);
    if (!state || !lphDirectory) return FSERR_BADF;
    std::string directory = current_directory_of(*state);
    HGLOBAL block = GlobalAlloc(GHND, directory.size() + 5);
    if (!block) return FSERR_NOMEM;
    char* text = static_cast<char*>(GlobalLock(block));
    if (!text) {
        GlobalFree(block);
        return FSERR_NOMEM;
    }
    text[0] = char(std::toupper(state->drive_letter));
    text[1] = ':';
    std::memcpy(text + 2, directory.data(), directory.size());
    GlobalUnlock(block);
    *lphDirectory = block;
    return 0;
}

int WINAPI Dos_Delete(LPCSTR lpName, FS_RECORD* fs) {
    return on_name(lpName, fs, [](const char* name) { return DeleteFileKVT(name); });
}
int WINAPI Dos_Mkdir(LPCSTR lpName, FS_RECORD* fs) {
    return on_name(lpName, fs, [](const char* name) { return MakeDirKVT(name); });
}
int WINAPI Dos_Rmdir(LPCSTR lpName, FS_RECORD* fs) {
    return on_name(lpName, fs, [](const char* name) { return RemoveDirKVT(name); });
}

int WINAPI Dos_Rename(LPCSTR lpOld, LPCSTR lpNew, FS_RECORD* fs) {
    if (!lpNew) return FSERR_INVAL;
    std::string new_name = to_oem(lpNew);
    return on_name(lpOld, fs,
                   [&](const char* old_name) { return RenameFileKVT(old_name, new_name.c_str()); });
}

} // extern "C"
