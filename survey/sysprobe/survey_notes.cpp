// Warning, error and OK notes: each is logged, the log committed, and the user shown a
// traffic-light dialog whose answer decides whether the survey goes on.
#include "survey_state.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace sysprobe {
namespace {

// Turns a warning or an error into a log line, a dialog and a new survey state. The note functions
// format their text into the shared note buffer; show_note then logs the title, commits the log,
// composes the dialog text from that buffer and waits for an answer. No log_note may come between
// formatting and composing, because it fills the same buffer. fNoteOk stands apart and only shows
// a dialog with one button.
constexpr const char* continue_caption = "Continue";
constexpr const char* exit_caption = "Exit Survey";

enum class NoteKind { warning, error };

std::string compose(const char* text, const char* hint, NoteKind kind) {
    // A failed allocation shows the note without its hint, as a note must still be shown.
    try {
        std::string composed = text;
        // Without a hint its heading is left out too.
        if (hint && *hint) {
            composed += "\n\nYou might try:\n";
            composed += hint;
        }
        if (kind == NoteKind::error)
            composed += "\n\nPC-Ombrix will not function until this is corrected.";
        return composed;
    } catch (const std::bad_alloc&) {
        return text;
    }
}

int show_note(HWND parent, const char* title, const char* hint, NoteKind kind) {
    auto& s = state();
    log_print(kind == NoteKind::warning ? "*** WARNING: %s ***\n" : "*** ERROR: %s ***\n",
              title ? title : "");
    // Commits the log before the dialog waits, so the entry is in the file while the user decides.
    UpdateLogFile();
    // The parameters only point to this text, so it must live until the dialog returns.
    std::string text = compose(s.note.data(), hint, kind);
    // A warning preselects Continue, an error preselects Exit Survey.
    TRAFFIC_LIGHT_PARAMS params{title,
                                text.c_str(),
                                kind == NoteKind::warning ? SEVERITY_WARNING : SEVERITY_ERROR,
                                parent,
                                2,
                                kind == NoteKind::warning ? 1 : 2,
                                continue_caption,
                                exit_caption};
    int pressed = TrafficLightDialog(&params);
    // Any result other than 1 counts as failed. The latest answer replaces the earlier state, so
    // callers have to check it before raising another note.
    s.survey_state = pressed == 1 ? SURVEY_MARGINAL : SURVEY_FAILED;
    return s.survey_state != SURVEY_FAILED ? 1 : 0;
}

void format_note(const char* format, va_list args) {
    auto& s = state();
    std::vsnprintf(s.note.data(), s.note.size(), format, args);
}

} // namespace

int note_warning(HWND parent, const char* title, const char* hint, const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_note(format, args);
    va_end(args);
    return show_note(parent, title, hint, NoteKind::warning);
}

int note_error(HWND parent, const char* title, const char* hint, const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_note(format, args);
    va_end(args);
    return show_note(parent, title, hint, NoteKind::error);
}

} // namespace sysprobe

extern "C" {

// The text is passed as an argument and not as the format, so a percent sign in it is shown as it
// stands.
SYSPROBE_API int WINAPI fNoteWarning(HWND parent, LPCSTR title, LPCSTR hint, LPCSTR text) {
    return sysprobe::note_warning(parent, title, hint, "%s", text ? text : "");
}

SYSPROBE_API int WINAPI fNoteError(HWND parent, LPCSTR title, LPCSTR hint, LPCSTR text) {
    return sysprobe::note_error(parent, title, hint, "%s", text ? text : "");
}

// Writes no log line and leaves the survey state alone. With a button count of 1 there is no
// second caption to give.
SYSPROBE_API int WINAPI fNoteOk(HWND parent, LPCSTR title, int severity, LPCSTR text) {
    TRAFFIC_LIGHT_PARAMS params{title, text, severity, parent, 1, 1, "OK", nullptr};
    return TrafficLightDialog(&params);
}

} // extern "C"
