// Loading the code-set library, binding its entries by name, and the fall-backs that stand in
// for every entry when it cannot be used.
#include "code_set_services.h"

#include "win/kernel.h"

#include <algorithm>

namespace trmvue32 {

namespace {

constexpr char kLibraryName[] = "DADU32.DLL";
constexpr int kWindowsSide = 2;
constexpr int kKeepCodeSet = -1;

// The record of the built-in code set and the context both conversions use until a library is
// loaded.
constexpr CodeSetRecord kBuiltInRecord{28, "", 0, 0, 0, 0, 0};
CodeSetContext built_in_context{};

int WINAPI no_code_sets() {
    return 0;
}
const CodeSetRecord* WINAPI built_in_table(int) {
    return &kBuiltInRecord;
}
CodeSetContext* WINAPI no_context(int) {
    return nullptr;
}
void WINAPI destroy_nothing(CodeSetContext*) {}
void WINAPI change_nothing(CodeSetContext*, int, int) {}
int WINAPI convert_nothing(CodeSetContext*, BYTE) {
    return kConvertUnchanged;
}
int WINAPI convert_no_string(CodeSetContext*, LPCSTR, LPSTR) {
    return kConvertUnchanged;
}
int WINAPI convert_no_block(CodeSetContext*, LPCSTR, LPSTR, int) {
    return kConvertUnchanged;
}
int WINAPI no_growth(CodeSetContext*) {
    return 1;
}
int WINAPI no_dos_name(LPCSTR, LPSTR, int) {
    return kConvertUnchanged;
}
int WINAPI always_one(CodeSetContext*, LPCSTR, int) {
    return 1;
}
LPCSTR WINAPI no_name(int) {
    return nullptr;
}

constexpr CodeSetServices kFallbacks{
    no_code_sets,    no_code_sets,   no_code_sets,    built_in_table,    no_context,
    destroy_nothing, change_nothing, convert_nothing, convert_no_string, convert_no_block,
    no_growth,       no_dos_name,    always_one,      always_one,        no_name,
};

// Binds one entry by name; false when the library lacks it.
template <typename Entry> bool bind(HMODULE library, const char* name, Entry& entry) {
    FARPROC address = GetProcAddress(library, name);
    if (!address) return false;
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(address));
    return true;
}

bool bind_all(HMODULE library, CodeSetServices& s) {
    return bind(library, "CCSSGetNumberOfCodeSets", s.CCSSGetNumberOfCodeSets) &&
           bind(library, "CCSSGetDOSCodeSet", s.CCSSGetDOSCodeSet) &&
           bind(library, "CCSSGetWindowsCodeSet", s.CCSSGetWindowsCodeSet) &&
           bind(library, "CCSSGetCodeSetTable", s.CCSSGetCodeSetTable) &&
           bind(library, "CCSSCreateContext", s.CCSSCreateContext) &&
           bind(library, "CCSSDestroyContext", s.CCSSDestroyContext) &&
           bind(library, "CCSSChangeCodeSet", s.CCSSChangeCodeSet) &&
           bind(library, "CCSSConvert", s.CCSSConvert) &&
           bind(library, "CCSSConvertStr", s.CCSSConvertStr) &&
           bind(library, "CCSSConvertBlock", s.CCSSConvertBlock) &&
           bind(library, "CCSSHowManyTimesInWorstCase", s.CCSSHowManyTimesInWorstCase) &&
           bind(library, "CCSSCreateDOSFilename", s.CCSSCreateDOSFilename) &&
           bind(library, "CCSSIsTruncatable", s.CCSSIsTruncatable) &&
           bind(library, "CCSSIsBinary", s.CCSSIsBinary) &&
           bind(library, "CCSSGetNameOfCodeSet", s.CCSSGetNameOfCodeSet);
}

} // namespace

CodeSetLibrary::CodeSetLibrary() {
    install_fallbacks();
}

void CodeSetLibrary::install_fallbacks() {
    services_ = kFallbacks;
    library_ = nullptr;
    outgoing_ = &built_in_context;
    incoming_ = &built_in_context;
    current_ = &kBuiltInRecord;
    count_ = 0;
}

// The library is looked for the way every library is: LoadLibrary's own search of the suite's
// directories, so a missing library is simply a failed load.
int CodeSetLibrary::LoadCodeSetServices() {
    if (loaded()) return 1;
    HMODULE library = LoadLibraryA(kLibraryName);
    if (reinterpret_cast<UINT_PTR>(library) <= 32) {
        install_fallbacks();
        return 0;
    }
    CodeSetServices bound{};
    if (!bind_all(library, bound)) {
        FreeLibrary(library);
        install_fallbacks();
        return 0;
    }
    CodeSetContext* outgoing = bound.CCSSCreateContext(1);
    if (!outgoing) {
        FreeLibrary(library);
        install_fallbacks();
        return 0;
    }
    CodeSetContext* incoming = bound.CCSSCreateContext(1);
    if (!incoming) {
        bound.CCSSDestroyContext(outgoing);
        FreeLibrary(library);
        install_fallbacks();
        return 0;
    }
    services_ = bound;
    library_ = library;
    outgoing_ = outgoing;
    incoming_ = incoming;
    const int windows = services_.CCSSGetWindowsCodeSet();
    services_.CCSSChangeCodeSet(outgoing_, windows, kWindowsSide);
    services_.CCSSChangeCodeSet(incoming_, kWindowsSide, windows);
    const CodeSetRecord* record = services_.CCSSGetCodeSetTable(windows);
    current_ = record ? record : &kBuiltInRecord;
    count_ = services_.CCSSGetNumberOfCodeSets();
    return 1;
}

int CodeSetLibrary::UnloadCodeSetServices() {
    if (!loaded()) return 1;
    services_.CCSSDestroyContext(outgoing_);
    services_.CCSSDestroyContext(incoming_);
    FreeLibrary(library_);
    install_fallbacks();
    return 1;
}

void CodeSetLibrary::SelectRemoteCodeSet(int remote) {
    services_.CCSSChangeCodeSet(outgoing_, kKeepCodeSet, remote);
    services_.CCSSChangeCodeSet(incoming_, remote, kKeepCodeSet);
    const CodeSetRecord* record = services_.CCSSGetCodeSetTable(remote);
    current_ = record ? record : &kBuiltInRecord;
}

CodeSetOutput CodeSetLibrary::convert_host_byte(unsigned char byte) {
    const int result = services_.CCSSConvert(incoming_, byte);
    const auto ready = [this] {
        const int count = std::clamp<int>(incoming_ ? incoming_->output_count : 0, 0,
                                          int(sizeof incoming_->output));
        return std::span<const unsigned char>(incoming_->output, std::size_t(count));
    };
    switch (result) {
    case kConvertAbsorbed:
        return {CodeSetResult::Absorbed, {}};
    case kConvertPrintDirect:
        return {CodeSetResult::PrintDirect, ready()};
    case kConvertReparse:
        return {CodeSetResult::Reparse, ready()};
    default:
        return {CodeSetResult::Unchanged, {}};
    }
}

} // namespace trmvue32
