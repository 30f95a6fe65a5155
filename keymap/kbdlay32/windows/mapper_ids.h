/* Resource and command ids of the keyboard and keypad windows, the macro dialog and the strings
   every mapper window shares. Plain C defines: the resource script includes this file. */
#ifndef KBDLAY32_MAPPER_IDS_H
#define KBDLAY32_MAPPER_IDS_H

/* Menu commands of the keyboard and keypad windows. */
#define IDM_OPEN 1792
#define IDM_INTERNATIONAL 1793 /* the keypad's New */
#define IDM_NEW 1793
#define IDM_SAVE 1794
#define IDM_SAVE_AS 1795
#define IDM_EXIT 1796
#define IDM_CUT 1797
#define IDM_COPY 1798
#define IDM_PASTE 1799
#define IDM_EXCHANGE 1800
#define IDM_UNDO 1801
#define IDM_RESTORE_NUMLOCK 1802
#define IDM_CHARACTER_SET 1803
#define IDM_FUNCTION_LIST 1804
#define IDM_KEYPAD 1805
#define IDM_HELP_CONTENTS 1807
#define IDM_HELP_USING_1 1808
#define IDM_HELP_USING_2 1809
#define IDM_HELP_USING_3 1810
#define IDM_HELP_ON_HELP 1811
#define IDM_KEYBOARD 1812
#define IDM_DROP 1816

/* Controls of the keyboard window (key buttons are 0..133, the Buffer button 134). */
#define IDC_KEY_BUFFER 134
#define IDC_SHIFT 213
#define IDC_ALT 214
#define IDC_ALT_GR 215
#define IDC_CTRL 216
#define IDC_NUM 217
#define IDC_CAPS 218
#define IDC_ATTACH_SCRIPT 292
#define IDC_ATTACH_MACRO 293
#define IDC_NATIONAL_SET 294
#define IDC_CURRENT_MAPPING 295
#define IDC_KEYBOARD_CLOSE 296

/* The keypad's Buffer button (cells are 0..48). */
#define IDC_PAD_BUFFER 49

/* Dialog MACRO. */
#define IDC_MACRO_TEXT 265
#define IDC_MACRO_HEX 266
#define IDC_MACRO_VALUE 269
#define IDC_MACRO_KEY 270
#define IDC_MACRO_HELP 271

/* The control font: face, height, width, weight, character set and pitch as strings. */
#define IDS_CONTROL_FACE 791
#define IDS_CONTROL_HEIGHT 792
#define IDS_CONTROL_WIDTH 793
#define IDS_CONTROL_WEIGHT 794
#define IDS_CONTROL_CHARSET 795
#define IDS_CONTROL_PITCH 796

#endif
