// Control ids of the "Telnet Options" dialog, shared by its template and its procedure.
#pragma once

#define IDD_TELNET_OPTIONS 199
#define IDC_EOL_CR_ONLY 205
#define IDC_EOL_CRLF 206
#define IDC_CHAR_ASCII 210
#define IDC_CHAR_BINARY 211
#define IDC_ECHO_PC 215
#define IDC_ECHO_REMOTE 216
#define IDC_LINE_EDITING 220
#define IDC_HOST_PORT 221
