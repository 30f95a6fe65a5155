// The window system of the layer: messages and the message loop, window classes and windows,
// timers, painting, scroll bars, carets, cursors, keyboard and mouse input, system metrics.
#pragma once

#include "win/kernel.h"
#include "win/types.h"

extern "C" {

// Errors of the window system that the kernel's table does not hold.
#ifndef ERROR_MESSAGE_SYNC_ONLY
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#endif
#ifndef ERROR_WINDOW_OF_OTHER_THREAD
// The guard keeps a value that an earlier header already defined, so a second definition cannot
// clash with it. It also means an edit to a number here has no effect in a build where that other
// definition is seen first.
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif
#ifndef ERROR_NO_SCROLLBARS
#define ERROR_NO_SCROLLBARS 1447L
#endif

// CALLBACK belongs to the type. A procedure defined with a different calling convention has to be
// corrected at its definition, because casting it to WNDPROC would only silence the compiler and
// leave caller and callee disagreeing about the call.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The parameters have the same count as a WNDPROC but mean something else: the third is the timer
// identifier and the fourth a tick count. A window procedure therefore cannot stand in for a timer
// callback.
typedef VOID(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// The callback's result steers the enumeration: TRUE asks for the next window and FALSE stops the
// walk. A callback that forgets to return TRUE sees just the first window.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
typedef BOOL(CALLBACK* PROPENUMPROCA)(HWND, LPCSTR, HANDLE);
typedef PROPENUMPROCA PROPENUMPROC;
typedef VOID(CALLBACK* SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);

// ---- Messages -----------------------------------------------------------------------------
#define WM_NULL 0x0000
// By the time WM_CREATE arrives, WM_NCCREATE has already been handled. Returning -1 here makes the
// creation fail and the creating call return null, whereas WM_NCCREATE refuses by returning FALSE.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// WM_PAINT stays due for as long as the window has an update region. A handler that neither runs
// BeginPaint and EndPaint nor validates the area will be asked to paint again and again.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// WM_QUIT ends a message loop rather than reaching a window procedure: GetMessageA returns 0 when
// it retrieves this message, and wParam holds the exit code given to PostQuitMessage.
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_WININICHANGE 0x001A
// Both names have the value 0x001A, so a switch that lists the two as separate cases does not
// compile.
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_SETHOTKEY 0x0032
#define WM_GETHOTKEY 0x0033
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_COMPACTING 0x0041
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_POWER 0x0048
#define WM_COPYDATA 0x004A
#define WM_CANCELJOURNAL 0x004B
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_USERCHANGED 0x0054
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
// This is the last message a window gets, after WM_DESTROY and after its children are gone.
// Per-window state that the procedure still reads belongs here for release, since freeing it in
// WM_DESTROY leaves later messages with a dangling pointer.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// The non-client mouse messages lie 0x0160 below their client counterparts, in the same order:
// WM_NCLBUTTONDOWN 0x00A1 plus 0x0160 gives WM_LBUTTONDOWN 0x0201. Their wParam carries a hit-test
// code instead of the MK_ key state, and their coordinates are relative to the screen.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
// WM_KEYFIRST and WM_KEYLAST are bounds for the filter arguments of GetMessageA and PeekMessageA,
// not messages of their own. WM_KEYFIRST equals WM_KEYDOWN, so the two cannot both be case labels
// in one switch.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
// The system-key group repeats the four plain key messages at a distance of 4: WM_KEYDOWN 0x0100
// becomes WM_SYSKEYDOWN 0x0104, and WM_DEADCHAR 0x0103 becomes WM_SYSDEADCHAR 0x0107. A handler
// that swallows this group without calling DefWindowProcA loses the standard Alt-key behaviour.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
// The low word of wParam is one of the SB_ codes. For the two thumb codes the high word is the
// position, which has just 16 bits, so larger ranges need the position from another source.
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// As with the key messages, this is a lower filter bound that shares its value with a real
// message. The range 0x0200 to 0x020A takes in the wheel, because WM_MOUSELAST equals
// WM_MOUSEWHEEL.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
// The list is not in strict numeric order from here on: 0x0215 stands before 0x0212, and 0x0214
// comes after 0x0230. Search by value, not by position, before adding a message.
#define WM_CAPTURECHANGED 0x0215
#define WM_EXITMENULOOP 0x0212
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_SIZING 0x0214
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MDIREFRESHMENU 0x0234
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_PAINTCLIPBOARD 0x0309
#define WM_VSCROLLCLIPBOARD 0x030A
#define WM_SIZECLIPBOARD 0x030B
#define WM_ASKCBFORMATNAME 0x030C
#define WM_CHANGECBCHAIN 0x030D
#define WM_HSCROLLCLIPBOARD 0x030E
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
// Values from 0x0400 to 0x7FFF are private to a window class, so the same number can mean
// different things to different classes. Define them as WM_USER plus an offset, and do not
// broadcast them.
#define WM_USER 0x0400
// Values from 0x8000 to 0xBFFF are for messages an application defines for itself, clear of the
// WM_USER range that control classes use for their own purposes.
#define WM_APP 0x8000

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_MOUSEACTIVATE results
#define MA_ACTIVATE 1
// The two EAT results also discard the mouse message that caused the question. The window then
// sees no button press for that click, whether or not it was activated.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_SHOWWINDOW lParam
#define SW_PARENTCLOSING 1
// This group answers why a window is being shown or hidden and shares its prefix and small numbers
// with the ShowWindow commands. SW_OTHERZOOM and SW_SHOWMINIMIZED are both 2, so a constant from
// the wrong group compiles without complaint.
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

// WM_NCHITTEST and WM_SETCURSOR hit-test codes
#define HTERROR (-2)
// The negative codes lose their sign when they travel in a 16-bit half of lParam: -1 is read back
// as 0xFFFF and -2 as 0xFFFE. Convert that word to a signed short before comparing it with these
// names.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// The eight sizing codes, 10 to 17, run in the same order as the WMSZ_ edges. Subtracting 9
// converts one to the other: HTLEFT 10 gives WMSZ_LEFT 1, and HTBOTTOMRIGHT 17 gives
// WMSZ_BOTTOMRIGHT 8. Reordering either list breaks that relation.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTREDUCE HTMINBUTTON
#define HTZOOM HTMAXBUTTON
#define HTCLOSE 20

// WM_NCCALCSIZE results
#define WVR_ALIGNTOP 0x0010
// Two bits are set in this value, so a test for a full redraw has to compare the masked result
// with WVR_REDRAW itself. A nonzero result alone can come from one of the two bits.
#define WVR_REDRAW 0x0300

// Mouse key state in wParam
#define MK_LBUTTON 0x0001
// These are bits that combine: a drag with the left button and Shift held arrives as 0x0001 |
// 0x0004 = 0x0005. Test with a mask, because comparing for equality fails as soon as a second key
// is down.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
// The low four bits of a WM_SYSCOMMAND wParam are reserved for the system, so mask with 0xFFF0
// before comparing. A move begun from the caption can arrive as 0xF012, which becomes SC_MOVE
// 0xF010 after the mask.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// WM_ENDSESSION lParam
#define ENDSESSION_LOGOFF 0x80000000

// ---- Message loop -------------------------------------------------------------------------
typedef struct tagMSG {
    // The handle is null for a message posted to a thread instead of a window. DispatchMessageA
    // has no procedure to call for it, so the loop must act on such a message itself.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The tick count wraps around. Take differences in unsigned arithmetic instead of comparing
    // two times: 0x00000010 - 0xFFFFFFF0 gives 0x20, the correct 32 milliseconds across the wrap.
    DWORD time;
    // The cursor position is in screen coordinates, whereas the lParam of a client mouse message
    // holds client coordinates. Use ScreenToClient before mixing the two.
    POINT pt;
} MSG, *PMSG, *LPMSG;

// PM_NOREMOVE is zero, so it is the absence of PM_REMOVE and cannot be found with a mask. A loop
// that peeks with it meets the same message again until something takes that message out.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
// The composites build on one another: QS_MOUSE is 0x06, QS_INPUT 0x07, QS_ALLEVENTS 0xBF and
// QS_ALLINPUT 0xFF. The last two differ only in QS_SENDMESSAGE, so a wait on QS_ALLEVENTS does not
// ask to wake for a message sent by another thread.
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

#ifndef INFINITE
#define INFINITE 0xFFFFFFFF
#endif
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000L
#endif
#ifndef WAIT_ABANDONED_0
// A wait reports the index of the handle added to a base. With at most 64 handles the signalled
// results stay at or below 64, so they cannot run into this second range, which starts at 0x80, or
// 128.
#define WAIT_ABANDONED_0 0x00000080L
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 0x00000102L
#endif
#ifndef WAIT_FAILED
// WAIT_FAILED and INFINITE are the same 32 bits. One is a result and the other a timeout argument,
// so passing a failed result on as a timeout would wait without end.
#define WAIT_FAILED 0xFFFFFFFF
#endif
#ifndef MAXIMUM_WAIT_OBJECTS
// The message waits use one of the 64 places for the queue itself, which leaves a caller 63
// handles of its own.
#define MAXIMUM_WAIT_OBJECTS 64
#endif

// The result has three outcomes despite the BOOL type: positive for a message, 0 for WM_QUIT and
// -1 for an error such as a bad window handle. A loop that tests just for nonzero treats -1 as a
// message and dispatches a stale MSG. Passing 0 for both filter bounds turns filtering off.
KVT_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
KVT_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                 UINT wRemoveMsg);
// Posting returns before the message is handled, so a pointer in wParam or lParam must outlive
// this call, and a local buffer will not do. The result tells whether the message was queued, not
// what the procedure answered.
KVT_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KVT_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// The call returns after the window procedure has finished, which is why a pointer to a local is
// usable here. Sending to a window of another thread blocks until that thread handles messages, so
// two threads sending to each other need care to avoid a deadlock.
KVT_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KVT_API BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// This only requests the end of the loop and returns at once. Code after the call still runs, and
// the thread stops when its loop retrieves WM_QUIT. The usual place to call it is the main
// window's WM_DESTROY.
KVT_API VOID WINAPI PostQuitMessage(int nExitCode);
// Call it before DispatchMessageA in the loop. It leaves the given MSG unchanged and queues a
// separate character message for a key press that yields one, so without it a window receives
// WM_KEYDOWN but no WM_CHAR.
KVT_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
KVT_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
KVT_API BOOL WINAPI WaitMessage(void);
// New input is reported as WAIT_OBJECT_0 + nCount, one past the last handle index. With two
// handles, results 0 and 1 name a handle and 2 means the queue has input. Drain the queue with
// PeekMessageA then, because input already looked at may not wake the next wait.
KVT_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                               DWORD dwMilliseconds, DWORD dwWakeMask);
KVT_API DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles,
                                                 DWORD dwMilliseconds, DWORD dwWakeMask,
                                                 DWORD dwFlags);
KVT_API DWORD WINAPI GetQueueStatus(UINT flags);
KVT_API BOOL WINAPI ReplyMessage(LRESULT lResult);
// The thread identifier is the return value and the process identifier goes through the pointer,
// which may be null when it is not wanted.
KVT_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// These aliases are plain token replacements, so they also rename an unrelated class member called
// GetMessage in code that includes this header. The declaration and its callers must then all see
// the macro, or they end up with different names.
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define SendMessage SendMessageA
#define SendNotifyMessage SendNotifyMessageA
#define DispatchMessage DispatchMessageA

// ---- Window classes -----------------------------------------------------------------------
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this class style a window gets no WM_LBUTTONDBLCLK, and the second press arrives as
// another WM_LBUTTONDOWN. With it, the double-click message replaces that second press, so both
// cases need handling if each press counts.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    // The two extra sizes are in bytes, and nonnegative indices of the long functions are byte
    // offsets into that space. With cbWndExtra set to 8, 4-byte values fit at offsets 0 and 4.
    // Leave both at zero when unused, since an uninitialised structure would request a random
    // amount.
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Instead of a real brush this may hold a system colour index plus 1, cast to HBRUSH:
    // COLOR_WINDOW is 5, so the field gets 6. The added 1 keeps COLOR_SCROLLBAR, index 0, distinct
    // from a null brush, which means no automatic background erase.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
typedef WNDCLASSA WNDCLASS;
typedef LPWNDCLASSA LPWNDCLASS;

typedef struct tagWNDCLASSEXA {
    // Set this to sizeof(WNDCLASSEXA) before registering. It tells the callee which layout it has
    // been given, and the plain WNDCLASSA has neither this field nor hIconSm, so one structure
    // cannot be cast to the other.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;
typedef WNDCLASSEXA WNDCLASSEX;
typedef LPWNDCLASSEXA LPWNDCLASSEX;

KVT_API ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
KVT_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpWndClass);
// The class can be removed only once no window uses it, so destroy its windows first. A module
// that provides the procedure should do this before it is unloaded, or the class keeps a pointer
// to code that is gone.
KVT_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
KVT_API BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
KVT_API BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx);
// nMaxCount includes the terminating zero: a buffer of 8 bytes receives at most 7 characters of
// the name, and a longer name is cut.
KVT_API int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);

#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define GetClassInfoEx GetClassInfoExA
#define GetClassName GetClassNameA

// ---- Window styles ------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, 0x00800000 | 0x00400000. Test with (style &
// WS_CAPTION) == WS_CAPTION, because a window with a border alone also gives a nonzero mask.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP reuse the bits of WS_MINIMIZEBOX and WS_MAXIMIZEBOX. The bits are read
// as grouping and tab order on child controls and as caption buttons on framed windows, so look at
// the kind of window before interpreting them.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// The parts add up to 0x00CF0000. WS_OVERLAPPED contributes nothing because it is zero, so a
// window is recognised as overlapped by the absence of WS_POPUP and WS_CHILD.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

// The cast turns the bit pattern into the most negative int, which keeps the marker out of the way
// of real coordinates, negative ones included. Compare against it before doing arithmetic on a
// position or size.
#define CW_USEDEFAULT ((int)0x80000000)

// HWND_DESKTOP and HWND_TOP are both null, and the parameter decides the meaning: a parent or
// coordinate space in one place, the top of the z-order in another.
#define HWND_DESKTOP ((HWND)0)
#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// The detour through LONG_PTR widens -1 to pointer size before it becomes a handle, so all the
// upper bits are set on a 64-bit build as well. The same holds for the next two markers.
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)

// The members from hInstance to lpszClass run opposite to the parameters of CreateWindowExA, so cy
// precedes cx and y precedes x. A positional initialiser written in the usual x, y, width, height
// order would swap them silently.
typedef struct tagCREATESTRUCTA {
    // This is the lpParam given to CreateWindowExA. WM_NCCREATE is the earliest of the two
    // creation messages at which a procedure can take it and store it under GWLP_USERDATA.
    // Messages that arrive before that find a zero there, so the procedure must tolerate it.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
    // On entry, with wParam TRUE, the three hold the proposed window rectangle, the old window
    // rectangle and the old client rectangle. The handler leaves the new client rectangle in the
    // first. With wParam FALSE, lParam points to a single RECT, and reading the others would run
    // past it.
    RECT rgrc[3];
    PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    // During WM_STYLECHANGING a handler may still alter this value to influence the change. By
    // WM_STYLECHANGED the style is already in place and the structure is information only.
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// For a window with WS_CHILD, hMenu carries the control identifier cast to a handle, the number
// GetDlgCtrlID returns and GetDlgItem searches for. The window procedure already runs during this
// call, so it must not rely on a variable that is assigned from the return value.
KVT_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                    DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                    HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                    LPVOID lpParam);
// This is a macro with arguments, not an exported function, so its address cannot be taken. It
// supplies zero extended styles. CreateWindow expands to this name and then, with its arguments,
// to CreateWindowExA.
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param)                     \
    CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
// A window has to be destroyed by the thread that created it. Its children go with it, so their
// handles must not be used afterwards.
KVT_API BOOL WINAPI DestroyWindow(HWND hWnd);
KVT_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Subclassing code should pass the old procedure through here instead of calling the pointer
// directly, because the value obtained from GetWindowLongPtrA may be a handle that just this
// function understands.
KVT_API LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                                       LPARAM lParam);
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA

// ---- Window and class longs ---------------------------------------------------------------
#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWLP_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_ID (-12)

#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCLP_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCLP_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCLP_HICON (-14)
#define GCL_HMODULE (-16)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCL_HICONSM (-34)
#define GCLP_HICONSM (-34)

KVT_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
// The return value is the previous one, and that may properly be zero. To tell it from a failure,
// clear the last error before the call and look at it when zero comes back.
KVT_API LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
KVT_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
// Use this form for procedures, handles and user pointers. LONG has 32 bits, so the plain version
// would cut off the upper half of a 64-bit pointer.
KVT_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
KVT_API DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex);
// The change applies to the class, so it reaches other windows of that class and not just the one
// whose handle was passed.
KVT_API DWORD WINAPI SetClassLongA(HWND hWnd, int nIndex, LONG dwNewLong);
KVT_API ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex);
KVT_API ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define GetClassLong GetClassLongA
#define SetClassLong SetClassLongA
#define GetClassLongPtr GetClassLongPtrA
#define SetClassLongPtr SetClassLongPtrA

// ---- Properties and text ------------------------------------------------------------------
KVT_API BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
KVT_API HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString);
// The removed handle is returned to the caller because the property list does not own it. Remove
// each property before the window is gone, and then release whatever the handle refers to.
KVT_API HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString);
KVT_API int WINAPI EnumPropsA(HWND hWnd, PROPENUMPROCA lpEnumFunc);
KVT_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
// As with class names, the count includes the terminator while GetWindowTextLengthA leaves it out.
// A text of 12 characters needs a buffer and an nMaxCount of 13, and passing 12 would drop the
// last character.
KVT_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
KVT_API int WINAPI GetWindowTextLengthA(HWND hWnd);
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA
#define EnumProps EnumPropsA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA

// ---- Showing, moving, z-order -------------------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11
// SW_MAX is the inclusive upper bound of the commands and equals SW_FORCEMINIMIZE. It does not
// maximise a window; that is SW_MAXIMIZE, 3.
#define SW_MAX 11

// Most of these flags switch a part of the request off, so passing 0 moves, sizes, reorders and
// activates at once. To apply a changed frame style alone, combine 0x0001 | 0x0002 | 0x0004 |
// 0x0020 = 0x0027, usually with SWP_NOACTIVATE as well.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5


// The result says whether the window was visible before, not whether the call worked. Zero is the
// normal answer when a hidden window is shown for the first time.
KVT_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
KVT_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
KVT_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                 UINT uFlags);
KVT_API BOOL WINAPI BringWindowToTop(HWND hWnd);
KVT_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
KVT_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
// The rectangle goes in as the wanted client area and comes out as the window area around it, so
// its left and top may turn negative. Use the differences right - left and bottom - top as the
// size for creation.
KVT_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
KVT_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
KVT_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// The points are converted in place, and a null window stands for the screen. A RECT can be passed
// as two points. The result packs the shifts applied, so zero may mean both failure and two
// windows with the same origin.
KVT_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
KVT_API HWND WINAPI WindowFromPoint(POINT Point);
KVT_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
KVT_API BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
KVT_API HWND WINAPI GetParent(HWND hWnd);
KVT_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
KVT_API HWND WINAPI GetTopWindow(HWND hWnd);
KVT_API HWND WINAPI GetDesktopWindow(void);
KVT_API int WINAPI GetDlgCtrlID(HWND hWnd);
KVT_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
KVT_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
KVT_API BOOL WINAPI IsWindow(HWND hWnd);
KVT_API BOOL WINAPI IsWindowVisible(HWND hWnd);
KVT_API BOOL WINAPI IsIconic(HWND hWnd);
KVT_API BOOL WINAPI IsZoomed(HWND hWnd);
KVT_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
KVT_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
#define GetNextWindow(hwnd, cmd) GetWindow(hwnd, cmd)

// ---- Focus, activation, capture -----------------------------------------------------------
KVT_API HWND WINAPI SetFocus(HWND hWnd);
KVT_API HWND WINAPI GetFocus(void);
KVT_API HWND WINAPI SetActiveWindow(HWND hWnd);
KVT_API HWND WINAPI GetActiveWindow(void);
KVT_API BOOL WINAPI SetForegroundWindow(HWND hWnd);
KVT_API HWND WINAPI GetForegroundWindow(void);
KVT_API HWND WINAPI SetCapture(HWND hWnd);
KVT_API BOOL WINAPI ReleaseCapture(void);
KVT_API HWND WINAPI GetCapture(void);

// ---- Timers -------------------------------------------------------------------------------
KVT_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
KVT_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---- Painting -----------------------------------------------------------------------------
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

KVT_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
KVT_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
KVT_API BOOL WINAPI UpdateWindow(HWND hWnd);
KVT_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Ask before BeginPaint, because BeginPaint validates the region and this would then report an
// empty rectangle.
KVT_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Pair each call with EndPaint on the same structure, and use it only while handling WM_PAINT.
// Elsewhere GetDC is the call to draw with, and ReleaseDC is its partner.
KVT_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
KVT_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
KVT_API HDC WINAPI GetDC(HWND hWnd);
KVT_API HDC WINAPI GetWindowDC(HWND hWnd);
KVT_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

// ---- Rectangles ---------------------------------------------------------------------------
KVT_API BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
KVT_API BOOL WINAPI SetRectEmpty(LPRECT lprc);
KVT_API BOOL WINAPI IsRectEmpty(const RECT* lprc);
// The right and bottom edges lie outside. For a rectangle from (0,0) to (10,10), point (9,9) is
// inside and (10,5) is not, so adjoining rectangles do not both claim a point.
KVT_API BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
KVT_API BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
KVT_API BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
// Rectangles that do not overlap give FALSE and an empty destination, so the return value can be
// tested directly without a further IsRectEmpty.
KVT_API BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
KVT_API BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
KVT_API BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);

// ---- Scroll bars --------------------------------------------------------------------------
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
// Horizontal and vertical names share their numbers, and the message, WM_HSCROLL or WM_VSCROLL,
// tells the direction. One switch can serve both, but it cannot list SB_LINEUP and SB_LINELEFT as
// separate cases.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

KVT_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
KVT_API int WINAPI GetScrollPos(HWND hWnd, int nBar);
KVT_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
KVT_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
KVT_API BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);

// ---- Carets -------------------------------------------------------------------------------
KVT_API BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
KVT_API BOOL WINAPI DestroyCaret(void);
KVT_API BOOL WINAPI SetCaretPos(int X, int Y);
KVT_API BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
KVT_API BOOL WINAPI ShowCaret(HWND hWnd);
// Hiding is cumulative: two calls need two calls of ShowCaret before the caret is visible again,
// so keep them paired along early returns too.
KVT_API BOOL WINAPI HideCaret(HWND hWnd);
KVT_API UINT WINAPI GetCaretBlinkTime(void);

// ---- Cursors ------------------------------------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCE(32512)
// These are resource numbers packed into a string pointer, not addresses of text. Hand them to a
// loader with a null instance, and do not print or compare them as strings.
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// The shape lasts until the next WM_SETCURSOR is answered, so a window whose class has a cursor of
// its own will undo it on mouse movement unless it handles that message.
KVT_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
KVT_API HCURSOR WINAPI GetCursor(void);
KVT_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
KVT_API BOOL WINAPI SetCursorPos(int X, int Y);
KVT_API BOOL WINAPI ClipCursor(const RECT* lpRect);

// ---- Keyboard -----------------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The digits are consecutive, so the value of a keypad key is its code minus VK_NUMPAD0: 0x67 -
// 0x60 = 7. Function keys work alike from 1, as VK_F1 + 4 = 0x74 is VK_F5.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// Key messages report VK_SHIFT, VK_CONTROL and VK_MENU without a side. The left and right codes
// are meant for key-state queries such as GetKeyState.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

// Key-message lParam bits
#define KF_EXTENDED 0x0100
// These masks fit the high word of lParam, not the whole value. KF_UP 0x8000 corresponds to
// 0x80000000 in lParam, and KF_EXTENDED 0x0100 to 0x01000000, so shift right by 16 first.
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// The high bit means the key is down, which makes the SHORT negative; the low bit is the toggle
// state of keys such as Caps Lock. A plain nonzero test mixes the two. The state follows the
// messages the thread has retrieved, not the keyboard at this instant.
KVT_API SHORT WINAPI GetKeyState(int nVirtKey);
// The buffer must hold 256 bytes, one for each virtual-key code, because no size is passed with
// it.
KVT_API BOOL WINAPI GetKeyboardState(PBYTE lpKeyState);
KVT_API BOOL WINAPI SetKeyboardState(LPBYTE lpKeyState);
KVT_API UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType);
#define MapVirtualKey MapVirtualKeyA
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2

// ---- Mouse --------------------------------------------------------------------------------
KVT_API UINT WINAPI GetDoubleClickTime(void);

// ---- System metrics, colours and session ------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
// The indices have gaps, such as 24 to 27, 41 and 44, so looping from 0 up to SM_CMETRICS also
// asks for numbers that have no name here.
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_SHOWSOUNDS 70
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MOUSEWHEELPRESENT 75
#define SM_CMETRICS 76

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24

// Zero can be a proper answer, for instance when no mouse is present, so it does not by itself
// prove that the index was refused.
KVT_API int WINAPI GetSystemMetrics(int nIndex);

// WM_SIZING: the edge or corner being dragged
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
// Each corner is the sum of its two edges: top 3 plus left 1 gives 4, and bottom 6 plus right 2
// gives 8. The numbers are not bit flags, though, since WMSZ_TOP 3 would pass a mask test for
// left.
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// For this action pvParam must point to a RECT, which receives the desktop area left free by the
// taskbar. PVOID gives no type check, so a pointer to anything smaller would be overrun.
#define SPI_GETWORKAREA 0x0030
KVT_API BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
KVT_API DWORD WINAPI GetSysColor(int nIndex);

#define EWX_LOGOFF 0x00000000
// EWX_LOGOFF is zero and therefore the meaning left when no other action bit is set. EWX_FORCE
// modifies an action: a forced reboot is 0x2 | 0x4 = 0x6.
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004

} // extern "C"

// The families built on the window core, one header each.
#include "win/user/clipboard.h"
#include "win/user/dialogs.h"
#include "win/user/controls.h"
#include "win/user/menus.h"
#include "win/user/icons.h"
#include "win/user/mdi.h"
#include "win/user/scroll_bars.h"
