// Control ids of the driver's dialogs and windows, shared by the resources and the code.
#pragma once

#define IDC_PROTOCOL_COMMAND 800
#define IDC_PROTOCOL_LOG 802
#define IDC_PROTOCOL_REQUESTS 803
#define IDC_PROTOCOL_REPLIES 804
#define IDC_PROTOCOL_COPY 805
#define IDC_PROTOCOL_CLEAR 806
#define IDC_HELP_BUTTON 200
#define IDC_PROTOCOL_LAYOUT 750

#define IDC_STATUS_HOST 300
#define IDC_STATUS_SYSTEM 301
#define IDC_STATUS_DIRECTORY 302
#define IDC_STATUS_GREETING 303
