// Ids of the local driver's status dialog and its strings.
#pragma once

#define IDS_DETAIL_FORMAT 1
#define IDS_ATTRIBUTE_LETTERS 2
#define IDS_DIRECTORY_SIZE 5
#define IDS_DRIVE_BOX 6
#define IDS_FREE_BYTES 8

#define IDC_STATUS_FREE 10
#define IDC_STATUS_PATH 11
#define IDC_STATUS_LABEL 12
#define IDC_STATUS_ICON 13
#define IDC_STATUS_DRIVE 14
