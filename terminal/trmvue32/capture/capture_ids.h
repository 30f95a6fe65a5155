// Identifiers of the Capture dialog's controls and the capture messages. Shared by the
// resource script and the code.
#pragma once

// Amount to capture (the setting holds the button's id).
#define IDC_CAPTURE_FINAL 721
#define IDC_CAPTURE_CONTINUOUS 722
#define IDC_CAPTURE_SCREEN 723
#define IDC_CAPTURE_BUFFER 724
#define IDC_CAPTURE_COUNT 725
#define IDC_CAPTURE_COUNT_LABEL 726
// Characters to capture.
#define IDC_CAPTURE_ALL 730
#define IDC_CAPTURE_HOST 731
#define IDC_CAPTURE_TRANSLATED 732
#define IDC_CAPTURE_FILE 740
#define IDC_CAPTURE_APPEND 742
#define IDC_CAPTURE_HELP 998
#define IDC_CAPTURE_STATUS 999

// Strings.
#define IDS_OVERWRITE_CAPTURE 923
#define IDS_CANNOT_OPEN_CAPTURE 924
#define IDS_CAPTURE_WRITE_FAILED 925
#define IDS_CAPTURE_FILE_HELD 926
#define IDS_CAPTURE_COUNT_INVALID 1508

#define HELP_CAPTURE_DIALOG 58380
