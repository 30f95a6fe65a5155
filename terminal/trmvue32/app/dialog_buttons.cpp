// The Cancel and Help answers of the program's modal dialogs.
#include "dialog_buttons.h"

#include "app_state.h"

namespace trmvue32 {

bool AnswerCancelOrHelp(HWND dialog, int id, int help_button, ULONG_PTR help_context) {
    if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return true;
    }
    if (id == help_button) {
        WinHelpA(dialog, app().help_path.c_str(), HELP_CONTEXT, help_context);
        return true;
    }
    return false;
}

} // namespace trmvue32
