// The bound code-set library: the contexts aimed at the first host code set, the conversion flag
// of the Windows code set, the host code set both contexts aim at, and block conversion through a
// buffer of worst-case size.
#include "code_set_binding.h"

#include <vector>

namespace netutil {

namespace {

// The code set both contexts start from before the user picks one.
constexpr int kFirstHostCodeSet = 2;

// The record every code set has and the context both conversions use until a library is bound.
constexpr CodeSetRecord kBuiltInRecord{28, "", 0, 0, 0, 0, 0};
CodeSetContext built_in_context{};

} // namespace

CodeSetBinding::CodeSetBinding() {
    install_fallbacks();
}

void CodeSetBinding::install_fallbacks() {
    bound_ = {nullptr, codesets::kFallbackEntries<CodeSetRecord, CodeSetContext, kBuiltInRecord>,
              &built_in_context, &built_in_context};
    windows_record_ = &kBuiltInRecord;
    count_ = 0;
    converting_ = false;
}

bool CodeSetBinding::load(const char* library_name, int context_kind) {
    unload();
    auto bound =
        codesets::bind_code_set_library<CodeSetRecord, CodeSetContext>(library_name, context_kind);
    if (!bound) return false;
    bound_ = *bound;
    const int windows = entries().CCSSGetWindowsCodeSet();
    entries().CCSSChangeCodeSet(bound_.outgoing, windows, kFirstHostCodeSet);
    entries().CCSSChangeCodeSet(bound_.incoming, kFirstHostCodeSet, windows);
    const CodeSetRecord* table = entries().CCSSGetCodeSetTable(windows);
    windows_record_ = table ? table : &kBuiltInRecord;
    converting_ = windows_record_->converts != 0;
    count_ = entries().CCSSGetNumberOfCodeSets();
    return true;
}

void CodeSetBinding::unload() {
    if (!bound_.library) return;
    codesets::release_code_set_library(bound_);
    install_fallbacks();
}

std::string CodeSetBinding::name_of(int code_set) const {
    LPCSTR name = entries().CCSSGetNameOfCodeSet(code_set);
    return name ? name : "";
}

void CodeSetBinding::select_host_code_set(int host) {
    if (!bound_.library) return;
    entries().CCSSChangeCodeSet(bound_.outgoing, kWindowsCodeSet, host);
    entries().CCSSChangeCodeSet(bound_.incoming, host, kWindowsCodeSet);
}

const CodeSetRecord& CodeSetBinding::record_of(int code_set) const {
    const CodeSetRecord* record = entries().CCSSGetCodeSetTable(code_set);
    return record ? *record : kBuiltInRecord;
}

std::optional<std::string> CodeSetBinding::block_from_host(std::string_view text) const {
    return convert_block(bound_.incoming, text);
}

std::string CodeSetBinding::byte_to_host(unsigned char byte) const {
    const CodeSetContext* context = bound_.outgoing;
    if (converting_ && entries().CCSSConvert(bound_.outgoing, byte) == 1 && context->output &&
        context->output_count >= 0)
        return std::string(reinterpret_cast<const char*>(context->output),
                           size_t(context->output_count));
    return std::string(1, char(byte));
}

std::optional<std::string> CodeSetBinding::convert_block(CodeSetContext* context,
                                                         std::string_view text) const {
    if (!converting_ || text.empty()) return std::string(text);
    const int factor = entries().CCSSHowManyTimesInWorstCase(context);
    std::vector<char> buffer(text.size() * size_t(factor > 0 ? factor : 1) + 1);
    const int result =
        entries().CCSSConvertBlock(context, text.data(), buffer.data(), int(text.size()));
    // A failed conversion sends the text as it is rather than losing it.
    if (result != kBlockConverted) return std::string(text);
    const size_t produced = size_t(context->output_count);
    if (produced > buffer.size() - 1) return std::string(text);
    return std::string(buffer.data(), produced);
}

} // namespace netutil
