// A code-set library that lacks all but its first entry, for the tests: binding it must fail
// and leave it unused.
#define STAND_IN_API extern "C" __attribute__((visibility("default")))

STAND_IN_API int CCSSGetNumberOfCodeSets() {
    return 3;
}
