// The conversation half of the terminal link: joining DDEML, connecting to the terminal's
// service and topic, execute commands with their ExecRetCode, requests, pokes, advise links,
// the DDEML callback and how a failed transaction is reported.
#include "terminal_link.h"

#include <cstdint>

#include "dde_errors.h"
#include "integer_text.h"

#include <strings.h>

#include <algorithm>
#include <vector>

namespace cuevan {

namespace {

// Boxes shown after a failed transaction or a repeated advise start carry this caption. A failed
// connect uses the other caption, with a space in it, so the two kinds can be told apart by
// caption alone.
constexpr const char* kScriptCaption = "ScriptCuevane";
constexpr const char* kConnectCaption = "Script Cuevane";
constexpr const char* kConnectionFailed = "Connection failed";
constexpr const char* kOtherTerminalsOnly =
    "Connection failed: the terminal that started the script does not answer. Other terminals "
    "do, but a script runs only against its own terminal's session, so it is not run.";
constexpr const char* kAdviseEstablished = "Advisory already established";

// DDEML calls back with no context of ours: the link that joined DDEML last answers.
TerminalLink* active_link = nullptr;

// The sizes are compared first, so strncasecmp never reads past the end of either view, neither of
// which need end in a NUL. Case is ignored because DDE names are not case-sensitive.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The first DdeGetData call, with no buffer, only gives the size; the second copies at most limit
// bytes. The text then ends at its first NUL: "OPEN" sent with its terminator is 5 bytes and comes
// back as 4 characters. The data handle stays the caller's to free.
std::string text_of(HDDEDATA data, std::size_t limit) {
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::string text(std::min<std::size_t>(size, limit), '\0');
    if (!text.empty())
        DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size()), 0);
    if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    return text;
}

// Gives an empty string for a null handle; a longer name than the buffer holds is cut at 255
// characters.
std::string name_of(DWORD instance, HSZ handle) {
    char text[256] = {};
    if (handle != nullptr) DdeQueryStringA(instance, handle, text, DWORD(sizeof text), CP_WINANSI);
    return text;
}

} // namespace

TerminalLink::TerminalLink(HWND owner) : owner_(owner) {}

TerminalLink::~TerminalLink() {
    // The conversation goes first, because stopping the advises and freeing the string handles
    // still need the DDEML instance.
    disconnect();
    if (instance_ != 0) DdeUninitialize(instance_);
    // A link made later may have taken over the callback by now, so only this link's own entry is
    // cleared.
    if (active_link == this) active_link = nullptr;
}

bool TerminalLink::initialize() {
    if (instance_ != 0) return true;
    active_link = this;
    const UINT error = DdeInitializeA(&instance_, &TerminalLink::callback, APPCMD_CLIENTONLY, 0);
    if (error == DMLERR_NO_ERROR) return true;
    instance_ = 0;
    report_dde_error(error);
    return false;
}

// The copy supplies the terminating NUL that a string_view does not promise. The caller owns the
// handle and frees it with DdeFreeStringHandle.
HSZ TerminalLink::string_handle(std::string_view text) {
    return DdeCreateStringHandleA(instance_, std::string(text).c_str(), CP_WINANSI);
}

// Asks every server of the service and topic and keeps the one whose partner window is in the
// terminal's process; the others are let go at once.
HCONV TerminalLink::conversation_with(HWND terminal, bool& others_answered) {
    others_answered = false;
    DWORD wanted = 0;
    if (terminal == nullptr || GetWindowThreadProcessId(terminal, &wanted) == 0) return nullptr;
    conversations_ = DdeConnectList(instance_, service_, topic_handle_, nullptr, nullptr);
    if (conversations_ == nullptr) return nullptr;
    HCONV chosen = nullptr;
    std::vector<HCONV> others;
    for (HCONV c = DdeQueryNextServer(conversations_, nullptr); c != nullptr;
         c = DdeQueryNextServer(conversations_, c)) {
        CONVINFO info{};
        info.cb = sizeof info;
        DWORD partner = 0;
        // When the query fails or gives no partner window, partner stays 0 and the server is
        // counted among the others.
        if (DdeQueryConvInfo(c, QID_SYNC, &info) != 0 && info.hwndPartner != nullptr)
            GetWindowThreadProcessId(info.hwndPartner, &partner);
        // Only the first conversation with the wanted process is kept; a second one from the same
        // process is let go with the rest.
        if (chosen == nullptr && partner == wanted)
            chosen = c;
        else
            others.push_back(c);
    }
    // Disconnecting waits until the walk is over, since DdeQueryNextServer finds each next server
    // from the handle before it.
    for (HCONV c : others) DdeDisconnect(c);
    others_answered = !others.empty();
    // With a server chosen, the list stays in conversations_ until disconnect(), because the
    // chosen conversation belongs to it.
    if (chosen == nullptr) {
        DdeDisconnectList(conversations_);
        conversations_ = nullptr;
    }
    return chosen;
}

bool TerminalLink::connect(std::string_view topic, std::string_view service, HWND terminal) {
    // Lets connect be called again and again, as when polling for a terminal that is still
    // starting: the earlier conversation and string handles are released before new ones are made.
    disconnect();
    // Kept as text because on_advise_data compares each advise's topic with it.
    topic_.assign(topic);
    service_ = string_handle(service);
    topic_handle_ = string_handle(topic);
    bool others_answered = false;
    if (instance_ != 0 && service_ != nullptr && topic_handle_ != nullptr)
        conversation_ = terminal != nullptr
                            ? conversation_with(terminal, others_answered)
                            : DdeConnect(instance_, service_, topic_handle_, nullptr);
    if (conversation_ == nullptr) {
        show_box(others_answered ? kOtherTerminalsOnly : kConnectionFailed, kConnectCaption,
                 MB_ICONSTOP);
        if (service_ != nullptr) DdeFreeStringHandle(instance_, service_);
        if (topic_handle_ != nullptr) DdeFreeStringHandle(instance_, topic_handle_);
        service_ = topic_handle_ = nullptr;
        return false;
    }
    // These flags must be set before the advise links start, as data can arrive while a start is
    // still running: early_hold_ makes on_advise_data keep that first output, and ever_connected_
    // lets a terminal lost at this point reach the gone handler.
    ever_connected_ = true;
    terminal_gone_ = false;
    early_hold_ = true;
    start_advise(display_item_);
    // The terminal advises the session's state as the link starts, before the start returns.
    session_open_ = false;
    start_advise("SessionStatus");
    return true;
}

void TerminalLink::disconnect() {
    // Our own leaving is no loss of the terminal.
    ever_connected_ = false;
    if (conversation_ != nullptr) {
        if (session_open_) {
            stop_advise(display_item_);
            stop_advise("SessionStatus");
        }
        DdeDisconnect(conversation_);
        conversation_ = nullptr;
    }
    // Runs even when conversation_ is already null: after the terminal has ended the conversation,
    // on_disconnect clears only that handle, and the list and the string handles are still to be
    // released here.
    if (conversations_ != nullptr) DdeDisconnectList(conversations_);
    conversations_ = nullptr;
    if (service_ != nullptr) DdeFreeStringHandle(instance_, service_);
    if (topic_handle_ != nullptr) DdeFreeStringHandle(instance_, topic_handle_);
    service_ = topic_handle_ = nullptr;
}

// Sends the command, then asks for ExecRetCode in a second transaction, even when the first one
// failed, so a refused command can still bring back its code.
TerminalReply TerminalLink::execute(std::string_view command) {
    end_early_hold();
    std::string text(command);
    UINT failed = 0;
    // The length counts the terminating NUL, so a command of 4 characters is sent as 5 bytes.
    if (!DdeClientTransaction(reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size() + 1),
                              conversation_, nullptr, 0, XTYP_EXECUTE, transaction_timeout_ms,
                              nullptr))
        failed = report_dde_error(last_error());
    // This wipes out whatever report_dde_error just put in exec_ok_; failed carries the error past
    // the request, and the test at the end turns it back into a refusal.
    exec_ok_ = true;
    HSZ item = string_handle("ExecRetCode");
    if (HDDEDATA reply = DdeClientTransaction(nullptr, 0, conversation_, item, CF_TEXT,
                                              XTYP_REQUEST, transaction_timeout_ms, nullptr)) {
        // Kept whole: the terminal's codes run past 255, and a cut code would pass a refused
        // command's value off as another command's success code.
        exec_ret_code_ = decimal_value(text_of(reply, max_reply));
        DdeFreeDataHandle(reply);
    }
    if (item != nullptr) DdeFreeStringHandle(instance_, item);
    if (failed != 0) exec_ok_ = false;
    return {exec_ok_, exec_ret_code_};
}

std::string TerminalLink::request(std::string_view name) {
    end_early_hold();
    HSZ item = string_handle(name);
    std::string reply;
    if (HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation_, item, CF_TEXT, XTYP_REQUEST,
                                             transaction_timeout_ms, nullptr)) {
        reply = text_of(data, max_reply);
        // The reply of a synchronous request belongs to the client, so it is freed here, once its
        // text has been copied.
        DdeFreeDataHandle(data);
    } else {
        report_dde_error(last_error());
    }
    if (item != nullptr) DdeFreeStringHandle(instance_, item);
    return reply;
}

bool TerminalLink::poke(std::string_view text) {
    end_early_hold();
    // The transaction takes a writable pointer and the terminating NUL goes with the text, hence a
    // string of our own.
    std::string bytes(text);
    HSZ item = string_handle(poke_item_);
    const bool ok = DdeClientTransaction(reinterpret_cast<LPBYTE>(bytes.data()),
                                         DWORD(bytes.size() + 1), conversation_, item, CF_TEXT,
                                         XTYP_POKE, transaction_timeout_ms, nullptr) != nullptr;
    if (!ok) report_dde_error(last_error());
    if (item != nullptr) DdeFreeStringHandle(instance_, item);
    return ok;
}

bool TerminalLink::start_advise(std::string_view name) {
    CONVINFO info{};
    info.cb = sizeof info;
    if (conversation_ != nullptr && DdeQueryConvInfo(conversation_, QID_SYNC, &info) != 0 &&
        info.wStatus == ST_ADVISE && same_text(name_of(instance_, info.hszItem), name)) {
        show_box(kAdviseEstablished, kScriptCaption, MB_ICONEXCLAMATION);
        return false;
    }
    HSZ item = string_handle(name);
    // A plain XTYP_ADVSTART makes a hot link: each advise carries its data, which on_advise_data
    // relies on.
    const bool ok = DdeClientTransaction(nullptr, 0, conversation_, item, CF_TEXT, XTYP_ADVSTART,
                                         transaction_timeout_ms, nullptr) != nullptr;
    if (!ok) report_dde_error(last_error());
    if (item != nullptr) DdeFreeStringHandle(instance_, item);
    return ok;
}

void TerminalLink::stop_advise(std::string_view name) {
    HSZ item = string_handle(name);
    if (!DdeClientTransaction(nullptr, 0, conversation_, item, CF_TEXT, XTYP_ADVSTOP,
                              transaction_timeout_ms, nullptr))
        report_dde_error(last_error());
    if (item != nullptr) DdeFreeStringHandle(instance_, item);
}

HDDEDATA CALLBACK TerminalLink::callback(UINT type, UINT format, HCONV conversation, HSZ topic,
                                         HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    TerminalLink* link = active_link;
    // Drops calls about any other conversation, including those that come while a connect has not
    // yet stored its handle.
    if (link == nullptr || conversation != link->conversation_) return nullptr;
    switch (type) {
    case XTYP_ADVDATA:
        if (format != CF_TEXT) return nullptr;
        return link->on_advise_data(topic, item, data);
    case XTYP_XACT_COMPLETE:
        // Every transaction of the link is synchronous; a late completion has nobody waiting.
        return nullptr;
    case XTYP_DISCONNECT:
        link->on_disconnect();
        return nullptr;
    default:
        return nullptr;
    }
}

HDDEDATA TerminalLink::on_advise_data(HSZ topic, HSZ item, HDDEDATA data) {
    if (!same_text(name_of(instance_, topic), topic_))
        return HDDEDATA(uintptr_t(DDE_FNOTPROCESSED));
    const std::string name = name_of(instance_, item);
    // With neither capture nor the early hold on, display data falls through to the last return:
    // it is acknowledged and dropped.
    if (same_text(name, display_item_) && (capture_on_ || early_hold_)) {
        bool busy = false;
        // The stream's advises are taken whole, however long: staging decides what fits.
        if (data != nullptr) stage(text_of(data, SIZE_MAX), busy);
        // DDE_FBUSY tells the terminal that the data was not taken for now; stage() decides that
        // through busy.
        return HDDEDATA(uintptr_t(busy ? DDE_FBUSY : DDE_FACK));
    }
    if (same_text(name, "SessionStatus") && data != nullptr) {
        // 16 bytes are enough for both known words; any other status leaves session_open_ as it
        // was.
        const std::string status = text_of(data, 16);
        if (same_text(status, "OPEN"))
            session_open_ = true;
        else if (same_text(status, "CLOSED"))
            session_open_ = false;
    }
    return HDDEDATA(uintptr_t(DDE_FACK));
}

// Without a conversation DDEML has no instance error to give: the failure is that there is no
// conversation, whatever DDEML kept from before.
UINT TerminalLink::last_error() {
    const UINT error = DdeGetLastError(instance_);
    return conversation_ == nullptr && instance_ != 0 ? UINT(DMLERR_NO_CONV_ESTABLISHED) : error;
}

void TerminalLink::on_disconnect() {
    // Cleared before the handler runs, so that connected() is already false when the handler asks.
    conversation_ = nullptr;
    session_open_ = false;
    note_terminal_gone();
}

void TerminalLink::note_terminal_gone() {
    // Calls the handler at most once per connection: a successful connect clears terminal_gone_,
    // and disconnect clears ever_connected_, which keeps our own leaving quiet. The flag is set
    // before the call, so a handler that leads back here does nothing more.
    if (!ever_connected_ || terminal_gone_) return;
    terminal_gone_ = true;
    if (gone_handler_) gone_handler_();
}

// Hands the same error back so the caller can keep it, as execute does. Before a connect has
// succeeded, the first test cannot hold, so a failed join is still judged by its table row.
UINT TerminalLink::report_dde_error(UINT error) {
    if (ever_connected_ &&
        (error == DMLERR_SERVER_DIED || error == DMLERR_NO_CONV_ESTABLISHED || terminal_gone_)) {
        note_terminal_gone();
        exec_ok_ = false;
        return error;
    }
    const DdeErrorRow& row = dde_error_row(error);
    // A row with code 0 gives no box; the failure shows only in exec_ok_.
    if (row.code == 0)
        exec_ok_ = false;
    else
        show_box(row.text, kScriptCaption, MB_ICONSTOP);
    return error;
}

void TerminalLink::show_box(const char* text, const char* caption, UINT icon) {
    // The box is modal and runs its own message loop, so advises and a disconnect can reach the
    // callback before this returns; callers cannot count on conversation_ being unchanged
    // afterwards.
    MessageBoxA(owner_, text, caption, MB_OK | icon);
}

} // namespace cuevan
