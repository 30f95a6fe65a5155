// Resource ids of the setup launcher: its dialog and its language buttons.
#pragma once

#define IDD_LAUNCHER 150

#define IDC_LANG_ENGLISH 1006
#define IDC_LANG_FRENCH 1007
#define IDC_LANG_ITALIAN 1008
#define IDC_LANG_GERMAN 1009
#define IDC_LANG_DUTCH 1010
#define IDC_LANG_SPANISH 1011
#define IDC_LANG_JAPANESE 1012
#define IDC_LANG_KOREAN 1013
#define IDC_LANG_CHINESE1 1014
#define IDC_LANG_CHINESE2 1015
