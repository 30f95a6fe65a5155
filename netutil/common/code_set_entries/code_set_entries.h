// The optional code-set library's 15 entries, the built-in fall-backs that stand in for them,
// and opening it with two conversion contexts. The suite's binding (code_set_binding.h) names
// the record and the context it reads as the templates' arguments; depending on nothing but the
// kernel, this header also serves the stand-in libraries of the tests.
#pragma once

#include "win/kernel.h"
#include "win/types.h"

#include <optional>

namespace codesets {

template <typename Table, typename Context> struct CodeSetEntries {
    int(WINAPI* CCSSGetNumberOfCodeSets)();
    int(WINAPI* CCSSGetDOSCodeSet)();
    int(WINAPI* CCSSGetWindowsCodeSet)();
    const Table*(WINAPI* CCSSGetCodeSetTable)(int code_set);
    Context*(WINAPI* CCSSCreateContext)(int kind);
    void(WINAPI* CCSSDestroyContext)(Context* context);
    void(WINAPI* CCSSChangeCodeSet)(Context* context, int source, int target);
    int(WINAPI* CCSSConvert)(Context* context, BYTE byte);
    int(WINAPI* CCSSConvertStr)(Context* context, LPCSTR source, LPSTR destination);
    int(WINAPI* CCSSConvertBlock)(Context* context, LPCSTR source, LPSTR destination, int count);
    int(WINAPI* CCSSHowManyTimesInWorstCase)(Context* context);
    int(WINAPI* CCSSCreateDOSFilename)(LPCSTR source, LPSTR destination, int size);
    int(WINAPI* CCSSIsTruncatable)(Context* context, LPCSTR text, int count);
    int(WINAPI* CCSSIsBinary)(Context* context, LPCSTR text, int count);
    LPCSTR(WINAPI* CCSSGetNameOfCodeSet)(int code_set);
};

// What the fall-backs' conversions answer: nothing converted and nothing written.
inline constexpr int kNothingConverted = 3;

namespace fallback {

inline int WINAPI no_code_sets() {
    return 0;
}
template <typename Table, const Table& kBuiltIn> const Table* WINAPI built_in_table(int) {
    return &kBuiltIn;
}
template <typename Context> Context* WINAPI no_context(int) {
    return nullptr;
}
template <typename Context> void WINAPI destroy_nothing(Context*) {}
template <typename Context> void WINAPI change_nothing(Context*, int, int) {}
template <typename Context> int WINAPI convert_nothing(Context*, BYTE) {
    return kNothingConverted;
}
template <typename Context> int WINAPI convert_no_string(Context*, LPCSTR, LPSTR) {
    return kNothingConverted;
}
template <typename Context> int WINAPI convert_no_block(Context*, LPCSTR, LPSTR, int) {
    return kNothingConverted;
}
template <typename Context> int WINAPI no_growth(Context*) {
    return 1;
}
inline int WINAPI no_dos_name(LPCSTR, LPSTR, int) {
    return kNothingConverted;
}
template <typename Context> int WINAPI always_one(Context*, LPCSTR, int) {
    return 1;
}
inline LPCSTR WINAPI no_name(int) {
    return nullptr;
}

} // namespace fallback

// The entries in force while no library is bound; `kBuiltIn` is the table every code set has then.
template <typename Table, typename Context, const Table& kBuiltIn>
inline constexpr CodeSetEntries<Table, Context> kFallbackEntries{
    fallback::no_code_sets,
    fallback::no_code_sets,
    fallback::no_code_sets,
    fallback::built_in_table<Table, kBuiltIn>,
    fallback::no_context<Context>,
    fallback::destroy_nothing<Context>,
    fallback::change_nothing<Context>,
    fallback::convert_nothing<Context>,
    fallback::convert_no_string<Context>,
    fallback::convert_no_block<Context>,
    fallback::no_growth<Context>,
    fallback::no_dos_name,
    fallback::always_one<Context>,
    fallback::always_one<Context>,
    fallback::no_name,
};

// A library bound with its two contexts: the first converts towards the host, the second from it.
template <typename Table, typename Context> struct BoundCodeSetLibrary {
    HMODULE library = nullptr;
    CodeSetEntries<Table, Context> entries{};
    Context* outgoing = nullptr;
    Context* incoming = nullptr;
};

namespace detail {

template <typename Entry> bool bind(HMODULE library, const char* name, Entry& entry) {
    FARPROC address = GetProcAddress(library, name);
    if (!address) return false;
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(address));
    return true;
}

template <typename Table, typename Context>
bool bind_all(HMODULE library, CodeSetEntries<Table, Context>& e) {
    return bind(library, "CCSSGetNumberOfCodeSets", e.CCSSGetNumberOfCodeSets) &&
           bind(library, "CCSSGetDOSCodeSet", e.CCSSGetDOSCodeSet) &&
           bind(library, "CCSSGetWindowsCodeSet", e.CCSSGetWindowsCodeSet) &&
           bind(library, "CCSSGetCodeSetTable", e.CCSSGetCodeSetTable) &&
           bind(library, "CCSSCreateContext", e.CCSSCreateContext) &&
           bind(library, "CCSSDestroyContext", e.CCSSDestroyContext) &&
           bind(library, "CCSSChangeCodeSet", e.CCSSChangeCodeSet) &&
           bind(library, "CCSSConvert", e.CCSSConvert) &&
           bind(library, "CCSSConvertStr", e.CCSSConvertStr) &&
           bind(library, "CCSSConvertBlock", e.CCSSConvertBlock) &&
           bind(library, "CCSSHowManyTimesInWorstCase", e.CCSSHowManyTimesInWorstCase) &&
           bind(library, "CCSSCreateDOSFilename", e.CCSSCreateDOSFilename) &&
           bind(library, "CCSSIsTruncatable", e.CCSSIsTruncatable) &&
           bind(library, "CCSSIsBinary", e.CCSSIsBinary) &&
           bind(library, "CCSSGetNameOfCodeSet", e.CCSSGetNameOfCodeSet);
}

} // namespace detail

// Loads `library_name`, binds all 15 entries by name and creates both contexts with
// `context_kind`. None when any step fails, with what was made undone: a library without every
// entry or without both contexts is not used at all.
template <typename Table, typename Context>
std::optional<BoundCodeSetLibrary<Table, Context>> bind_code_set_library(const char* library_name,
                                                                         int context_kind) {
    HMODULE library = LoadLibraryA(library_name);
    if (reinterpret_cast<UINT_PTR>(library) <= 32) return std::nullopt;
    BoundCodeSetLibrary<Table, Context> bound;
    bound.library = library;
    if (detail::bind_all(library, bound.entries)) {
        bound.outgoing = bound.entries.CCSSCreateContext(context_kind);
        if (bound.outgoing) bound.incoming = bound.entries.CCSSCreateContext(context_kind);
    }
    if (!bound.incoming) {
        if (bound.outgoing) bound.entries.CCSSDestroyContext(bound.outgoing);
        FreeLibrary(library);
        return std::nullopt;
    }
    return bound;
}

// Destroys both contexts and frees the library.
template <typename Table, typename Context>
void release_code_set_library(const BoundCodeSetLibrary<Table, Context>& bound) {
    bound.entries.CCSSDestroyContext(bound.outgoing);
    bound.entries.CCSSDestroyContext(bound.incoming);
    FreeLibrary(bound.library);
}

} // namespace codesets
