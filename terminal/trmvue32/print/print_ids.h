// Identifiers of the print dialogs, their controls and the printing messages. Shared by the
// resource script and the code.
#pragma once

// Dialogs.
#define IDD_CAPTURE_DIALOG 807
#define IDD_PRINT_DIALOG 808
#define IDD_PRINT_OPTIONS 812

// Print dialog: the areas are 750 + area.
#define IDC_PRINT_BUFFER 750
#define IDC_PRINT_SCREEN 751
#define IDC_PRINT_SELECTION 752
#define IDC_PRINT_CONTINUOUS 753
// Print Options dialog.
#define IDC_PRINT_GRAPHICS 754
#define IDC_PRINT_TEXT 755
#define IDC_PRINT_BYPASS 756
// Both: Help and the status text that shows a control's help string.
#define IDC_PRINT_HELP 998
#define IDC_PRINT_STATUS 999

// Abort dialog.
#define IDC_ABORT_DOCUMENT 101

// Strings.
#define IDS_CAPTURE_OFF 917
#define IDS_CONTINUOUS_PRINT_OFF 932
#define IDS_CAPTURE_MENU 1457
#define IDS_PRINT_JOB_TITLE 1471
#define IDS_CANNOT_OPEN_PRINT_FILE 1487
#define IDS_COULD_NOT_PRINT 1491
#define IDS_NO_FONT_FITS 1511

// Help contexts.
#define HELP_PRINT_OPTIONS 433
#define HELP_PRINT_DIALOG 58384
