// Resource, command and control numbers of the finger client.
#pragma once

#define IDM_ABOUT 203
#define IDM_COPY 204
#define IDM_PASTE 205
#define IDM_CLEAR 206
#define IDM_HELP_FINGER 207
#define IDM_HELP_ON_HELP 208

#define IDC_HOST 501
#define IDC_USER 502
#define IDC_SEPARATOR 506

#define IDM_SEND_FINGER 510
#define IDM_POST_CANCEL 511
#define IDM_FOCUS_HOST 521
#define IDM_FOCUS_USER 522
