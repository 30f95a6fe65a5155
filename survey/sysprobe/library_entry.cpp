// The library's entry: the per-process state, the module handle and the version word that the
// banners show (a setting of the build: its text up to the first blank, at most 15 characters).
#include "survey_state.h"

#ifndef SYSPROBE_VERSION
#define SYSPROBE_VERSION "1.0"
#endif

namespace sysprobe {

SurveyState& state() {
    static SurveyState instance;
    return instance;
}

} // namespace sysprobe

extern "C" {

SYSPROBE_API BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        auto& s = sysprobe::state();
        s.module = instance;
        std::string_view version = SYSPROBE_VERSION;
        version = version.substr(0, std::min(version.find(' '), size_t(15)));
        s.version_word = std::string(version);
    }
    return TRUE;
}

SYSPROBE_API int WINAPI WEP(int flag) {
    (void)flag;
    return 1;
}

} // extern "C"
