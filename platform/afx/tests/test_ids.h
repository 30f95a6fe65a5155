// Ids of the framework tests' commands, strings and dialog, shared by the code and the .rc.
#pragma once

#define IDM_ALPHA 32801
#define IDM_BETA 32802
#define IDM_GAMMA 32803
#define IDM_ORPHAN 32804
#define IDM_CHILD_ONLY 32805

#define IDD_NAME 150
#define IDC_NAME_TEXT 1001
#define IDC_NAME_COUNT 1002
#define IDC_NAME_LOUD 1003

#define IDD_FORM 151
#define IDC_FORM_TEXT 1101
#define IDC_FORM_APPLY 1102

#define IDD_LANG 152
#define IDC_LANG_ONE 1006
#define IDC_LANG_TWO 1007
