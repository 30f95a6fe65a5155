// The terminal's code-set state: the library bound at start-up, both contexts aimed between
// Windows and the host, the current code set's record, and the receive path's conversion.
#include "code_set_services.h"

#include "win/kernel.h"

#include <algorithm>

namespace trmvue32 {

namespace {

constexpr char kLibraryName[] = "DADU32.DLL";
constexpr int kContextKind = 1;
constexpr int kWindowsSide = 2;
constexpr int kKeepCodeSet = -1;

// The record of the built-in code set and the context both conversions use until a library is
// loaded.
constexpr CodeSetRecord kBuiltInRecord{28, "", 0, 0, 0, 0, 0};
CodeSetContext built_in_context{};

} // namespace

CodeSetLibrary::CodeSetLibrary() {
    install_fallbacks();
}

void CodeSetLibrary::install_fallbacks() {
    bound_ = {nullptr, codesets::kFallbackEntries<CodeSetRecord, CodeSetContext, kBuiltInRecord>,
              &built_in_context, &built_in_context};
    current_ = &kBuiltInRecord;
    count_ = 0;
}

// The library is looked for the way every library is: LoadLibrary's own search of the suite's
// directories, so a missing library is simply a failed load.
int CodeSetLibrary::LoadCodeSetServices() {
    if (loaded()) return 1;
    auto bound =
        codesets::bind_code_set_library<CodeSetRecord, CodeSetContext>(kLibraryName, kContextKind);
    if (!bound) {
        install_fallbacks();
        return 0;
    }
    bound_ = *bound;
    const CodeSetServices& services = bound_.entries;
    const int windows = services.CCSSGetWindowsCodeSet();
    services.CCSSChangeCodeSet(bound_.outgoing, windows, kWindowsSide);
    services.CCSSChangeCodeSet(bound_.incoming, kWindowsSide, windows);
    const CodeSetRecord* record = services.CCSSGetCodeSetTable(windows);
    current_ = record ? record : &kBuiltInRecord;
    count_ = services.CCSSGetNumberOfCodeSets();
    return 1;
}

int CodeSetLibrary::UnloadCodeSetServices() {
    if (!loaded()) return 1;
    codesets::release_code_set_library(bound_);
    install_fallbacks();
    return 1;
}

void CodeSetLibrary::SelectRemoteCodeSet(int remote) {
    services().CCSSChangeCodeSet(outgoing(), kKeepCodeSet, remote);
    services().CCSSChangeCodeSet(incoming(), remote, kKeepCodeSet);
    const CodeSetRecord* record = services().CCSSGetCodeSetTable(remote);
    current_ = record ? record : &kBuiltInRecord;
}

CodeSetOutput CodeSetLibrary::convert_host_byte(unsigned char byte) {
    const int result = services().CCSSConvert(incoming(), byte);
    const auto ready = [this] {
        const int count = std::clamp<int>(incoming() ? incoming()->output_count : 0, 0,
                                          int(sizeof incoming()->output));
        return std::span<const unsigned char>(incoming()->output, std::size_t(count));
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
