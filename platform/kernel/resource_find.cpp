// FindResource, LoadResource, LockResource, SizeofResource, FreeResource and the resource
// enumerations over the directories that the resource compiler links into each module.
// An HRSRC is a handle-table id naming one entry of one loaded module; LoadResource hands
// back the same value as the HGLOBAL, and LockResource returns the read-only data.
#include "resource_lookup.h"

#include "handle_table.h"
#include "module_registry.h"
#include "win/kernel/errors.h"
#include "win/resource.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {
namespace {

// A type or name as a caller gives it: MAKEINTRESOURCE, "#123" or a name.
struct ResourceKey {
    // Tells which of the two other fields counts. The name is a view of the caller's string and
    // must not outlive it.
    bool is_name = false;
    WORD ordinal = 0;
    std::string_view name;
};

// Must not be given null, which would pass as ordinal 0; the callers refuse null first. "#123"
// becomes ordinal 123, while "#", "#12x" and "#65536" remain names.
ResourceKey key_of(LPCSTR value) {
    if (IS_INTRESOURCE(value)) return {false, LOWORD(value), {}};
    std::string_view text(value);
    if (text.size() > 1 && text[0] == '#') {
        unsigned number = 0;
        bool digits = true;
        for (char c : text.substr(1)) {
            // Testing the number before it is multiplied catches long digit strings before they
            // can wrap. Once digits is false it stays so, and whatever the number holds then is
            // ignored.
            if (c < '0' || c > '9' || number > 0xFFFF) digits = false;
            number = number * 10 + unsigned(c - '0');
        }
        if (digits && number <= 0xFFFF) return {false, WORD(number), {}};
    }
    return {true, 0, text};
}

// Folds ASCII letters only, independent of the C locale; other bytes must be identical.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// An entry is known either by name or by id. One that has a name is not found by number, whatever
// its id field holds.
bool matches(const char* entry_name, WORD entry_id, const ResourceKey& key) {
    if (key.is_name) return entry_name && equal_ignoring_case(entry_name, key.name);
    return !entry_name && entry_id == key.ordinal;
}

// Gives enumeration callbacks the form callers use themselves: a pointer to the name, or the id
// packed into a pointer. The name belongs to the module's directory, so the cast is no leave to
// write to it.
LPSTR key_pointer(const char* name, WORD id) {
    return name ? const_cast<LPSTR>(name) : MAKEINTRESOURCEA(id);
}

// Lower is preferred.
int language_rank(WORD language, WORD user) {
    WORD primary = PRIMARYLANGID(language);
    // Fully neutral entries win even over an exact match with the user's language. For a user of
    // 0x0407, entries in 0x0409, 0x0807 and 0x0407 rank 4, 2 and 1.
    if (language == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)) return 0;
    if (language == user) return 1;
    if (primary == PRIMARYLANGID(user)) return 2;
    if (primary == LANG_NEUTRAL) return 3;
    if (language == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) return 4;
    if (primary == LANG_ENGLISH) return 5;
    return 6;
}

// The primary languages by their ISO 639-1 codes.
struct LanguageCode {
    std::string_view code;
    WORD primary;
};
constexpr LanguageCode language_codes[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18},
    {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
};

// Regions whose sublanguage is not the primary language's default.
struct RegionLanguage {
    // Compared as a prefix of the locale, so an encoding suffix such as ".UTF-8" does not matter.
    std::string_view locale;
    WORD language;
};
constexpr RegionLanguage region_languages[] = {
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"pt_PT", 0x0816}, {"zh_CN", 0x0804},
    {"zh_SG", 0x1004}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"de_AT", 0x0C07}, {"de_CH", 0x0807},
    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"nl_BE", 0x0813}, {"es_MX", 0x080A},
};

struct ResourceHandle {
    // The module handle and the record it had when the resource was found are kept together, so
    // that handle_entry can notice when the handle no longer stands for that record.
    HMODULE module;
    const KvtModuleRecord* record;
    const KvtResourceEntry* entry;
};

// The handles of found resources: one per entry of a loaded module, so that repeated
// look-ups (every LoadString) reuse it instead of filling the table.
struct ResourceHandles {
    HandleTable<ResourceHandle> table;
    // Guards by_entry, and is held by handle_for from the search to the insertion, so that two
    // threads finding the same entry get one id.
    std::mutex mutex;
    std::map<const KvtResourceEntry*, uint32_t> by_entry;
};

ResourceHandles& resource_handles() {
    // Allocated and not freed, so that destructors running at process exit can still use resource
    // handles.
    static ResourceHandles* handles = new ResourceHandles; // lives as long as the process
    return *handles;
}

// Done before the look-up and before a handle is made, so a null module and the program's own
// handle lead to the same id.
HMODULE resolve_module(HMODULE module) {
    return module ? module : program_module();
}

const KvtResourceDirectory* directory_of(HMODULE module) {
    const KvtModuleRecord* record = module_record(module);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!record->resources || record->resources->count == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return record->resources;
}

// The entry behind a resource handle, when its module is still loaded.
std::shared_ptr<ResourceHandle> handle_entry(const void* handle) {
    // An id can outlive its module. The entry points into the module's directory, so it may be
    // followed only after the record has been found unchanged.
    auto found = resource_handles().table.get(handle_value(handle));
    if (!found || module_record(found->module) != found->record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found;
}

} // namespace

WORD user_language() {
    const char* locale = nullptr;
    // The first variable that is set and not empty decides alone. With LC_ALL=C the result is US
    // English even if LANG names another language.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    constexpr WORD us_english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    if (!locale) return us_english;
    std::string_view text(locale);
    // Regions go first because the code table knows only default sublanguages: "pt_PT" must give
    // 0x0816, while "pt" alone gives 0x0416.
    for (const RegionLanguage& r : region_languages)
        if (text.substr(0, r.locale.size()) == r.locale) return r.language;
    // Cuts at the region, encoding or modifier: "de_DE.UTF-8" leaves "de", which gives 0x0407.
    // Without any of these the whole text is the code.
    std::string_view code = text.substr(0, text.find_first_of("_.@"));
    for (const LanguageCode& l : language_codes)
        if (code == l.code) return MAKELANGID(l.primary, SUBLANG_DEFAULT);
    return us_english;
}

// Works in two steps: gather every language variant of the type and name, then choose one by
// language. The result points into the module's directory and is not the caller's to free.
const KvtResourceEntry* find_resource_entry(HMODULE module, LPCSTR type, LPCSTR name,
                                            std::optional<WORD> language) {
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const KvtResourceDirectory* directory = directory_of(module);
    if (!directory) return nullptr;
    ResourceKey type_key = key_of(type), name_key = key_of(name);
    bool type_seen = false;
    std::vector<const KvtResourceEntry*> candidates;
    for (DWORD i = 0; i < directory->count; ++i) {
        const KvtResourceEntry& e = directory->entries[i];
        if (!matches(e.type_name, e.type_id, type_key)) continue;
        // Remembers that the type exists, so that a failure can blame the name instead of the
        // type.
        type_seen = true;
        if (matches(e.name, e.name_id, name_key)) candidates.push_back(&e);
    }
    if (candidates.empty()) {
        SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    // A request for a real language does not fall back to the user's language or English. Asking
    // for 0x0C07 takes 0x0C07, then 0x0007, then the first other German entry such as 0x0407, and
    // otherwise fails.
    if (language && PRIMARYLANGID(*language) != LANG_NEUTRAL) {
        // A language of its own: that one, else the same primary language.
        for (const KvtResourceEntry* e : candidates)
            if (e->language == *language) return e;
        for (const KvtResourceEntry* e : candidates)
            if (e->language == MAKELANGID(PRIMARYLANGID(*language), SUBLANG_NEUTRAL)) return e;
        for (const KvtResourceEntry* e : candidates)
            if (PRIMARYLANGID(e->language) == PRIMARYLANGID(*language)) return e;
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return nullptr;
    }
    // A neutral request takes its exact match if there is one, and otherwise is ranked below as if
    // no language had been given.
    if (language) {
        for (const KvtResourceEntry* e : candidates)
            if (e->language == *language) return e;
    }
    WORD user = user_language();
    const KvtResourceEntry* best = candidates.front();
    for (const KvtResourceEntry* e : candidates)
        if (language_rank(e->language, user) < language_rank(best->language, user)) best = e;
    return best;
}

} // namespace kvt

using namespace kvt;

namespace {

// Returns the id already given to this entry when it is still good, otherwise makes a new one. The
// module must be resolved already, since it is stored in the handle.
HRSRC handle_for(HMODULE module, const KvtResourceEntry* entry) {
    ResourceHandles& handles = resource_handles();
    const KvtModuleRecord* record = module_record(module);
    std::lock_guard lock(handles.mutex);
    auto it = handles.by_entry.find(entry);
    if (it != handles.by_entry.end()) {
        auto existing = handles.table.get(it->second);
        // A new module may be loaded at the address of an unloaded one, so the entry's address
        // alone proves nothing. If the module or record differs, the old id is dropped from both
        // table and map before a new one is made.
        if (existing && existing->module == module && existing->record == record)
            return handle_from_value<HRSRC>(it->second);
        handles.table.remove(it->second);
        handles.by_entry.erase(it);
    }
    uint32_t id = handles.table.insert(
        std::make_shared<ResourceHandle>(ResourceHandle{module, record, entry}));
    // Zero means the table gave no id. The map is filled only after this test, so a failed
    // insertion leaves no trace there and the next look-up tries again.
    if (!id) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    handles.by_entry.emplace(entry, id);
    return handle_from_value<HRSRC>(id);
}

} // namespace

extern "C" {

KVT_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    HMODULE module = resolve_module(hModule);
    // FindResource takes the name before the type, but the look-up takes the type first, so the
    // two change places here. FindResourceExA already has them in the look-up's order.
    const KvtResourceEntry* entry = find_resource_entry(module, lpType, lpName, std::nullopt);
    return entry ? handle_for(module, entry) : nullptr;
}

KVT_API HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName,
                                     WORD wLanguage) {
    HMODULE module = resolve_module(hModule);
    const KvtResourceEntry* entry = find_resource_entry(module, lpType, lpName, wLanguage);
    return entry ? handle_for(module, entry) : nullptr;
}

KVT_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    // hModule is not consulted, because the handle itself records its module.
    if (!handle_entry(hResInfo)) return nullptr;
    return HGLOBAL(hResInfo);
}

KVT_API LPVOID WINAPI LockResource(HGLOBAL hResData) {
    auto found = handle_entry(hResData);
    if (!found) return nullptr;
    // An empty resource still has an address, as in Win32.
    static const BYTE empty_resource[1] = {0};
    // The pointer leads straight to the module's own data, with no copy made, so it is good only
    // while the module stays loaded. The cast only fits the Win32 signature.
    return const_cast<BYTE*>(found->entry->data ? found->entry->data : empty_resource);
}

KVT_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    auto found = handle_entry(hResInfo);
    // Zero can mean an empty resource or a bad handle; only the bad handle sets an error.
    return found ? found->entry->size : 0;
}

KVT_API BOOL WINAPI EnumResourceTypesA(HMODULE hModule, ENUMRESTYPEPROCA lpEnumFunc,
                                       LONG_PTR lParam) {
    HMODULE module = resolve_module(hModule);
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const KvtResourceDirectory* directory = directory_of(module);
    if (!directory) return FALSE;
    // Holds the first entry met of each distinct type, so a type with many resources is reported
    // once, in directory order.
    std::vector<const KvtResourceEntry*> types;
    for (DWORD i = 0; i < directory->count; ++i) {
        const KvtResourceEntry& e = directory->entries[i];
        bool known = false;
        for (const KvtResourceEntry* t : types)
            known =
                known || (e.type_name ? t->type_name && std::strcmp(t->type_name, e.type_name) == 0
                                      : !t->type_name && t->type_id == e.type_id);
        if (!known) types.push_back(&e);
    }
    for (const KvtResourceEntry* t : types) {
        // The callbacks run after the scan is complete. One that returns FALSE ends the
        // enumeration, and the call then fails with an error of its own, which lets the caller
        // tell a stop from a missing resource.
        if (!lpEnumFunc(module, key_pointer(t->type_name, t->type_id), lParam)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
    }
    return TRUE;
}

KVT_API BOOL WINAPI EnumResourceNamesA(HMODULE hModule, LPCSTR lpType, ENUMRESNAMEPROCA lpEnumFunc,
                                       LONG_PTR lParam) {
    HMODULE module = resolve_module(hModule);
    if (!lpEnumFunc || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const KvtResourceDirectory* directory = directory_of(module);
    if (!directory) return FALSE;
    ResourceKey type_key = key_of(lpType);
    // One entry per distinct name within the type: a dialog present in three languages is reported
    // once.
    std::vector<const KvtResourceEntry*> names;
    for (DWORD i = 0; i < directory->count; ++i) {
        const KvtResourceEntry& e = directory->entries[i];
        if (!matches(e.type_name, e.type_id, type_key)) continue;
        bool known = false;
        for (const KvtResourceEntry* n : names)
            known = known || (e.name ? n->name && std::strcmp(n->name, e.name) == 0
                                     : !n->name && n->name_id == e.name_id);
        if (!known) names.push_back(&e);
    }
    // Every entry that matches the type adds a name or repeats one, so an empty list means that
    // the type itself is absent.
    if (names.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    for (const KvtResourceEntry* n : names) {
        // The callback gets the type exactly as the caller passed it, so "#5" arrives as that
        // string and not as an ordinal.
        if (!lpEnumFunc(module, lpType, key_pointer(n->name, n->name_id), lParam)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
    }
    return TRUE;
}

KVT_API BOOL WINAPI EnumResourceLanguagesA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName,
                                           ENUMRESLANGPROCA lpEnumFunc, LONG_PTR lParam) {
    HMODULE module = resolve_module(hModule);
    if (!lpEnumFunc || !lpType || !lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const KvtResourceDirectory* directory = directory_of(module);
    if (!directory) return FALSE;
    ResourceKey type_key = key_of(lpType), name_key = key_of(lpName);
    // Tracked separately so that the error after the loop can tell a missing name from a missing
    // type.
    bool type_seen = false, any = false;
    for (DWORD i = 0; i < directory->count; ++i) {
        const KvtResourceEntry& e = directory->entries[i];
        if (!matches(e.type_name, e.type_id, type_key)) continue;
        type_seen = true;
        if (!matches(e.name, e.name_id, name_key)) continue;
        any = true;
        // Called during the scan, once for each matching entry and without removing duplicates,
        // since entries of one type and name differ by language.
        if (!lpEnumFunc(module, lpType, lpName, e.language, lParam)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
    }
    if (!any) {
        SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
