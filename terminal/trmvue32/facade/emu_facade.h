// The emulator facade: the flat functions through which the terminal's shell (main window,
// menu and DDE handlers, the notification window, the setup dialogs) reaches the one emulator
// object of the process. Each does nothing and returns 0 while no emulator exists.
#pragma once

#include "session_profile.h"

#include "win/user.h"

namespace trmvue32 {
class EmuServices;
class TermView;
class ViewHooks;
} // namespace trmvue32

// Mode table and object life.
int EmuModeCount();
const char* EmuModeName(int mode);
const char* EmuTermTypes(int mode);
int EmuModeFeatures(int mode, int mask);
int EmuCreate(HWND main_window, HINSTANCE instance, HINSTANCE resources, int show_command,
              const char* title, trmvue32::SessionProfile* profile);
void EmuDestroy();
void EmuApplyProfile(trmvue32::SessionProfile* profile);
void EmuSoftReset();
void EmuSessionStart();

// Data path.
void EmuReceive(unsigned read_flags, int count, const unsigned char* buffer, int resume);
void EmuSend(int count, const char* bytes);

// Screen, cursor and keys.
DWORD EmuGetCursor();
void EmuSetCursor(int column, int row);
int EmuModeWord();
int EmuNationalSet();
void EmuLoadCodeSet();
void EmuLoadCharSets();
const char* EmuKeyString(int key);
int EmuKeyChar(int key);
// What a terminal function does instead of sending bytes: the emulation's answer for `key`.
inline constexpr int kEmuKeySends = 0;
inline constexpr int kEmuKeyHoldScreen = 1;     // toggles the hold on received data
inline constexpr int kEmuKeyTransportEnter = 2; // the transport's command 13
int EmuKeyAction(int key);
void EmuSetRemoteEcho(int remote_echo);
void EmuBell();
void EmuClearBuffer();
// Appends the screen, or the whole buffer, to the file; 1 written, 0 not.
int EmuSaveToFile(const char* path, bool whole_buffer);
void EmuPrint(int area);
void EmuFlushScroll();

// Window messages.
void EmuPaint(const PAINTSTRUCT* paint);
void EmuSize(int width, int height);
void EmuFitWindow();
void EmuVScroll(int ignored, int code, int position);
void EmuHScroll(int ignored, int code, int position);
void EmuSetFocus();
void EmuKillFocus();
void EmuHideCaret();
int EmuSetMousePointer();
void EmuSysColorChange();

// Selection, clipboard, mouse.
void EmuCopy();
void EmuPaste();
void EmuSelectAll();
void EmuSelectMode(int id);
void EmuSetSelection(int mode, int start_column, int start_row, int end_column, int end_row);
void EmuEndSelection(int reset_menu);
int EmuHasSelection();
int EmuInSelectMode();
void EmuSelectKey(int virtual_key);
void EmuMouseDown(int line_mode, int x, int y);
void EmuMouseMove(int x, int y);
void EmuMouseUp();

// Input method.
void EmuImeDefault();
void EmuImeAtCaret(HWND window);

namespace trmvue32 {

// The current emulator, for the components built on it; null when none exists.
TermView* EmuCurrentView();
// The services the emulator is wired to by default: the character tables, code sets, capture,
// media copy and printing (one set for the process, kept across re-creation).
EmuServices& EmuWiredServices();
// The input-method block (32 bytes) while an emulator exists.
HGLOBAL EmuImeBlock();
// The open session the view reads from and writes to (kept across re-creation); null: none.
void EmuSetSessionLink(class SessionLink* link);

} // namespace trmvue32
