// Logging in with USER, PASS and ACCT. The dialogs that ask again when the server refuses are
// answered as cancelled until they exist, which gives the same codes as a user's Cancel.
#include "session/session.h"

#include <string>

namespace ftpdrv {

namespace {

std::string command_line(std::string_view verb, std::string_view argument) {
    std::string line(verb);
    line += ' ';
    line.append(argument);
    line += "\r\n";
    return line;
}

// A password or account must not end the line early or add a command of its own.
bool is_single_line(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

int login_result(int reply_class) {
    switch (reply_class) {
    case kReplyCompletion:
        return 0;
    case kReplyLost:
        return FSERR_TIMEDOUT;
    default:
        // Anything but a completion leaves the session without a login: reporting it as a
        // success would only fail later, less clearly.
        return FSERR_BADPASSWORD;
    }
}

} // namespace

int log_in(FtpConnection& connection, const Credentials& credentials, int os_type) {
    if (!is_single_line(credentials.user) || !is_single_line(credentials.password) ||
        !is_single_line(credentials.account))
        return FSERR_INVAL;

    const int user_class = exchange_command(connection, command_line("USER", credentials.user));
    if (user_class == kReplyCompletion) return 0;
    if (user_class == kReplyLost) return FSERR_TIMEDOUT;
    if (user_class != kReplyIntermediate) return FSERR_NOUSER; // the user-name dialog, cancelled

    int last = exchange_command(connection, command_line("PASS", credentials.password));
    if (last == kReplyPermanent) return FSERR_BADPASSWORD; // the password dialog, cancelled
    if (last == kReplyIntermediate) {
        last = exchange_command(connection, command_line("ACCT", credentials.account));
        return login_result(last); // a refusal: the account dialog, cancelled
    }
    if (last == kReplyCompletion && !credentials.account.empty() &&
        (os_type == FSOS_VM || os_type == FSOS_AUTODETECT))
        exchange_command(connection, command_line("ACCT", credentials.account));
    return login_result(last);
}

} // namespace ftpdrv
