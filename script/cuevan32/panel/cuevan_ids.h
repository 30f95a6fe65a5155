// Resource identifiers of the script processor: its strings, the control panel's controls and
// the input dialog's controls, the frame's commands and its private messages.
#pragma once

// Strings.
#define IDS_WAITING_SECONDS 1007
#define IDS_TITLE_WITH_SCRIPT 1040
#define IDS_IDLE 1043
#define IDS_PRESS_STEP 1044
#define IDS_PAUSED 1045
#define IDS_RUNNING 1046
#define IDS_NO 1050
#define IDS_YES 1051
#define IDS_CANCEL 1052
#define IDS_OK 1053
#define IDS_ERROR_READING_FILE 1055
#define IDS_PAUSE 1063
#define IDS_CONTINUE 1064
#define IDS_STEP 1065
#define IDS_PAUSING_SECONDS 1066
#define IDS_APP_TITLE 1072
#define IDS_INIT_FAILED 1074
#define IDS_TRACE_TITLE 1077
#define IDS_STATUS_TITLE 1078
#define IDS_ABOUT_TEXT 1090
#define IDS_TERMINAL_GONE 1091

// Control panel ("BUTTONS").
#define IDC_PANEL_CANCEL 1
#define IDC_PANEL_PAUSE 2
#define IDC_PANEL_CONTINUE 3
#define IDC_PANEL_STEP 4
#define IDC_PANEL_STATUS 5
#define IDC_PANEL_SEPARATOR 6
#define IDC_PANEL_DIVIDER 104

// Input dialog ("INPUT_BOX").
#define IDC_INPUT_NEGATIVE 0
#define IDC_INPUT_POSITIVE 1
#define IDC_INPUT_PROMPT 2
#define IDC_INPUT_EDIT 3

// Accelerator commands ("SC_BUTTONS"): Cancel, Pause, Continue, Step.
#define IDA_CANCEL 501
#define IDA_PAUSE 502
#define IDA_CONTINUE 503
#define IDA_STEP 504

// System-menu commands of the frame.
#define IDM_ABOUT 100
#define IDM_OPEN 101
#define IDM_CASCADE 301
#define IDM_TILE 302
#define IDM_ARRANGE 303
#define IDM_NEXT_WINDOW 304
#define IDM_RESTORE_WINDOW 305
#define IDM_FIRST_CHILD 306
#define IDM_STATUS_CHILD 307
#define IDM_VERTICAL_TILE 308

// Ends a running script and the program from inside a wait (a WM_QUIT that arrived there).
#define WM_SCRIPT_QUIT 0x17DB
