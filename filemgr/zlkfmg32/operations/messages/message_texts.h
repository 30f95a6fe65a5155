// The file manager's message strings by id and the texts of the volume layer's error codes,
// and the one way every part of the program reports a failure: a message string, a blank and
// the error's text, in a box captioned "Zelkor FTP".
#pragma once

#include "win/types.h"

#include <string>
#include <string_view>

namespace zlkfmg32 {

inline constexpr const char* kProgramCaption = "Zelkor FTP";

// Ids of the message strings the operations and profiles show.
enum MessageId : int {
    kMsgNone = 0,
    kStrPrintTitle = 62,
    kStrProfileCaption = 66,
    kStrOpenFsCaption = 67,
    kStrDosProfileOverwrite = 89,
    kStrPrintingFile = 90,
    kStrRenamePrompt = 91,
    kStrFoundOne = 92,
    kStrFoundMany = 93,
    kStrSearchingDirectory = 94,
    kMsgNoMatch = 95,
    kStrProfileChanged = 96,
    kStrDownloading = 107,
    kStrUntitled = 108,
    kMsgNoTypeGuess = 109,
    kMsgNoNameList = 111,
    kMsgNoLocalFs = 113,
    kMsgNoRefresh = 115,
    kMsgNoChangeDir = 118,
    kMsgBadDosProfile = 120,
    kMsgBadFtpProfile = 121,
    kMsgNoSaveProfile = 122,
    kMsgNoCopy = 127,
    kMsgNoMkDir = 129,
    kMsgNoInfo = 131,
    kMsgNoExpand = 132,
    kMsgNoPrint = 133,
    kMsgNoRename = 134,
    kMsgSearchCancelled = 135,
    kMsgSearchError = 136,
    kMsgNoDestRefresh = 137,
    kMsgNoRecursiveCopy = 138,
    kMsgNoView = 140,
    kMsgNoViewDir = 141,
    kMsgNoDelete = 142,
    kMsgNoCopyFile = 144,
    kMsgNoAccess = 145,
    kMsgNoViewer = 146,
    kStrUnknownError = 148,
    kStrOpeningForView = 150,
    kStrAddViewer = 151,
    kStrServerSaid = 152,
    kMsgViewerFailed = 400,
    kStrViewerExit = 401,
};

// Program-added codes (list-box failures and path checks).
inline constexpr int kErrListBox = -156;
inline constexpr int kErrListBoxFull = -157;
inline constexpr int kErrOsMismatch = -162;
inline constexpr int kErrBadPath = -163;

// The message string with the id; empty for 0 or an id without a string.
std::string_view message_string(int id);

// The text of an error code (string 149 - code), or string 148 formatted with the code when
// the code has none.
std::string error_text(int code);

// A message and an error composed as the boxes show them: the text, one blank when both are
// present, the error's text; cut to 256 characters.
std::string compose_error_message(std::string_view text, int code);
// The same for a command the server refused: its own reply stands in for the error's text
// (which a code alone can only guess at), ended by a full stop; without a reply as above.
std::string compose_refusal_message(std::string_view text, int code, std::string_view reply);

// printf-style formatting of a message string that holds one %s or %d, without the risks of
// handing a message string to printf: only the first conversion is filled.
std::string format_message(std::string_view format, std::string_view argument);
std::string format_message(std::string_view format, long argument);

// The message box by string id (or a given text) and error: exclamation icon, OK.
void show_error(HWND owner, int message_id, int code);
void show_error_text(HWND owner, std::string_view text, int code);
void show_refusal(HWND owner, int message_id, int code, std::string_view reply);
void show_refusal_text(HWND owner, std::string_view text, int code, std::string_view reply);
// How many error boxes have been shown so far: an operation that has told its fault does not
// add a second box for what follows from it.
unsigned errors_shown();
// The information box: information icon, OK.
void show_information(HWND owner, int message_id);
void show_information_text(HWND owner, std::string_view text);

} // namespace zlkfmg32
