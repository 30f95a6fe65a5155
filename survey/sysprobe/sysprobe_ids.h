// Resource ids of SYSPROBE: the traffic-light note dialog and its three severity bitmaps.
#pragma once

#define IDD_TRAFFIC_LIGHT 1700
#define IDC_NOTE_TEXT 1701
#define IDC_BITMAP_ANCHOR 1703
#define IDC_FIRST_BUTTON 1704
#define IDC_SINGLE_BUTTON 1705
#define IDC_SECOND_BUTTON 1706

#define IDB_SEVERITY_OK 1800
#define IDB_SEVERITY_WARNING 1802
#define IDB_SEVERITY_ERROR 1704
