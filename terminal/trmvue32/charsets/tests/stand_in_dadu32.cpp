// A small code-set library for the tests: two code sets (Windows, and a double-byte host set),
// contexts that remember their code sets, and a conversion that absorbs 0x81, prints 0x82 as
// "XY" directly and hands lowercase letters back upper-cased to be parsed again. With
// STAND_IN_NO_CONTEXT set in the environment no context can be created.
#include "code_set_services.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

using trmvue32::CodeSetContext;
using trmvue32::CodeSetRecord;

namespace {

struct StandInContext {
    CodeSetContext header;
    int source = 0;
    int target = 0;
    unsigned char bytes[2] = {};
};

const CodeSetRecord kRecords[2] = {
    {28, "Windows", 0, 0, 0, 0, 0},
    {28, "Host DBCS", 0, 0, 0, 1, 0},
};

} // namespace

#define STAND_IN_API extern "C" __attribute__((visibility("default")))

STAND_IN_API int CCSSGetNumberOfCodeSets() {
    return 2;
}
STAND_IN_API int CCSSGetDOSCodeSet() {
    return 0;
}
STAND_IN_API int CCSSGetWindowsCodeSet() {
    return 0;
}
STAND_IN_API const CodeSetRecord* CCSSGetCodeSetTable(int code_set) {
    return code_set == 1 ? &kRecords[1] : &kRecords[0];
}
STAND_IN_API CodeSetContext* CCSSCreateContext(int) {
    if (std::getenv("STAND_IN_NO_CONTEXT")) return nullptr;
    return &(new (std::nothrow) StandInContext{})->header;
}
STAND_IN_API void CCSSDestroyContext(CodeSetContext* context) {
    delete reinterpret_cast<StandInContext*>(context);
}
STAND_IN_API void CCSSChangeCodeSet(CodeSetContext* context, int source, int target) {
    auto* own = reinterpret_cast<StandInContext*>(context);
    if (source >= 0) own->source = source;
    if (target >= 0) own->target = target;
}
STAND_IN_API int CCSSConvert(CodeSetContext* context, unsigned char byte) {
    if (byte == 0x81) return 0;
    auto* own = reinterpret_cast<StandInContext*>(context);
    context->output = own->bytes;
    if (byte == 0x82) {
        context->output_count = 2;
        std::memcpy(own->bytes, "XY", 2);
        return 1;
    }
    if (std::islower(byte)) {
        context->output_count = 1;
        own->bytes[0] = static_cast<unsigned char>(std::toupper(byte));
        return 4;
    }
    return 3;
}
STAND_IN_API int CCSSConvertStr(CodeSetContext*, const char* source, char* destination) {
    std::strcpy(destination, source);
    return 0;
}
STAND_IN_API int CCSSConvertBlock(CodeSetContext*, const char*, char*, int) {
    return 0;
}
STAND_IN_API int CCSSHowManyTimesInWorstCase(CodeSetContext*) {
    return 2;
}
STAND_IN_API int CCSSCreateDOSFilename(const char*, char*, int) {
    return 0;
}
STAND_IN_API int CCSSIsTruncatable(CodeSetContext*, const char*, int) {
    return 0;
}
STAND_IN_API int CCSSIsBinary(CodeSetContext*, const char*, int) {
    return 0;
}
STAND_IN_API const char* CCSSGetNameOfCodeSet(int code_set) {
    return CCSSGetCodeSetTable(code_set)->name;
}
// Lets a test read which code sets a context converts between.
STAND_IN_API int StandInCodeSets(CodeSetContext* context) {
    auto* own = reinterpret_cast<StandInContext*>(context);
    return own->source * 16 + own->target;
}
