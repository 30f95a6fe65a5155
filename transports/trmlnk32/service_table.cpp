// The switch's service table from the Trmlnk settings section, and the library's start-up.
#include "switch_state.h"

#include <cstring>
#include <strings.h>

#include "kvtut32.h"
#include "kvtut32_runtime.h"
#include "win/resource.h"

namespace trmlnk32 {
namespace {

SwitchState state;

constexpr UINT kSectionString = 1002;
constexpr UINT kKeyPrefixString = 1003;
constexpr UINT kExtensionString = 1004;

// A missing or empty resource string gives the fallback. Longer texts are cut to 80 characters by
// the buffer.
std::string load_text(UINT id, const char* fallback) {
    char text[81] = {};
    if (LoadString(state.resources, id, text, sizeof text) > 0) return text;
    return fallback;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
    // The length test must come first: without it the subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= end.size() &&
           strncasecmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

} // namespace

SwitchState& switch_state() {
    return state;
}

// With the fallback extension, "tnprot" gives the name "tnprot" and the library "tnprot32.dll",
// while "tnprot32" keeps its name and gives the same library. A directory or drive in the token
// stays in the library but is cut from the name, so it doesn't count towards the 8 characters.
std::optional<ServiceNames> derive_service(std::string_view token) {
    const std::string extension = load_text(kExtensionString, ".dll");
    std::string library(token);
    if (!ends_with_ignoring_case(library, "32")) library += "32";
    if (!ends_with_ignoring_case(library, extension)) library += extension;
    const size_t cut = token.find_last_of("\\:");
    std::string name(cut == std::string_view::npos ? token : token.substr(cut + 1));
    if (name.size() > 8) return std::nullopt;
    return ServiceNames{name, library};
}

std::optional<std::string> service_line(int index) {
    const std::string section = load_text(kSectionString, "Trmlnk");
    // The index becomes a single digit, so this works only for 0 to 9; kMaxServices keeps the
    // table's own calls within that.
    const std::string key = load_text(kKeyPrefixString, "Service") + char('0' + index);
    std::array<char, 257> value{};
    GetProfileStringKVT(section.c_str(), key.c_str(), "!", value.data(), int(value.size()), 0, 0);
    // The default "!" tells an absent key from one that is present but empty. A line consisting of
    // just "!" therefore also counts as absent.
    if (std::strcmp(value.data(), "!") == 0) return std::nullopt;
    return std::string(value.data());
}

bool build_service_table() {
    const std::string section = load_text(kSectionString, "Trmlnk");
    const std::string prefix = load_text(kKeyPrefixString, "Service");
    int count = 0;
    for (int i = 1; i <= kMaxServices; ++i) {
        std::array<char, 257> value{};
        const std::string key = prefix + char('0' + i);
        GetProfileStringKVT(section.c_str(), key.c_str(), ".....", value.data(), int(value.size()),
                            0, 0);
        // Counting stops at the first gap: with keys 1, 2 and 4 present, the count is 2 and the
        // fourth is never used.
        if (std::strcmp(value.data(), ".....") == 0) break;
        ++count;
    }
    // With no keys at all there is still one row, which the loop below fills with the tnprot
    // defaults because service_line finds nothing for it.
    state.service_count = count == 0 ? 1 : count;
    for (int j = 1; j <= state.service_count; ++j) {
        ServiceRow& row = state.rows[size_t(j - 1)];
        std::optional<std::string> line = service_line(j);
        if (!line) {
            row.name = "tnprot";
            row.library = "tnprot32.dll";
            break;
        }
        const std::string token = line->substr(0, line->find(' '));
        std::optional<ServiceNames> names = derive_service(token);
        // One bad name fails the whole table, and through DllMain the attach; rows already filled
        // are left as they are.
        if (!names) return false;
        row.name = names->name;
        row.library = names->library;
    }
    return true;
}

ServiceRow* row_of(TermHandle handle) {
    // Service indexes start at 1 and rows at 0: handle 0x0203 has index 2 and gives rows[1]. Index
    // 0 gives null.
    const int index = (handle >> 8) & 0xff;
    if (index < 1 || index > state.service_count) return nullptr;
    return &state.rows[size_t(index - 1)];
}

} // namespace trmlnk32

using namespace trmlnk32;

namespace {
// Several libraries export a WEP; the detach calls this library's own, never the symbol.
int end_library() {
    // The timer's callback lives in this library, so it must not fire once the library is gone.
    stop_timer();
    transports::free_resources(state.module, state.resources);
    state.resources = state.module;
    state.rows = {};
    state.service_count = 0;
    return 1;
}
} // namespace

extern "C" int WINAPI WEP(int) {
    return end_library();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        state.module = instance;
        // This has to precede build_service_table, because load_text takes the section and key
        // names from these resources.
        state.resources = transports::get_resources("trmtxt32.DLL", instance);
        // The table is read now, before the program's own start-up: a first start on a fresh
        // root makes the settings file first, with the services an installation names.
        EnsureSettingsKVT();
        if (GetLocalPathKVT(state.local_path.data(), int(state.local_path.size())) <= 0)
            state.local_path.fill(0);
        if (GetGlobalPathKVT(state.global_path.data(), int(state.global_path.size())) <= 0)
            state.global_path.fill(0);
        return build_service_table();
    }
    // At process exit the timer, the services and the resources go with the process.
    if (reason == DLL_PROCESS_DETACH && !reserved) end_library();
    return TRUE;
}
