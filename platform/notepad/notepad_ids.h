// The command and resource ids of the text viewer.
#pragma once

#define IDM_NOTEPAD_EXIT 100
#define IDM_NOTEPAD_COPY 101
#define IDM_NOTEPAD_SELECT_ALL 102
