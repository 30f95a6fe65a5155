// Cancel and Help as every modal dialog on the program's help file answers them.
#pragma once

#include "win/user.h"

namespace trmvue32 {

// Cancel ends the dialog with 0 and the help button opens the dialog's own topic in the
// program's help file. True when `id` was one of the two and has been answered.
bool AnswerCancelOrHelp(HWND dialog, int id, int help_button, ULONG_PTR help_context);

} // namespace trmvue32
