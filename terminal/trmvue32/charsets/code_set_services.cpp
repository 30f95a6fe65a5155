// The terminal's code-set state over the shared binding: the library bound at start-up, the
// current code set's record, and the receive path's conversion.
#include "code_set_services.h"

#include <algorithm>

namespace trmvue32 {

namespace {

constexpr char kLibraryName[] = "DADU32.DLL";
constexpr int kContextKind = 1;

} // namespace

CodeSetLibrary::CodeSetLibrary() : current_(&binding_.windows_record()) {}

// The library is looked for the way every library is: LoadLibrary's own search of the suite's
// directories, so a missing library is simply a failed load.
int CodeSetLibrary::LoadCodeSetServices() {
    if (loaded()) return 1;
    const bool bound = binding_.load(kLibraryName, kContextKind);
    current_ = &binding_.windows_record();
    return bound ? 1 : 0;
}

int CodeSetLibrary::UnloadCodeSetServices() {
    if (!loaded()) return 1;
    binding_.unload();
    current_ = &binding_.windows_record();
    return 1;
}

void CodeSetLibrary::SelectRemoteCodeSet(int remote) {
    binding_.select_host_code_set(remote);
    current_ = &binding_.record_of(remote);
}

CodeSetOutput CodeSetLibrary::convert_host_byte(unsigned char byte) {
    const int result = services().CCSSConvert(incoming(), byte);
    const auto ready = [this] {
        const CodeSetContext* context = incoming();
        if (!context || !context->output) return std::span<const unsigned char>();
        const int count = std::max<int>(context->output_count, 0);
        return std::span<const unsigned char>(context->output, std::size_t(count));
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
