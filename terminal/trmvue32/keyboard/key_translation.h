// Key presses through the session's keyboard map: the scan code and the terminal's own shift
// state choose a map entry, and the entry sends a character, a terminal function's bytes, a
// macro or starts a script, or changes the shift and lock state.
#pragma once

#include "term_session.h"

#include <cstdint>

namespace trmvue32 {

int TerminalKeyIndex(const TermSession& session, unsigned high_word, unsigned virtual_key);
int TranslateKeyEvent(TermSession& session, LPARAM lparam, unsigned virtual_key,
                      int scan_code_mode);
void PerformKeyEntry(KEYMAPENTRY entry, int names);
void SendTerminalFunction(int function);
void ReleaseModifiers(TermSession& session, int scan_code_mode);
void SyncLockLights(unsigned virtual_key);
void SyncKeyStateOnFocus();
void WriteLocksOnBlur();

} // namespace trmvue32
