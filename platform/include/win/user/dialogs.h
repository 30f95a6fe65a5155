// The dialog manager: dialog templates, modal and modeless dialogs, the dialog procedure's
// defaults, keyboard navigation, dialog items, message boxes, beeps and flashing, and the
// help stand-in.
#pragma once

#include "win/types.h"
#include "win/user.h"

extern "C" {

// The procedure's return value mainly says whether it handled the message. A message's real result
// goes into the DWLP_MSGRESULT slot, apart from a few messages whose result is returned directly,
// such as the WM_CTLCOLOR* brushes, which need the pointer-wide INT_PTR.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---- Templates ----------------------------------------------------------------------------
#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x0020L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L
#define DS_SETFOREGROUND 0x0200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// Two bits, 0x0040 | 0x0008 = 0x0048. Test for it by comparing the masked value with DS_SHELLFONT,
// since a plain nonzero test also matches a template that has DS_SETFONT alone.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#pragma pack(push, 2)
// Two DWORDs and five 16-bit fields make 18 bytes. Without the 2-byte packing the size would round
// up to 20, and the menu, class and title data that follow the header in a template would be read
// from the wrong place.
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    // Position and size are in dialog units, not pixels; MapDialogRect does the conversion for a
    // given dialog.
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA, *LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

// Also 18 bytes, but the records cannot be walked as an array: class, title and creation data of
// varying length follow each one, and the next record starts on a DWORD boundary.
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
} DLGITEMTEMPLATE, *PDLGITEMTEMPLATEA, *PDLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
#pragma pack(pop)

// The dialog class, its atom and the extra bytes every dialog window carries (the layout of
// a 64-bit system: result, procedure, user value).
#define WC_DIALOG (MAKEINTATOM(0x8002))
// The three 8-byte slots end at offset 24, inside these 30 bytes. A private dialog class must
// reserve at least this many window extra bytes and put its own data from offset 30 on.
#define DLGWINDOWEXTRA 30
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
// The older names map to the 8-byte slots. Code that writes the 32-bit offsets as plain numbers
// misses them: 4 falls inside the result slot, and 8 is the procedure, not the user value.
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER

// ---- Dialog messages and codes ------------------------------------------------------------
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// Sits in the high word of DM_GETDEFID's result with the button's id in the low word. A default
// button IDOK gives 0x534B0001; a result of 0 means there is no default button.
#define DC_HASDEFID 0x534B

// A control combines these bits in its WM_GETDLGCODE answer; WANTARROWS, HASSETSEL and WANTCHARS
// together are 0x0089.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
// Shares its value with DLGC_WANTMESSAGE, so a reader of the code cannot tell which of the two was
// meant.
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// WM_ENTERIDLE's wParam while a dialog's or a menu's loop waits.
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2

// These numbers are both button control ids and message box results. Keyboard handling relies on
// the first two: Escape arrives as a WM_COMMAND with IDCANCEL, and Enter without a default button
// as IDOK.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// ---- Dialogs ------------------------------------------------------------------------------
KVT_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
// The modeless form returns as soon as the dialog exists. The caller's message loop must then
// offer messages to IsDialogMessageA for keyboard navigation, and the dialog is ended with
// DestroyWindow, not EndDialog.
KVT_API HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                               HWND hWndParent, DLGPROC lpDialogFunc,
                                               LPARAM dwInitParam);
// The modal form runs its own message loop and returns the nResult given to EndDialog. Since -1
// reports a failure to create the dialog, it is a poor choice for nResult.
KVT_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
KVT_API INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                               HWND hWndParent, DLGPROC lpDialogFunc,
                                               LPARAM dwInitParam);
// Marks the dialog as finished; the window goes away once the dialog procedure has returned and
// the modal loop sees the mark.
KVT_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
KVT_API LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
// A nonzero result means the message has been dealt with. Passing it on to TranslateMessage or
// DispatchMessage would process it twice.
KVT_API BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
KVT_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
KVT_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// Horizontal units are quarters of the dialog font's average character width, vertical ones
// eighths of its height. With an 8 by 16 font, 100 by 40 units become 200 by 80 pixels.
KVT_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
KVT_API LONG WINAPI GetDialogBaseUnits(void);

// Fills in 0 for dwInitParam, which is the lParam that WM_INITDIALOG receives. Because this is a
// macro with arguments, its name cannot be used as a function pointer.
#define CreateDialogA(inst, name, parent, proc) CreateDialogParamA(inst, name, parent, proc, 0)
#define CreateDialogIndirectA(inst, tmpl, parent, proc)                                            \
    CreateDialogIndirectParamA(inst, tmpl, parent, proc, 0)
#define DialogBoxA(inst, name, parent, proc) DialogBoxParamA(inst, name, parent, proc, 0)
#define DialogBoxIndirectA(inst, tmpl, parent, proc)                                               \
    DialogBoxIndirectParamA(inst, tmpl, parent, proc, 0)
#define CreateDialogParam CreateDialogParamA
#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define CreateDialog CreateDialogA
#define CreateDialogIndirect CreateDialogIndirectA
#define DialogBoxParam DialogBoxParamA
#define DialogBoxIndirectParam DialogBoxIndirectParamA
#define DialogBox DialogBoxA
#define DialogBoxIndirect DialogBoxIndirectA
#define DefDlgProc DefDlgProcA
#define IsDialogMessage IsDialogMessageA

// ---- Dialog items -------------------------------------------------------------------------
KVT_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
KVT_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
// A result of 0 can be a real zero or text that is no number; lpTranslated tells which.
KVT_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
KVT_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
KVT_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
KVT_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
// The ids from first to last must belong to one radio group, since the buttons in that range other
// than nIDCheckButton are cleared.
KVT_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton,
                                     int nIDCheckButton);
KVT_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                           LPARAM lParam);
#define GetDlgItemText GetDlgItemTextA
#define SetDlgItemText SetDlgItemTextA
#define SendDlgItemMessage SendDlgItemMessageA

// ---- Message boxes, beeps, flashing -------------------------------------------------------
#define MB_OK 0x00000000L
// The low three hex digits of uType are separate fields holding one number each: buttons, icon and
// default button. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124, and masking it with
// MB_DEFMASK gives 0x100.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// 0x30 contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so mask with MB_ICONMASK and
// compare for equality.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

KVT_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
KVT_API int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType,
                                 WORD wLanguageId);
KVT_API BOOL WINAPI MessageBeep(UINT uType);
KVT_API BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert);
#define MessageBox MessageBoxA
#define MessageBoxEx MessageBoxExA

// ---- Help ---------------------------------------------------------------------------------
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
// HELP_INDEX and HELP_CONTENTS are the same number, as are HELP_SETINDEX and HELP_SETCONTENTS.
// Using both names of a pair as cases of one switch does not compile.
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_SETCONTENTS 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FORCEFILE 0x0009L
#define HELP_CONTEXTMENU 0x000AL
#define HELP_FINDER 0x000BL
#define HELP_WM_HELP 0x000CL
#define HELP_SETPOPUP_POS 0x000DL
#define HELP_KEY 0x0101L
#define HELP_COMMAND 0x0102L
#define HELP_PARTIALKEY 0x0105L
#define HELP_MULTIKEY 0x0201L
#define HELP_SETWINPOS 0x0203L

// What dwData holds depends on uCommand: a topic number for HELP_CONTEXT, a pointer to a string
// for HELP_KEY. That is why it is pointer-wide.
KVT_API BOOL WINAPI WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
#define WinHelp WinHelpA

} // extern "C"
