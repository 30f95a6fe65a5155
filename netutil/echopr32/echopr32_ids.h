// Control, command and text numbers of the ping program.
#pragma once

#define IDC_HOST_LABEL 103
#define IDC_REPLIES_GROUP 102
#define IDC_PING 201
#define IDC_HELP_BUTTON 203
#define IDC_PASTE 205
#define IDC_CLEAR_HOSTS 206
#define IDC_COPY 207
#define IDC_CLEAR_REPLIES 208
#define IDC_REPLIES 209
#define IDC_HOST 210
#define IDC_RESOLVE 211
#define IDC_EXIT 301
#define IDC_STATUS 304
#define IDM_ABOUT 120
