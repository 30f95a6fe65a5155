// The handlers of the execute commands: each takes the rest of the command text and answers
// kDone or kFailed. The setting commands edit the working profile; the session, screen, print
// and capture commands act on the session and the emulator.
#pragma once

#include "dde_arguments.h"

namespace trmvue32::dde_commands {

using Handler = int (*)(ArgCursor& arguments);

#define TRMVUE32_DDE_COMMANDS(X)                                                                   \
    X(Apply)                                                                                       \
    X(Autoanswer)                                                                                  \
    X(AutoanswerMessage)                                                                           \
    X(Bell)                                                                                        \
    X(BypassPrinterDriver) X(CaptureBuffer) X(CaptureBufferPrinter) X(CaptureContinuous)           \
        X(CaptureFinal) X(CaptureOff) X(CaptureScreen) X(Charset) X(CloseSession) X(Cls) X(Copy)   \
            X(Cursor) X(CursorMove) X(DisplayAutowrap) X(DisplayColumns) X(DisplayCursor)          \
                X(DisplayLines) X(Echo) X(Emulate) X(Font) X(FontEnlarge) X(FontReduce)            \
                    X(FontSize) X(Host) X(KeyboardBreak) X(KeyboardCursor) X(KeyboardEnterkey)     \
                        X(KeyboardKeypad) X(KeyboardMargin) X(KeyboardUdk) X(OpenSession)          \
                            X(OpenSessionProfile) X(Paste) X(PrintArea) X(PrintBuffer)             \
                                X(PrintScreen) X(ProfileOpen) X(ProfileSave) X(ScriptAttach)       \
                                    X(ScriptLogon) X(Select) X(SelectAll) X(Send) X(Session)       \
                                        X(TabClear) X(TabInterval) X(TabSet) X(TelnetCharsize)     \
                                            X(TelnetMode) X(TelnetRecveol) X(TelnetSendeol)

#define TRMVUE32_DDE_DECLARE(name) int name(ArgCursor& arguments);
TRMVUE32_DDE_COMMANDS(TRMVUE32_DDE_DECLARE)
#undef TRMVUE32_DDE_DECLARE

} // namespace trmvue32::dde_commands
