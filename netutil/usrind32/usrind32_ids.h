// Resource and command numbers of the finger server.
#pragma once

#define IDM_ABOUT 501
#define IDM_HELP_DAEMON 502
#define IDM_EXIT 503
#define IDM_SAVE_PLAN 504
#define IDM_HELP_ON_HELP 505
#define IDM_CUT 40001
#define IDM_COPY 40002
#define IDM_PASTE 40003

#define IDR_ACCELERATORS 101

#define IDS_CAPTION 608
#define IDS_DEFAULT_PLAN 617
