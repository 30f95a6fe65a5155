// What follows the conversion of an old profile: the keyboard-map upgrade, the offer to save
// the profile in the new layout and the old Alt-key scripts moved into the keyboard map.
#include "app_state.h"
#include "kbdlay32.h"
#include "kvtut32.h"
#include "old_layouts.h"
#include "profile_io.h"
#include "resource_ids.h"

#include "win/kernel.h"

#include <array>
#include <cstring>

namespace trmvue32 {
namespace {

// A key map record of its own for the conversions, freed with what the mapper attached.
struct ScratchKeyMap {
    KEYMAPRECORD record{};
    KEYNAMETABLE names{};
    ScratchKeyMap() { record.names = &names; }
    ~ScratchKeyMap() {
        // Frees the key map and the name records. Only their locked pointers are kept, so
        // GlobalHandle finds the handle again, and the block is unlocked before it is freed. Null
        // blocks are skipped.
        for (void* block : {static_cast<void*>(record.key_map), static_cast<void*>(names.records)})
            if (block != nullptr)
                if (HGLOBAL handle = GlobalHandle(block)) {
                    GlobalUnlock(handle);
                    GlobalFree(handle);
                }
    }
    // A copy would free the same blocks twice, and its record would still point at the names of
    // the original.
    ScratchKeyMap(const ScratchKeyMap&) = delete;
    ScratchKeyMap& operator=(const ScratchKeyMap&) = delete;
    bool load(const std::string& path) {
        std::array<char, KM_NAME_SIZE> file{};
        // lstrcpynA cuts a long path to KM_NAME_SIZE - 1 characters and adds the NUL.
        lstrcpynA(file.data(), path.c_str(), int(file.size()));
        return SetupGUIKeyboardMap(app().main_window, &record, file.data()) != 0;
    }
};

std::string cfg_directory_of(const char* file) {
    std::array<char, 100> directory{};
    if (GetFileLocationKVT(file, "KVT_CFG", directory.data(), int(directory.size())) < 0) return {};
    return directory.data();
}

// Loads US101.KQV as the base, lays the old file's key positions over it and writes the result
// under the name the user confirms. A failed load or read, or a cancelled dialog, ends it without
// writing a key map.
void key_map_convert_old(SessionProfile& record, const std::string& old_directory,
                         const std::string& old_path) {
    ScratchKeyMap scratch;
    scratch.record.family = KM_FAMILY_VT;
    if (!scratch.load(ProfileJoinPath(cfg_directory_of("us101.kqv"), "US101.KQV"))) return;
    std::string file = old_path;
    // An old map given without a directory is looked for beside the loaded base map, and the new
    // map's name in the record gets the same directory.
    if (old_directory.empty()) {
        const std::string base = scratch.record.key_file_directory;
        file = ProfileJoinPath(base, old_path);
        set_field_text(record.keyboard_map,
                       ProfileJoinPath(base, std::string(field_text(record.keyboard_map))));
    }
    OFSTRUCT info{};
    HFILE old = OpenFile(file.c_str(), &info, OF_READ | OF_SHARE_DENY_WRITE);
    if (old == HFILE_ERROR) return;
    std::array<std::uint8_t, 37> header{};
    std::array<std::uint8_t, 256> positions{};
    // The reads run in order, so the 256 positions are taken from directly behind the 37-byte
    // header. A short read of either part counts as failure.
    const bool read = _lread(old, header.data(), UINT(header.size())) == header.size() &&
                      _lread(old, positions.data(), UINT(positions.size())) == positions.size();
    // Closed before the result is tested, so the early return leaves no open handle.
    _lclose(old);
    if (!read || scratch.record.key_map == nullptr) return;
    ConvertOldKeyMap(positions, std::span<std::uint16_t>(scratch.record.key_map, KM_KEY_COUNT));
    std::string target(field_text(record.keyboard_map));
    if (!ProfileSaveAsDialog(app().main_window, target, true)) return;
    lstrcpynA(scratch.record.key_file_path, target.c_str(), KM_NAME_SIZE);
    WriteKeyMapFile(app().main_window, &scratch.record, 0);
}

void map_upgrade(SessionProfile& record, const std::string& old_map) {
    if (old_map.empty()) return;
    std::string directory, name;
    ProfileSplitPath(old_map, directory, name);
    std::string proposed;
    if (lstrcmpiA(name.c_str(), "UNIX_MAP.WIN") == 0) {
        proposed = ResString(IDS_PROPOSED_US101);
    } else if (lstrcmpiA(name.c_str(), "VMS_MAP.WIN") == 0) {
        // Stored before the question, so the record names this map even if the user answers no.
        set_field_text(record.keyboard_map, "US101VMS.KQV");
        proposed = ResString(IDS_PROPOSED_US101VMS);
    } else {
        proposed = SetFileExtension(name, "KQV");
    }
    if (ProfileMessage(app().main_window, MB_YESNO | MB_ICONQUESTION, IDS_UPGRADE_MAP,
                       IDS_UPGRADE_MAP_ASK, {proposed}) != IDYES)
        return;
    // Must come before the conversion, which reads the new name from the record to build the path
    // it proposes.
    set_field_text(record.keyboard_map, proposed);
    key_map_convert_old(record, directory, old_map);
}

bool offer_save(SessionProfile& record) {
    if (AppMessage(ResString(IDS_OLD_PROFILE), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    std::string path = app().last_opened_path;
    if (!ProfileSaveAsDialog(app().main_window, path, false)) return false;
    // profile_from_file_image accepts only this signature, so it must be set before the image is
    // made.
    record.signature = kProfileSignature;
    return ProfileWriteFile(app().main_window, path, profile_file_image(record), false);
}

void attach_old_scripts(const SessionProfile& record, int count) {
    ScratchKeyMap scratch;
    if (!scratch.load(std::string(field_text(record.keyboard_map)))) return;
    // Only a map without names gets the scripts, so an existing name table is not replaced.
    if (scratch.names.count != 0 || scratch.record.key_map == nullptr) return;
    // The table's count is kept a multiple of 8.
    const int slots = (count + 7) / 8 * 8;
    // Three scripts give 8 slots and ten give 16; the zeroed memory leaves the unused slots empty.
    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(slots) * sizeof(KEYNAMERECORD));
    if (block == nullptr) return;
    // From here scratch owns the block, and its destructor unlocks and frees it.
    scratch.names.records = static_cast<LPKEYNAMERECORD>(GlobalLock(block));
    scratch.names.count = WORD(slots);
    int n = 0;
    for (int slot = 0; slot < 10 && n < count; ++slot) {
        const std::string path(field_text(record.old_alt_scripts[std::size_t(slot)]));
        // Empty slots use no name record, but the key entry still follows the slot: scripts in
        // slots 0 and 3 take records 0 and 1, and entries 0x202 and 0x205 become 0x0500 and
        // 0x0501.
        if (path.empty()) continue;
        KEYNAMERECORD& name = scratch.names.records[n];
        name.kind = KNK_SCRIPT;
        name.format = 0;
        name.length = WORD(path.size());
        std::memcpy(name.data, path.c_str(), std::min(path.size() + 1, sizeof name.data));
        scratch.record.key_map[0x202 + slot] = KEYMAPENTRY(0x0500 + n);
        ++n;
    }
    WriteKeyMapFile(app().main_window, &scratch.record, 0);
}

} // namespace

// The map upgrade comes first because it settles the keyboard map name that is saved with the
// profile and then loaded to attach the scripts. If the save is declined or fails, the scripts are
// not attached.
void OfferConvertedProfile(HWND, SessionProfile& record, const ConvertedProfile& converted) {
    map_upgrade(record, converted.old_map_path);
    if (offer_save(record) && converted.alt_scripts > 0)
        attach_old_scripts(record, converted.alt_scripts);
}

} // namespace trmvue32
