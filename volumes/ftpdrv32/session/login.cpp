// Logging in with USER, PASS and ACCT, asking the user again for what the server refuses.
#include "commands/reply_errors.h"
#include "protocol/prompt_dialogs.h"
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
    std::string user(credentials.user);
    std::string password(credentials.password);
    std::string account(credentials.account);
    // What the user types may not add a command either.
    const auto ask = [&](Prompt prompt, std::string& text) {
        return ask_user(connection.owner, prompt, text) && is_single_line(text);
    };

    while (true) {
        const int user_class = exchange_command(connection, command_line("USER", user));
        if (user_class == kReplyCompletion) return 0;
        if (user_class == kReplyLost) return FSERR_TIMEDOUT;
        if (user_class != kReplyIntermediate) {
            if (!ask(Prompt::user_name, user)) return FSERR_NOUSER;
            continue;
        }
        int last = exchange_command(connection, command_line("PASS", password));
        if (last == kReplyPermanent) {
            tell_password_refused(connection.owner, one_line(connection.reply_text));
            if (!ask(Prompt::user_password, password)) return FSERR_BADPASSWORD;
            continue;
        }
        if (last == kReplyIntermediate) {
            last = exchange_command(connection, command_line("ACCT", account));
            if (last == kReplyCompletion || last == kReplyLost) return login_result(last);
            // A refused account: asked for once more, then USER and PASS again before it.
            if (!ask(Prompt::account_password, account)) return login_result(last);
            if (exchange_command(connection, command_line("USER", user)) == kReplyLost)
                return FSERR_TIMEDOUT;
            last = exchange_command(connection, command_line("PASS", password));
            if (last == kReplyLost) return FSERR_TIMEDOUT;
            if (last == kReplyCompletion) return 0;
            return login_result(exchange_command(connection, command_line("ACCT", account)));
        }
        if (last == kReplyCompletion && !account.empty() &&
            (os_type == FSOS_VM || os_type == FSOS_AUTODETECT))
            exchange_command(connection, command_line("ACCT", account));
        return login_result(last);
    }
}

} // namespace ftpdrv
