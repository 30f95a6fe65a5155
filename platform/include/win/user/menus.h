// Menus of the window system: menu bars, popups and the system menu, their items, loading
// them from MENU and MENUEX templates, tracking a popup, and accelerator tables.
#pragma once

#include "win/types.h"
#include "win/user.h"

extern "C" {

#ifndef ERROR_INVALID_ACCEL_HANDLE
// The guard lets another header define the same code first without a clash.
#define ERROR_INVALID_ACCEL_HANDLE 1403L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif

// ---- Item flags (AppendMenu, InsertMenu, ModifyMenu, GetMenuState, WM_MENUSELECT) ----------
#define MF_INSERT 0x00000000L
// The same bit means different things in different calls: 0x0080 is MF_CHANGE, MF_HILITE and
// MF_END, 0x0100 is MF_APPEND and MF_OWNERDRAW, and 0x1000 is MF_REMOVE and MF_DEFAULT. Read a
// flag word according to the call or record it came from.
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// Zero, and so the default. Code that reads the flags has to test for MF_BYPOSITION, since masking
// with MF_BYCOMMAND gives 0 in both cases.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
// In a MENU template this marks the last item of its level. A missing mark makes a reader run on
// into the bytes after the menu.
#define MF_END 0x00000080L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
// Has the same value as MF_USECHECKBITMAPS, so its meaning holds for the fType field and not for
// every flag word.
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

// MF_GRAYED | MF_DISABLED, so MFS_GRAYED and MFS_DISABLED are one state here. An item with
// MF_DISABLED alone holds 2, which is nonzero under this mask but not equal to it.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

// These bits of fMask choose which fields of MENUITEMINFO a call reads or fills; the other fields
// are left alone. MIIM_TYPE covers type and content in one, while MIIM_FTYPE and MIIM_STRING ask
// for them separately.
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

// WM_MENUCHAR results in the high word.
#define MNC_IGNORE 0
// The low word carries the item's position for MNC_EXECUTE and MNC_SELECT. Executing the item at
// position 2 is answered with 0x00020002.
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// TrackPopupMenu
#define TPM_LEFTBUTTON 0x0000L
// The zero-valued names are defaults and leave no trace in the flags. Horizontal alignment uses
// bits 0x000C and vertical 0x0030, so right and bottom alignment together are 0x0028.
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
// Changes the meaning of TrackPopupMenu's BOOL result: it becomes the chosen item's id, or 0 if
// nothing was chosen.
#define TPM_RETURNCMD 0x0100L

// MENUITEMINFO as the 4.0 system has it. A larger cbSize (a later layout with more fields at
// the end) is accepted; the extra fields are ignored.
typedef struct tagMENUITEMINFOA {
    // The caller sets this before the call, as it tells which layout was passed. With 8-byte
    // pointers the record takes 72 bytes: 20 for the five UINTs, 4 of padding, 40 for the
    // pointer-wide fields, 4 for cch and 4 of padding.
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    // When text is fetched, this goes in as the buffer's size in characters and comes out as the
    // text's length. Set it again before each query, or the next item's text is cut to the
    // previous length.
    UINT cch;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;
typedef LPMENUITEMINFOA LPMENUITEMINFO;
typedef LPCMENUITEMINFOA LPCMENUITEMINFO;

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

// The MENU template header and item records, and MENUEX's header.
typedef struct {
    WORD versionNumber;
    // Counts from the end of this 4-byte header, so the first item lies at 4 + offset from the
    // template's start.
    WORD offset;
} MENUITEMTEMPLATEHEADER, *PMENUITEMTEMPLATEHEADER;
// Fits ordinary items alone: a record with MF_POPUP has no mtID, and its string starts right after
// mtOption. An ordinary item "Open" takes 2 + 2 + 10 = 14 bytes, the string's end mark included.
typedef struct {
    WORD mtOption;
    WORD mtID;
    WCHAR mtString[1];
} MENUITEMTEMPLATE, *PMENUITEMTEMPLATE;
typedef VOID MENUTEMPLATEA;
typedef MENUTEMPLATEA* LPMENUTEMPLATEA;
typedef LPMENUTEMPLATEA LPMENUTEMPLATE;

// ---- Menus --------------------------------------------------------------------------------
KVT_API HMENU WINAPI CreateMenu(void);
KVT_API HMENU WINAPI CreatePopupMenu(void);
KVT_API BOOL WINAPI DestroyMenu(HMENU hMenu);
KVT_API BOOL WINAPI IsMenu(HMENU hMenu);
KVT_API HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
KVT_API HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA* lpMenuTemplate);
// uIDNewItem is pointer-wide because with MF_POPUP it carries the submenu's handle in place of a
// command id.
KVT_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
KVT_API BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                                LPCSTR lpNewItem);
KVT_API BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                                LPCSTR lpNewItem);
// Destroys an attached submenu along with the item. RemoveMenu detaches the submenu and leaves it
// alive, so fetch its handle with GetSubMenu first.
KVT_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
KVT_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// EnableMenuItem and CheckMenuItem return the item's previous state bits, -1 when there is no
// such item.
KVT_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
KVT_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
KVT_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax,
                                  UINT flags);
KVT_API int WINAPI GetMenuItemCount(HMENU hMenu);
KVT_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
KVT_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
// For an item that opens a submenu, the low byte holds the flags and the high byte the submenu's
// item count: 0x0510 is a popup with five items.
KVT_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
KVT_API BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition,
                                     LPMENUITEMINFOA lpmii);
KVT_API BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon,
                                     LPCMENUITEMINFOA lpmii);
KVT_API BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition,
                                    LPCMENUITEMINFOA lpmi);
KVT_API BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);

// ---- Menus on windows ---------------------------------------------------------------------
KVT_API HMENU WINAPI GetMenu(HWND hWnd);
// The menu that was on the window before is not destroyed; its handle is the caller's to free.
KVT_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
KVT_API BOOL WINAPI DrawMenuBar(HWND hWnd);
// The window's own copy of the system menu, made on first use; bRevert drops the copy (the
// next call makes a fresh one) and returns null.
KVT_API HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
KVT_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                   const RECT* prcRect);
KVT_API BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd,
                                     LPTPMPARAMS lptpm);
KVT_API BOOL WINAPI EndMenu(void);

#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define GetMenuString GetMenuStringA
#define GetMenuItemInfo GetMenuItemInfoA
#define SetMenuItemInfo SetMenuItemInfoA
#define InsertMenuItem InsertMenuItemA

// ---- Accelerators -------------------------------------------------------------------------
#define FVIRTKEY TRUE
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// A padding byte after fVirt makes this 6 bytes. Entries of an accelerator resource are 8 bytes
// long, so they must be converted one by one and not copied as a block.
typedef struct tagACCEL {
    BYTE fVirt;
    // A virtual-key code when fVirt has FVIRTKEY, otherwise a character code.
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

KVT_API HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
KVT_API HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
KVT_API BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
// With a null lpAccelDst the result is the number of entries, which gives the size to allocate for
// a second call.
KVT_API int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// A nonzero result means the message was used as a shortcut and must not be translated or
// dispatched again.
KVT_API int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

#define LoadAccelerators LoadAcceleratorsA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA

} // extern "C"
