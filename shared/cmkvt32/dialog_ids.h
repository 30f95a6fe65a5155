// Control ids of CMKVT32's two dialogs, shared by their templates and their procedures.
#pragma once

// "LOGSETUP": the log settings.
#define IDC_LOG_APPEND 101
#define IDC_LOG_FILE_NAME 502
#define IDC_LOG_TIME_STAMPS 503
#define IDC_LOG_TEXT 504
#define IDC_LOG_BINARY 505
#define IDC_LOG_ENABLED 506
#define IDC_LOG_FLUSH 507
#define IDC_LOG_BROWSE 508

// "RENAMEBOX": renaming to a DOS name.
#define IDC_RENAME_ICON 103
#define IDC_RENAME_CURRENT 105
#define IDC_RENAME_SKIP 106
#define IDC_RENAME_NEW_NAME 107
#define IDC_RENAME_ALL 109
