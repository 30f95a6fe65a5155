// The common controls the suite's framework programs use: the toolbar, the status bar and tool
// tips, with their class names, styles, messages and the notifications they send through
// WM_NOTIFY.
#pragma once

#include "win/types.h"
#include "win/user.h"

extern "C" {

// ---- Notifications ---------------------------------------------------------------------------
typedef struct tagNMHDR {
    // Longer notification records here begin with this header, so a WM_NOTIFY handler reads lParam
    // as an NMHDR first, checks sender and code, then casts to the longer record. Moving hdr from
    // the front of NMTBHOTITEM or NMTTDISPINFOA would break that cast.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

typedef struct tagINITCOMMONCONTROLSEX {
    // The caller stores sizeof(INITCOMMONCONTROLSEX) here before the call: 8 bytes for the two
    // DWORDs.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ICC_BAR_CLASSES 0x00000004

// The classes register when the window library loads; these stay for programs that call them.

#define CCS_TOP 0x00000001
#define CCS_NOMOVEY 0x00000002
// Not a bit of its own: 3 is CCS_TOP | CCS_NOMOVEY, so compare (style & 3) with it; a plain & also
// matches a control at the top.
#define CCS_BOTTOM 0x00000003
#define CCS_NORESIZE 0x00000004
#define CCS_NOPARENTALIGN 0x00000008
#define CCS_NODIVIDER 0x00000040

// ---- Status bar ------------------------------------------------------------------------------
#define STATUSCLASSNAMEA "msctls_statusbar32"
#define SBARS_SIZEGRIP 0x0100

// These numbers have meaning only for one window class: WM_USER + 1 is SB_SETTEXTA here,
// TB_ENABLEBUTTON for a toolbar and TTM_ACTIVATE for a tool tip, so a message sent to the wrong
// control is taken as another command.
#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA

// SB_SETTEXT's wParam: the pane (255 the simple pane) with a drawing type.
#define SB_SIMPLEID 0x00FF
// Drawing types lie above the low byte so that they combine with the pane number: pane 2 with
// SBT_POPOUT is 0x0202.
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200

// ---- Toolbar ---------------------------------------------------------------------------------
#define TOOLBARCLASSNAMEA "ToolbarWindow32"

#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02
// From here on the values are styles of the toolbar window; 0x0100 would not fit a button's BYTE
// fsStyle.
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_FLAT 0x0800

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
// TB_SETSTATE replaces the whole state, so a checked button that stays usable needs 0x01 | 0x04 =
// 0x05; without this bit it is greyed.
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10

typedef struct _TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    // Fills the gap after the two BYTEs, so that dwData starts at offset 4 + 4 + 1 + 1 + 6 = 16.
    // The toolbar is told the record's size with TB_BUTTONSTRUCTSIZE before buttons are added.
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

typedef struct tagTBADDBITMAP {
    HINSTANCE hInst;
    UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
// Converts between the two ways of naming a button: the enable, check, press, hide and state
// messages take a command id, while TB_GETBUTTON, TB_DELETEBUTTON and TB_GETITEMRECT take a
// zero-based position.
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_GETHOTITEM (WM_USER + 71)
#define TB_ADDBUTTONS TB_ADDBUTTONSA

// WM_NOTIFY codes of the toolbar: the button under the mouse changed.
#define TBN_FIRST (0U - 700U)
// Codes count down from zero in unsigned arithmetic: 0 - 700 - 13 wraps to 0xFFFFFD37, so compare
// them as UINT, the type of NMHDR's code.
#define TBN_HOTITEMCHANGE (TBN_FIRST - 13)
typedef struct tagNMTBHOTITEM {
    NMHDR hdr;
    int idOld; // command ids, 0 for none
    int idNew;
    DWORD dwFlags;
} NMTBHOTITEM, *LPNMTBHOTITEM;
#define HICF_MOUSE 0x00000001
#define HICF_LEAVING 0x00000020

// ---- Tool tips -------------------------------------------------------------------------------
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TTS_ALWAYSTIP 0x01

#define TTF_IDISHWND 0x0001
#define TTF_SUBCLASS 0x0010
// A marker with all bits set, not a string; compare with it before reading through lpszText.
#define LPSTR_TEXTCALLBACKA ((LPSTR)(INT_PTR)-1)

typedef struct tagTOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    // Holds a window handle instead of a number when uFlags has TTF_IDISHWND; rect is then not
    // used.
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
} TOOLINFOA, *LPTOOLINFOA;
typedef TOOLINFOA TOOLINFO;

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA

// Asked of the tool's window when its text is LPSTR_TEXTCALLBACKA.
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
typedef struct tagNMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    // Room for 79 characters and the terminator; a longer tip goes through lpszText, whose buffer
    // must outlive the notification.
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA;

} // extern "C"
