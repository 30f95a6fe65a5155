// Resource, command and control numbers of the talk program.
#pragma once

// Numbers the strings, controls and menu commands by which the talk program's code and its
// resources refer to each other, so a value changed on one side must change on the other.
#define IDS_ABOUT 130
#define IDS_OPTIONS 140
#define IDS_CHARACTER_SET 141
#define IDS_TITLE 150
#define IDS_ERROR_CAPTION 151

#define IDC_REMOTE_HOST 201
#define IDC_REMOTE_USER 202
#define IDC_CALL 203
#define IDC_HANG_UP 204
#define IDC_LOCAL_HOST 205
#define IDC_LOCAL_USER 208

#define IDC_CALL_HOST 301
#define IDC_CALL_USER 302

#define IDC_ANNOUNCE_TEXT 401
#define IDC_ACCEPT 402
#define IDC_IGNORE 403

#define IDM_COPY_RESPONSE 1000
#define IDM_PASTE 1001
#define IDM_CLEAR_RESPONSES 1002
#define IDM_CLEAR_INPUT 1003
#define IDM_CLEAR_BOTH 1004
#define IDM_HELP_TALK 2001
#define IDM_HELP_ON_HELP 2002
#define IDM_ABOUT 2003
