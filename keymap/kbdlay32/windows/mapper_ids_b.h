/* Resource and control ids of the function-list and character-set windows and of the new-map
   dialogs. Plain C defines: the resource scripts include this header too. */
#ifndef KBDLAY32_MAPPER_IDS_B_H
#define KBDLAY32_MAPPER_IDS_B_H

/* Dialog NEW (International Keyboard Map): the size buttons carry the sizes as ids. */
#define IDC_NEW_SMALL 84
#define IDC_NEW_ENHANCED 101
#define IDC_NEW_LAYOUT 263

/* Dialog PADNEW (New Keypad): the "NxM" field. */
#define IDC_PADNEW_SIZE 260

/* The character-set window's menu and its commands. */
#define IDM_CS_CTRL_KEYS 1813
#define IDM_CS_MNEMONICS 1814

/* Character-set window strings. */
#define IDS_CS_PC_ANSI 770
#define IDS_CS_ACTIVE_THREE 785
#define IDS_CS_CONFIG_THREE 786
#define IDS_CS_ACTIVE_TWO 787
#define IDS_CS_CONFIG_TWO 788
#define IDS_CS_NORTH_AMERICAN 848
#define IDS_CS_MULTINATIONAL 849
#define IDS_CS_ISO_LATIN1 850
#define IDS_CS_BRITISH 851
#define IDS_CS_FRENCH 852
#define IDS_CS_FR_CANADIAN 853
#define IDS_CS_DANISH 854
#define IDS_CS_FINNISH 855
#define IDS_CS_GERMAN 856
#define IDS_CS_DUTCH 857
#define IDS_CS_ITALIAN 858
#define IDS_CS_SWISS 860
#define IDS_CS_SWEDISH 861
#define IDS_CS_NORWEGIAN 862
#define IDS_CS_SPANISH 864

/* Messages between the character-set window and its panes. */
#define CSM_DROPHIGHLIGHT 0x4D2
#define CSM_DRAGSTART 0x4D3

#endif
