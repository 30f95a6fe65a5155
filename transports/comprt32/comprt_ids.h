// Resource ids of the serial service: its strings and the controls of its settings dialog.
// Shared by the resource script and the code.
#pragma once

// Error N has its text under string id N; the description is string 100.
#define IDS_DESCRIPTION 100
#define IDS_BUFFER_SIZE_RANGE 120
#define IDS_BREAK_TIME_RANGE 121
#define IDS_WAIT_TIME_RANGE 122

// The item texts of the dialog's lists: parity 1001..1005, stop bits 1010..1012, flow
// control 1015..1018.
#define IDS_PARITY_FIRST 1001
#define IDS_STOP_BITS_FIRST 1010
#define IDS_FLOW_CONTROL_FIRST 1015

#define IDS_COMMAND_LIST 1111
#define IDS_SETTINGS_SECTION 1112
#define IDS_ANSWER_KEY 1114
#define IDS_DIAL_KEY 1115

// The "Serial Controls" dialog, template "ASYNCBOX".
#define IDC_COMM_PORT 101
#define IDC_MODEM_SETUP 102
#define IDC_BUFFER_SIZE 103
#define IDC_BAUD_RATE 104
#define IDC_WORD_LENGTH 105
#define IDC_PARITY_OUT 106
#define IDC_PARITY_IN 107
#define IDC_STOP_BITS 108
#define IDC_FLOW_CONTROL 109
#define IDC_BREAK_LENGTH 111
#define IDC_SETUP_FRAME 121
#define IDC_LOCAL_ECHO 122
#define IDC_CARRIER_DETECT 124
#define IDC_CARRIER_SECONDS 125
#define IDC_REDIAL 126
#define IDC_SETUP_TITLE 127
#define IDC_COMM_PORT_LABEL 128
#define IDC_MODEM_SETUP_LABEL 129
#define IDC_BUFFER_SIZE_LABEL 130
