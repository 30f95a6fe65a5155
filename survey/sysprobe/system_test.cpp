// SystemTest: the banners around the three tests, each skipped once the user left the survey.
#include "survey_state.h"

namespace sysprobe {
namespace {

constexpr const char* outcome_words[] = {"passed", "marginal", "FAILED"};

bool left_survey() {
    return state().survey_state == SURVEY_FAILED;
}

} // namespace
} // namespace sysprobe

extern "C" SYSPROBE_API int WINAPI SystemTest(HWND parent, BOOL expect_installed) {
    using namespace sysprobe;
    auto& s = state();
    s.survey_state = SURVEY_PASSED;
    log_print("*** %s %s started %s ***\n\n", survey_title, s.version_word.c_str(),
              survey_date().c_str());
    operating_system_test(parent);
    if (!left_survey()) resources_test(parent);
    if (!left_survey()) installed_software_test(parent, expect_installed != FALSE);
    log_print("*** %s %s %s ***\n\n", survey_title, outcome_words[s.survey_state],
              survey_date().c_str());
    return s.survey_state;
}
