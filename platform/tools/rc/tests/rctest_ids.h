// Ids of the test language library's resources, shared by its script and its tests.
#pragma once

#define IDS_HELLO 1
#define IDS_QUOTES 2
#define IDS_UMLAUT 3
#define IDS_WIDE 4
#define IDS_EMBEDDED 5
#define IDS_EMPTY_SLOT 6
#define IDS_LAST_IN_BLOCK 31
#define IDS_HIGH 65535
#define IDS_NO_BLOCK 200

#define IDD_CLASSIC 100
#define IDD_EXTENDED 101
#define IDR_MAIN 200
#define IDR_MAINEX 201
#define IDR_ACCEL 202
#define IDR_DATA 300
#define IDR_BLOB 301
#define IDR_CUSTOM 302
#define IDR_NUMBERED_TYPE 303
#define IDI_APP 1
#define IDC_POINTER 2
#define IDB_IMAGE 3

#define IDC_NAME 1001
#define IDC_CHECK 1002
#define IDC_LIST 1003
#define IDC_COMBO 1004
#define IDC_SCROLL 1005
#define IDC_ICON 1006
#define IDC_CUSTOM 1007
#define IDC_RADIO 1008
#define IDC_DROPDOWN 1009

#define IDM_OPEN 2001
#define IDM_EXIT 2002
#define IDM_ABOUT 2003

#ifndef RC_INVOKED
// Declarations in a header are skipped by the resource compiler.
inline constexpr int rctest_numbered_type = 300;
#endif
typedef int rctest_header_declaration;
