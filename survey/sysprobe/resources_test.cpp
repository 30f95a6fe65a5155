// The resources test: the processor, the mouse and the memory of the PC.
#include "survey_state.h"

namespace sysprobe {
namespace {

// Checks the processor and the mouse, then logs the memory figures without demanding a minimum.
// check_processor looks up the type that GetSystemInfo reports in a table of types and log lines,
// and a type that is not listed raises an error note. The user's answer is kept in the survey
// state, which failed() reads before each following step: continuing leads to the next step,
// leaving skips the rest.
struct ProcessorName {
    DWORD type;
    const char* line;
};
// A 64-bit x86 processor runs everything a Pentium does, so it passes as one.
constexpr ProcessorName processors[] = {
    {PROCESSOR_INTEL_PENTIUM, "CPU is a Pentium"},
    {PROCESSOR_AMD_X8664, "CPU is a Pentium"},
    {PROCESSOR_INTEL_486, "CPU is a 486"},
    {PROCESSOR_INTEL_386, "CPU is a 386"},
};

bool failed() {
    return state().survey_state == SURVEY_FAILED;
}

void check_processor(HWND parent) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    for (const ProcessorName& p : processors) {
        if (p.type == info.dwProcessorType) {
            log_note("%s", p.line);
            return;
        }
    }
    note_error(parent, "Unsupported Processor", nullptr,
               "\n\n\nPC-Ombrix has determined that your PC is using an 80286 processor.  At "
               "least an 80386 processor is required.");
    // Logged whatever the user answered, so the log shows why the note appeared.
    log_note("CPU is unrecognized (not 386, 486 or Pentium)");
}

void check_mouse(HWND parent) {
    if (!GetSystemMetrics(SM_MOUSEPRESENT))
        note_error(parent, "Unavailable Mouse", nullptr,
                   "\n\n\nPC-Ombrix was not able to detect an available mouse.  A mouse is "
                   "required to operate PC-Ombrix.");
    // Also reached without a mouse, once the note has been answered.
    log_note("mouse has %d buttons (mouse is required)", GetSystemMetrics(SM_CMOUSEBUTTONS));
}

void log_memory() {
    MEMORYSTATUS memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    log_note("Current page file size:\t\t%10ld (bytes)", long(memory.dwTotalPageFile));
    log_note("Currently available paging file:\t%10ld (bytes)", long(memory.dwAvailPageFile));
    log_note("Total physical memory:\t\t%10ld (bytes)", long(memory.dwTotalPhys));
    log_note("Available physical memory:\t\t%10ld (bytes)", long(memory.dwAvailPhys));
}

} // namespace

void resources_test(HWND parent) {
    log_print("Resources Test\n");
    check_processor(parent);
    if (!failed()) check_mouse(parent);
    // Skipped when either of the two checks before it ended with the user leaving.
    if (!failed()) log_memory();
    log_print("Resources Test completed\n\n");
}

} // namespace sysprobe
