// A stand-in for the code-set library, for the tests: code set 1 is the Windows code set and
// converts nothing, code set 2 is a host code set that has only capitals (a-z become A-Z
// towards the host, A-Z become a-z from it). With STAND_IN_CONTEXT_LIMIT=n in the environment
// no more than n contexts can live at once, and StandInLiveContexts tells how many do.
#include "code_set_binding.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct StandInContext {
    netutil::CodeSetContext head; // must stay first: callers read the output length there
    int source = 1;
    int target = 1;
    BYTE converted = 0;
};

constexpr int kWindows = 1;
constexpr int kCapitals = 2;
constexpr netutil::CodeSetRecord kTables[] = {
    {28, "", 0, 0, 0, 0, 0},
    {28, "Windows Latin", 0, 0, 1, 0, 0},
    {28, "Host Capitals", 0, 0, 1, 0, 0},
};
constexpr const char* kNames[] = {"", "Windows Latin", "Host Capitals"};

int live_contexts = 0;

bool context_allowed() {
    const char* limit = std::getenv("STAND_IN_CONTEXT_LIMIT");
    return !limit || live_contexts < std::atoi(limit);
}

int resolve(int code_set) {
    return code_set == netutil::kWindowsCodeSet ? kWindows : code_set;
}

} // namespace

#define STAND_IN_API extern "C" __attribute__((visibility("default")))

STAND_IN_API int CCSSGetNumberOfCodeSets() {
    return 3;
}
STAND_IN_API int CCSSGetDOSCodeSet() {
    return kWindows;
}
STAND_IN_API int CCSSGetWindowsCodeSet() {
    return kWindows;
}
STAND_IN_API const netutil::CodeSetRecord* CCSSGetCodeSetTable(int code_set) {
    return &kTables[code_set >= 0 && code_set < 3 ? code_set : 0];
}
STAND_IN_API netutil::CodeSetContext* CCSSCreateContext(int) {
    if (!context_allowed()) return nullptr;
    ++live_contexts;
    return &(new StandInContext)->head;
}
STAND_IN_API void CCSSDestroyContext(netutil::CodeSetContext* context) {
    if (context) --live_contexts;
    delete reinterpret_cast<StandInContext*>(context);
}
STAND_IN_API void CCSSChangeCodeSet(netutil::CodeSetContext* context, int source, int target) {
    auto* c = reinterpret_cast<StandInContext*>(context);
    c->source = resolve(source);
    c->target = resolve(target);
}
STAND_IN_API int CCSSConvert(netutil::CodeSetContext* context, unsigned char byte) {
    auto* c = reinterpret_cast<StandInContext*>(context);
    if (c->source != kWindows || c->target != kCapitals) return 3;
    c->converted = BYTE(std::toupper(byte));
    c->head.output = &c->converted;
    c->head.output_count = 1;
    return 1;
}
STAND_IN_API int CCSSConvertStr(netutil::CodeSetContext*, const char*, char*) {
    return 3;
}
STAND_IN_API int CCSSConvertBlock(netutil::CodeSetContext* context, const char* source,
                                  char* destination, int count) {
    auto* c = reinterpret_cast<StandInContext*>(context);
    const bool to_host = c->source == kWindows && c->target == kCapitals;
    const bool from_host = c->source == kCapitals && c->target == kWindows;
    if (!to_host && !from_host) return 2;
    for (int i = 0; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(source[i]);
        destination[i] = char(to_host ? std::toupper(byte) : std::tolower(byte));
    }
    c->head.output_count = count;
    return 1;
}
STAND_IN_API int CCSSHowManyTimesInWorstCase(netutil::CodeSetContext*) {
    return 1;
}
STAND_IN_API int CCSSCreateDOSFilename(const char*, char*, int) {
    return 3;
}
STAND_IN_API int CCSSIsTruncatable(netutil::CodeSetContext*, const char*, int) {
    return 1;
}
STAND_IN_API int CCSSIsBinary(netutil::CodeSetContext*, const char*, int) {
    return 0;
}
STAND_IN_API const char* CCSSGetNameOfCodeSet(int code_set) {
    return code_set >= 0 && code_set < 3 ? kNames[code_set] : nullptr;
}
// Lets a test see that every context made was destroyed.
STAND_IN_API int StandInLiveContexts() {
    return live_contexts;
}
