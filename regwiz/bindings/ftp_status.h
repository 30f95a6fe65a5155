// The status display of an FTPREG screen: the upload's progress lines, sent to the screen
// as WZ_ADDSTATUSLINE and kept in its FTPSTAT list. Lines starting with "#" are always
// shown (without the "#"); the others only in debug mode.
#pragma once

#include "bindings/ftp_registration.h"

#include "win/user.h"

namespace regwiz {

enum class FtpStage { none, pending, done };

inline constexpr UINT_PTR ftp_timer = 1;
inline constexpr UINT WZ_ADDSTATUSLINE = 0x841;
// Lines the status list holds before its oldest two make room.
inline constexpr int status_list_lines = 150;

// The window that receives the status lines and the list that shows them (none: the
// lines go nowhere).
void set_ftp_status_window(HWND window, HWND list, bool debug);
void clear_ftp_status_window(HWND window);

// The upload's status-line routine.
void ftp_status_line(const char* line);

// WZ_ADDSTATUSLINE: appends the line to the status list.
void add_status_line(const char* text);

} // namespace regwiz
