// The identifiers of the printer window's resources: its form, menu and accelerators.
#pragma once

#define IDC_PRINTER 101
#define IDC_JOBS 102
#define IDC_STATUS 103
#define IDC_PRINTER_LABEL 104
#define IDC_HEAD_DOCUMENT 105
#define IDC_HEAD_OWNER 106
#define IDC_HEAD_STATUS 107
#define IDC_HEAD_POSITION 108
#define IDC_HEAD_SIZE 109

#define IDM_REFRESH 201
#define IDM_EXIT 202
#define IDM_CANCEL_DOCUMENT 203
