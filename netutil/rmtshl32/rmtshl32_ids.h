// Resource, command and control numbers of the remote shell client.
#pragma once

// Plain macros can be read by a resource script as well as by C++, so both can share these
// numbers.
#define IDM_ABOUT 203
#define IDM_COPY 204
#define IDM_PASTE 205
#define IDM_CLEAR 206
#define IDM_HELP_RSH 210
#define IDM_HELP_ON_HELP 212
#define IDM_DISPLAY_OPTIONS 215
#define IDM_LOCAL_USER 228
// 505 falls among the control numbers 501 to 506; WM_COMMAND carries both kinds in the same word,
// so they must stay distinct.
#define IDM_HELP_KEY 505

#define IDC_COMMAND 103
#define IDC_HOST 501
#define IDC_USER 502
#define IDC_SEPARATOR 506

#define IDC_TO_SCREEN 101
#define IDC_TO_CLIPBOARD 102
#define IDC_TO_FILE 104
#define IDC_FILE 106
#define IDC_SAVE_DEFAULT 107
#define IDC_FILE_NAME 108
#define IDC_APPEND 110
#define IDC_OVERWRITE 111
#define IDC_SCROLL 113
#define IDC_LOCAL_USER 114
#define IDC_SAVE_USER 116
