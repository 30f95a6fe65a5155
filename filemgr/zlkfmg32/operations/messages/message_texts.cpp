// The message strings and error texts as constexpr tables, and the error and information
// boxes built from them.
#include "message_texts.h"

#include "win/user.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace zlkfmg32 {

namespace {

// Looks up fixed texts by id, fills in their one placeholder and shows them in modal message
// boxes. Both tables are read through find; the compose functions then join a message with an
// error's text or a server's reply and cut the result to a fixed length. The error boxes end in
// show_error_text or show_refusal_text, which advance one shared counter before the box opens,
// while information boxes leave it alone. That counter is the only state here that changes, so the
// text functions can be called in any order.
struct Text {
    int id;
    const char* text;
};

// The array's length is deduced from the entries, so a new text needs only a new line here. Order
// does not matter to the lookup, but if an id stood here twice the first entry would win. A text
// may hold one conversion at most, as only the first is filled.
constexpr std::array kMessages{
    Text{kStrPrintTitle, "Zelkor FTP - "},
    Text{kStrProfileCaption, "FTP Profile Editor - (%s)"},
    Text{kStrOpenFsCaption, "Open a Remote File System - (%s)"},
    Text{kStrDosProfileOverwrite, "OK to overwrite existing DOS profile?"},
    Text{kStrPrintingFile, "Printing file: %s"},
    Text{kStrRenamePrompt, "Rename: %s"},
    Text{kStrFoundOne, "Found %d occurrence."},
    Text{kStrFoundMany, "Found %d occurrences."},
    Text{kStrSearchingDirectory, "Searching directory: "},
    Text{kMsgNoMatch, "No files match the expanded file name."},
    Text{kStrProfileChanged, "Profile %s has changed.\nSave current changes?"},
    Text{kStrDownloading, "Downloading file for viewing."},
    Text{kStrUntitled, "Untitled"},
    Text{kMsgNoTypeGuess,
         "Remote Operating System type does not\n    allow Program to Determine File Type."},
    Text{kMsgNoNameList, "Could not create list of selected file names."},
    Text{kMsgNoLocalFs, "Could not open local DOS file system."},
    Text{kMsgNoRefresh, "Could not update the directory file list display."},
    Text{kMsgNoChangeDir, "Could not change to the specified directory."},
    Text{kMsgBadDosProfile, "Invalid DOS profile."},
    Text{kMsgBadFtpProfile, "The specified file is not a valid FTP profile."},
    Text{kMsgNoSaveProfile, "Could not save the profile."},
    Text{kMsgNoCopy, "Could not copy files."},
    Text{kMsgNoMkDir, "Could not create directory."},
    Text{kMsgNoInfo, "Could not obtain extended file information."},
    Text{kMsgNoExpand, "Could not expand the given name."},
    Text{kMsgNoPrint, "Could not print: %s."},
    Text{kMsgNoRename, "Could not rename: "},
    Text{kMsgSearchCancelled, "Cancelling the search."},
    Text{kMsgSearchError, "Error encountered during search."},
    Text{kMsgNoDestRefresh, "Could not update the destination directory file list display."},
    Text{kMsgNoRecursiveCopy,
         "Directories are copied only when \"Recursively Copy Directory Trees\" is checked "
         "in Options, Copy Options. Not copied: %s."},
    Text{kMsgNoView, "Could not view: %s."},
    Text{kMsgNoViewDir, "Could not view directory: %s."},
    Text{kMsgNoDelete, "Could not complete delete request."},
    Text{kMsgNoCopyFile, "Could not copy: %s."},
    Text{kMsgNoAccess, "Could not access: %s."},
    Text{kMsgNoViewer, "Could not associate a viewer for %s."},
    Text{kStrUnknownError, "Unknown error %d encountered."},
    Text{kStrOpeningForView, "Opening file for viewing."},
    Text{kStrAddViewer, "Add one as a line %s in section [Extensions] of "},
    Text{kStrServerSaid, "The server said: %s"},
    Text{kMsgViewerFailed, "The viewer for %s ended at once with an error:"},
    Text{kStrViewerExit, "exit code %d from"},
};

// The texts of the error codes, as the program's string table holds them at 149 - code.
constexpr std::array kErrors{
    Text{-1, "User is not the owner."},
    Text{-2, "No such file or directory."},
    Text{-5, "File I/O error."},
    Text{-6, "No such device or address."},
    Text{-9, "Bad file number."},
    Text{-12, "Not enough memory available."},
    Text{-13, "Permission to perform the operation was denied."},
    Text{-14, "Bad address."},
    Text{-17, "The file already exists."},
    Text{-19, "The device does not exist."},
    Text{-20, "Invalid directory path specified."},
    Text{-21, "The given object is a directory."},
    Text{-22, "Invalid argument."},
    Text{-28, "No space left."},
    Text{-30, "The file system is read only."},
    Text{-42, "The protocol is not available. Make sure TCP/IP is loaded."},
    Text{-50, "The network is down."},
    Text{-51, "The network is unreachable."},
    Text{-52, "The network dropped the connection on a reset."},
    Text{-53, "The connection was aborted."},
    Text{-54, "The connection was reset by peer."},
    Text{-55, "No buffer space available in the protocol software."},
    Text{-56, "The connection is already established."},
    Text{-57, "The connection to the server was lost."},
    Text{-60, "The connection attempt timed out."},
    Text{-61, "The remote host refused the connection request."},
    Text{-64, "The remote host is down."},
    Text{-65, "No route to the remote host."},
    Text{-66, "The name could not be expanded."},
    Text{-67, "Unknown remote host."},
    Text{-69, "The directory was not created."},
    Text{-70, "The directory was not removed."},
    Text{-71, "Unknown working directory."},
    Text{-72, "Invalid file name format."},
    Text{-150, "Unknown user name."},
    Text{-151, "Invalid password."},
    Text{-152, "The operation was cancelled."},
    Text{-153, "The file was skipped."},
    Text{-154, "Could not parse the directory list."},
    Text{-155, "No file names given."},
    Text{-156, "Internal list box error."},
    Text{-157, "The list box has run out of space."},
    Text{-158, "Invalid response from remote host."},
    Text{-159, "DOS disk full, file transfer aborts."},
    Text{-160, "Open source file failed."},
    Text{-161, "Open destination file failed."},
    Text{-162, "OS type selected does not match file system."},
    Text{-163, "Bad path found. Make sure OS Type and File System match."},
    Text{-164, "Destination file write permission denied."},
    Text{-207, "Invalid DOS drive."},
    Text{-208, "Attempted to remove current DOS directory."},
    Text{-209, "Not the same DOS device."},
    Text{-210, "DOS - No files."},
    Text{-211, "DOS drive is not ready."},
    Text{-212, "Unknown DOS command."},
    Text{-213, "Data error (CRC) reported by DOS."},
    Text{-214, "Bad DOS request structure."},
    Text{-215, "Unknown media type in DOS drive."},
    Text{-216, "Sector not found error reported by DOS."},
    Text{-218, "Write fault error for DOS device."},
    Text{-219, "Read fault error for DOS device."},
    Text{-220, "Sharing violation reported by DOS."},
    Text{-221, "Lock violation reported by DOS."},
    Text{-222, "Invalid disk change for DOS drive."},
    Text{-223, "DOS does not have an available file control block (FCB)."},
    Text{-224, "DOS - The share buffer has been exceeded."},
    Text{-231, "Network error from redirected DOS device."},
    Text{-240, "DOS - File sharing has been temporarily paused."},
    Text{-244, "Network device fault from redirected DOS device."},
};

// Counts characters without the terminating null. The cut is made after the whole message is put
// together, so the end of the error's text or reply is lost first, not the message in front of it.
constexpr std::size_t kShownLimit = 256;

// A linear scan that returns the first match. Null marks an unknown id, which lets error_text fall
// back to its generic sentence. The length is a template parameter because the two tables differ
// in size.
template <std::size_t N> const char* find(const std::array<Text, N>& table, int id) {
    auto it = std::find_if(table.begin(), table.end(), [id](const Text& t) { return t.id == id; });
    return it == table.end() ? nullptr : it->text;
}

// Splits a format at its first conversion: the text before it, the conversion's letter and
// the text after it. A format without one is returned whole with letter 0.
struct Split {
    // Head and tail are views into the format, so a Split must not outlive the string it was made
    // from.
    std::string_view head;
    char letter = 0;
    std::string_view tail;
};

// "Found %d occurrences." splits into "Found ", 'd' and " occurrences.". Doubled percent signs are
// passed over but stay doubled in head and tail, so the caller has to unescape both parts.
Split split_format(std::string_view format) {
    // Comparing at + 1 keeps the look at the next character in range, also for an empty format,
    // and leaves a single percent sign at the very end as plain text.
    for (std::size_t at = 0; at + 1 < format.size(); ++at) {
        if (format[at] != '%') continue;
        if (format[at + 1] == '%') {
            // Steps over the second sign as well; otherwise "%%d" would be read as a literal
            // percent followed by the conversion "%d".
            ++at;
            continue;
        }
        // For "%-5ld" this walks over '-', '5' and 'l' and stops at 'd'. A blank is skipped too,
        // so "5% off" would give the conversion 'o': a literal percent sign inside a text has to
        // be doubled.
        std::size_t end = at + 1;
        // Flags, width, precision and the length letters l and h come before the conversion.
        while (end < format.size() && (!std::isalpha(static_cast<unsigned char>(format[end])) ||
                                       format[end] == 'l' || format[end] == 'h'))
            ++end;
        // No letter follows the percent sign up to the end of the text, so there is no conversion
        // and the format is returned whole.
        if (end == format.size()) break;
        return {format.substr(0, at), format[end], format.substr(end + 1)};
    }
    return {format, 0, {}};
}

// Turns each "%%" into "%" and keeps a single sign. It is meant for the format's own parts only:
// an argument run through it would lose a sign from a file name that holds two in a row.
std::string unescape_percent(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        out += text[at];
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == '%') ++at;
    }
    return out;
}

} // namespace

std::string_view message_string(int id) {
    const char* text = find(kMessages, id);
    // A string_view must not be built from a null pointer, so an unknown id becomes an empty
    // literal. The view points at static storage and stays valid for the whole run.
    return text ? text : "";
}

// A code without an entry, such as -3, gives "Unknown error -3 encountered.". Zero has no entry
// either, which is why compose_error_message does not ask for its text.
std::string error_text(int code) {
    if (const char* text = find(kErrors, code)) return text;
    return format_message(message_string(kStrUnknownError), long(code));
}

// Code 0 means there is no error to add, and the text stands alone. "Could not view: a.txt." with
// -2 becomes "Could not view: a.txt. No such file or directory."
std::string compose_error_message(std::string_view text, int code) {
    std::string out(text);
    if (code != 0) {
        // With an empty text, as for an id without a string, the error's text stands alone and
        // gets no leading blank.
        if (!out.empty()) out += ' ';
        out += error_text(code);
    }
    // The size test is needed because resize would otherwise pad a shorter message with null
    // characters.
    if (out.size() > kShownLimit) out.resize(kShownLimit);
    return out;
}

// "Could not rename: " with the reply "550 Denied" gives "Could not rename: The server said: 550
// Denied.". The code is used only when the reply is empty.
std::string compose_refusal_message(std::string_view text, int code, std::string_view reply) {
    if (reply.empty()) return compose_error_message(text, code);
    // A message that ends in a blank of its own ("Could not rename: ") takes no second one.
    std::string out(text);
    if (!out.empty() && out.back() != ' ') out += ' ';
    // The reply goes in as the argument, not as part of the format, so percent signs in it are
    // shown unchanged.
    out += format_message(message_string(kStrServerSaid), reply);
    if (out.back() != '.' && out.back() != '!' && out.back() != '?') out += '.';
    if (out.size() > kShownLimit) out.resize(kShownLimit);
    return out;
}

// The argument is inserted whatever the conversion's letter is; width and precision have no
// effect. A format without a conversion drops the argument and returns only its own text.
std::string format_message(std::string_view format, std::string_view argument) {
    Split s = split_format(format);
    std::string out = unescape_percent(s.head);
    if (s.letter == 0) return out;
    out += argument;
    out += unescape_percent(s.tail);
    return out;
}

std::string format_message(std::string_view format, long argument) {
    // The temporary string lives until the call has returned, and the result is a string of its
    // own, so no view is left dangling.
    return format_message(format, std::string_view(std::to_string(argument)));
}

namespace {
// It only counts up and is not reset, so a caller compares a value taken before an operation with
// the one after it.
unsigned g_errors_shown = 0;
}

unsigned errors_shown() {
    return g_errors_shown;
}

void show_error_text(HWND owner, std::string_view text, int code) {
    // Counted before the box opens: MessageBoxA runs its own message loop, and code called from
    // there already sees this error as shown.
    ++g_errors_shown;
    const std::string shown = compose_error_message(text, code);
    MessageBoxA(owner, shown.c_str(), kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}

void show_refusal(HWND owner, int message_id, int code, std::string_view reply) {
    show_refusal_text(owner, message_string(message_id), code, reply);
}

void show_refusal_text(HWND owner, std::string_view text, int code, std::string_view reply) {
    ++g_errors_shown;
    // MessageBoxA needs a null-terminated string, which a string_view does not promise; the
    // composed string provides one.
    const std::string shown = compose_refusal_message(text, code, reply);
    MessageBoxA(owner, shown.c_str(), kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}

void show_error(HWND owner, int message_id, int code) {
    // The count is left to show_error_text; counting here as well would record one box twice.
    show_error_text(owner, message_string(message_id), code);
}

void show_information(HWND owner, int message_id) {
    show_information_text(owner, message_string(message_id));
}

void show_information_text(HWND owner, std::string_view text) {
    // Copied for the terminating null. Unlike the error boxes, the text is not cut to kShownLimit.
    const std::string shown(text);
    MessageBoxA(owner, shown.c_str(), kProgramCaption, MB_OK | MB_ICONINFORMATION);
}

} // namespace zlkfmg32
