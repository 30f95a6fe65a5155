// Loading the code-set library, binding its entries by name, the fall-backs that stand in for
// them, and block conversion through a buffer of worst-case size.
#include "code_set_binding.h"

#include "win/kernel.h"

#include <vector>

namespace netutil {

namespace {

// The code set both contexts start from before the user picks one.
constexpr int kFirstHostCodeSet = 2;

constexpr CodeSetTable kBuiltInTable{sizeof(CodeSetTable), {}, 0};

int WINAPI no_code_sets() {
    return 0;
}
const CodeSetTable* WINAPI built_in_table(int) {
    return &kBuiltInTable;
}
CodeSetContext* WINAPI no_context(int) {
    return nullptr;
}
void WINAPI destroy_nothing(CodeSetContext*) {}
void WINAPI change_nothing(CodeSetContext*, int, int) {}
int WINAPI convert_nothing(CodeSetContext*, BYTE) {
    return 3;
}
int WINAPI convert_no_string(CodeSetContext*, LPCSTR, LPSTR) {
    return 3;
}
int WINAPI convert_no_block(CodeSetContext*, LPCSTR, LPSTR, int) {
    return 3;
}
int WINAPI no_growth(CodeSetContext*) {
    return 1;
}
int WINAPI no_dos_name(LPCSTR, LPSTR, int) {
    return 3;
}
int WINAPI always_one(CodeSetContext*, LPCSTR, int) {
    return 1;
}
LPCSTR WINAPI no_name(int) {
    return nullptr;
}

constexpr CodeSetEntries kFallbacks{
    no_code_sets,    no_code_sets,   no_code_sets,    built_in_table,    no_context,
    destroy_nothing, change_nothing, convert_nothing, convert_no_string, convert_no_block,
    no_growth,       no_dos_name,    always_one,      always_one,        no_name,
};

template <typename Entry> bool bind(HMODULE library, const char* name, Entry& entry) {
    FARPROC address = GetProcAddress(library, name);
    if (!address) return false;
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(address));
    return true;
}

bool bind_all(HMODULE library, CodeSetEntries& e) {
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

} // namespace

CodeSetBinding::CodeSetBinding() {
    install_fallbacks();
}

void CodeSetBinding::install_fallbacks() {
    entries_ = kFallbacks;
    outgoing_ = incoming_ = nullptr;
    count_ = 0;
    converting_ = false;
}

bool CodeSetBinding::load(const char* library_name, int context_kind) {
    unload();
    HMODULE library = LoadLibraryA(library_name);
    if (reinterpret_cast<UINT_PTR>(library) <= 32) return false;
    CodeSetEntries bound{};
    CodeSetContext* outgoing = nullptr;
    CodeSetContext* incoming = nullptr;
    if (bind_all(library, bound)) {
        outgoing = bound.CCSSCreateContext(context_kind);
        incoming = outgoing ? bound.CCSSCreateContext(context_kind) : nullptr;
    }
    if (!incoming) {
        if (outgoing) bound.CCSSDestroyContext(outgoing);
        FreeLibrary(library);
        return false;
    }
    library_ = library;
    entries_ = bound;
    outgoing_ = outgoing;
    incoming_ = incoming;
    count_ = entries_.CCSSGetNumberOfCodeSets();
    const CodeSetTable* table = entries_.CCSSGetCodeSetTable(entries_.CCSSGetWindowsCodeSet());
    converting_ = table && table->converts != 0;
    select_host_code_set(kFirstHostCodeSet);
    return true;
}

void CodeSetBinding::unload() {
    if (!library_) return;
    entries_.CCSSDestroyContext(outgoing_);
    entries_.CCSSDestroyContext(incoming_);
    FreeLibrary(library_);
    library_ = nullptr;
    install_fallbacks();
}

std::string CodeSetBinding::name_of(int code_set) const {
    LPCSTR name = entries_.CCSSGetNameOfCodeSet(code_set);
    return name ? name : "";
}

void CodeSetBinding::select_host_code_set(int host) {
    if (!library_) return;
    entries_.CCSSChangeCodeSet(outgoing_, kWindowsCodeSet, host);
    entries_.CCSSChangeCodeSet(incoming_, host, kWindowsCodeSet);
}

std::optional<std::string> CodeSetBinding::block_from_host(std::string_view text) const {
    return convert_block(incoming_, text);
}

std::string CodeSetBinding::byte_to_host(unsigned char byte) const {
    if (converting_ && entries_.CCSSConvert(outgoing_, byte) == 1 && outgoing_->output &&
        outgoing_->output_count >= 0)
        return std::string(reinterpret_cast<const char*>(outgoing_->output),
                           size_t(outgoing_->output_count));
    return std::string(1, char(byte));
}

std::optional<std::string> CodeSetBinding::convert_block(CodeSetContext* context,
                                                         std::string_view text) const {
    if (!converting_ || text.empty()) return std::string(text);
    const int factor = entries_.CCSSHowManyTimesInWorstCase(context);
    std::vector<char> buffer(text.size() * size_t(factor > 0 ? factor : 1) + 1);
    const int result =
        entries_.CCSSConvertBlock(context, text.data(), buffer.data(), int(text.size()));
    // A failed conversion sends the text as it is rather than losing it.
    if (result != kBlockConverted) return std::string(text);
    const size_t produced = size_t(context->output_count);
    if (produced > buffer.size() - 1) return std::string(text);
    return std::string(buffer.data(), produced);
}

} // namespace netutil
