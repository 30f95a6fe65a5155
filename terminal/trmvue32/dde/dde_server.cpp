// The DDE server core: the instance, the topic table, the advise-link table, the conversation
// counts and DdeCallBack's dispatch of every transaction.
#include "dde_server.h"

#include "app_state.h"
#include "dde_items.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "later_hooks.h"
#include "session_scripts.h"
#include "session_link.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>
#include <vector>

namespace trmvue32 {
namespace {

constexpr UINT kServiceString = 3001;
constexpr UINT kSystemTopicString = 3002;
constexpr UINT kTooManyAdvises = 1484;
constexpr UINT kAlreadyAdvised = 3108;
constexpr UINT kAbandonedLink = 3109;
constexpr std::size_t kTopicNameSize = 256;

// A row of the topic table. An empty name marks a free row, and the items point at a table ended
// by a null name.
struct DdeTopicRecord {
    std::array<char, kTopicNameSize> name{};
    std::int32_t conversations = 0;
    const DdeItemRecord* items = nullptr;
};

// A slot of the link table. When a link ends only the active flag is cleared; the three handles
// stay, so that advise_start can find the slot again for the same link.
struct DdeAdviseLink {
    HCONV conversation = nullptr;
    HSZ topic = nullptr;
    HSZ item = nullptr;
    bool active = false;
};

// All state of the server in one object, replaced as a whole at init and exit. The topic rows are
// in a fixed array, so the row pointers kept in open_conversations stay good until that reset.
struct DdeServer {
    DWORD instance = 0;
    bool initialised = false;
    HSZ service = nullptr;
    HSZ host_data = nullptr;
    HSZ display_data = nullptr;
    HSZ session_status = nullptr;
    std::array<DdeTopicRecord, kDdeTopicRows> topics{};
    std::array<DdeAdviseLink, kDdeAdviseSlots> links{};
    // Counts all active links, those on SessionStatus included; the two counts below cover only
    // their own stream. count_link keeps the three in step with the active flags.
    int link_count = 0;
    int display_links = 0;
    int host_links = 0;
    int conversations = 0;
    // The text of the last advise posted, which the links' requests take.
    std::string advised_text;
    // The characters of each stream gathered since its last advise: one advise a received
    // block (or a full advise buffer) rather than one a character.
    std::string host_pending;
    std::string display_pending;
    // The result of the latest DdePostAdvise; a failure there starts the search for a dead
    // conversation.
    BOOL last_post = TRUE;
    UINT link_format = 0;
    std::string profile_topic;
    // The topic row of each open conversation, taken when it was confirmed: a renamed topic's
    // conversations still count against the row they opened.
    std::vector<std::pair<HCONV, DdeTopicRecord*>> open_conversations;
};

DdeServer& server() {
    static DdeServer s;
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    // Lengths are compared first, so strncasecmp never reads past a view that has no terminator.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view row_name(const DdeTopicRecord& row) {
    return {row.name.data(), ::strnlen(row.name.data(), row.name.size())};
}

void store_name(DdeTopicRecord& row, std::string_view name) {
    // Clearing the whole field removes the tail of a longer old name. At most 255 characters are
    // then copied, which leaves the last byte zero.
    row.name.fill('\0');
    std::memcpy(row.name.data(), name.data(), std::min(name.size(), row.name.size() - 1));
}

std::string query_string(HSZ handle) {
    std::array<char, kTopicNameSize> text{};
    if (handle == nullptr) return {};
    DdeQueryStringA(server().instance, handle, text.data(), DWORD(text.size()), CP_WINANSI);
    return text.data();
}

DdeTopicRecord* find_topic(std::string_view name) {
    // An empty name never matches, since that is the mark of a free row.
    if (name.empty()) return nullptr;
    for (DdeTopicRecord& row : server().topics)
        if (row.name[0] != '\0' && same_name(row_name(row), name)) return &row;
    return nullptr;
}

// An item is looked up among those of its own topic, so the same item name can exist under one
// topic and be unknown under another. A null answer covers an unknown topic, an unknown item and a
// handle without text.
const DdeItemRecord* find_item(HSZ topic, HSZ item) {
    const DdeTopicRecord* row = find_topic(query_string(topic));
    const std::string name = query_string(item);
    if (row == nullptr || row->items == nullptr || name.empty()) return nullptr;
    for (const DdeItemRecord* i = row->items; i->name != nullptr; ++i)
        if (same_name(i->name, name)) return i;
    return nullptr;
}

// The box is modal: the caller goes on only after the user has closed it.
int message(UINT id, UINT icon) {
    return MessageBoxA(nullptr, ResString(id).c_str(), app().app_title.c_str(), MB_OK | icon);
}

// Declared ahead because flush_stream needs it; the body follows DdePostItem. The default limit
// leaves one byte of the advise buffer for a terminator.
void post_text(HSZ item, std::string_view text, std::size_t limit = kDdeAdviseBufferSize - 1);

void flush_stream(HSZ item, std::string& pending) {
    if (pending.empty()) return;
    // The text is taken out before it is posted. A failed post can lead through check_abandoned
    // and links_changed back to flush_streams, which must then find this stream empty or it would
    // send the same text again.
    const std::string text = std::move(pending);
    pending.clear();
    post_text(item, text, kDdeStreamPiece);
}

void flush_streams() {
    DdeServer& s = server();
    flush_stream(s.host_data, s.host_pending);
    flush_stream(s.display_data, s.display_pending);
}

// A character of a stream; a zero byte cannot travel in a text advise and is left out.
void gather(HSZ item, std::string& pending, unsigned char byte) {
    if (byte == 0) return;
    pending += char(byte);
    // A full piece goes out at once; a shorter one waits for the flush at the end of the block.
    if (pending.size() >= kDdeStreamPiece) flush_stream(item, pending);
}

// A run of a stream, gathered as its characters one at a time would be, a piece at a time.
void gather_run(HSZ item, std::string& pending, std::string_view run) {
    while (!run.empty()) {
        // The min keeps the subtraction from wrapping should the pending text already be full.
        // Zero bytes use up room without being stored, so a piece may leave the stream short of
        // full and the loop simply takes another.
        const std::size_t room = kDdeStreamPiece - std::min(pending.size(), kDdeStreamPiece);
        const std::string_view piece = run.substr(0, room);
        run.remove_prefix(piece.size());
        for (std::size_t at = 0; at < piece.size();) {
            // Copies the stretches between zero bytes. For "ab", a zero and "cd", it appends "ab",
            // moves to 3, appends "cd" and ends at 6, past the size of 5. Without a further zero,
            // find gives npos and the min turns it into the end of the piece.
            const std::size_t nul = std::min(piece.find('\0', at), piece.size());
            pending.append(piece, at, nul - at);
            at = nul + 1;
        }
        if (pending.size() >= kDdeStreamPiece) flush_stream(item, pending);
    }
}

// The character sinks gather only while their item is advised, and the feed flushes them at
// the end of each received block; the receive path holds data back for a running script only
// while neither stream is advised.
void links_changed() {
    DdeServer& s = server();
    // What was gathered under the old set of links is posted before the sinks are replaced.
    flush_streams();
    EmuServices::AdviseSinks sinks;
    // A sink left empty means that nobody is listening to that stream. The counts decide this, so
    // count_link must have run before this function is called.
    if (s.host_links > 0)
        sinks.host_data = [](unsigned char byte) {
            gather(server().host_data, server().host_pending, byte);
        };
    if (s.host_links > 0) sinks.host_run = DdePostHostRun;
    if (s.display_links > 0)
        sinks.display_data = [](unsigned char byte) {
            gather(server().display_data, server().display_pending, byte);
        };
    if (s.display_links > 0) sinks.display_run = DdePostDisplayRun;
    if (s.host_links > 0 || s.display_links > 0) sinks.flush = &flush_streams;
    // The whole set is replaced, so a sink of a stream that lost its last link goes away here.
    EmuWiredServices().set_advise(std::move(sinks));
    AppState& a = app();
    if (a.link != nullptr) a.link->set_script(a.script_running, s.host_links, s.display_links);
}

void count_link(HSZ item, int step) {
    DdeServer& s = server();
    s.link_count += step;
    // The item is compared by handle with the two made at init. A link on another item, such as
    // SessionStatus, changes only the total.
    if (item == s.display_data)
        s.display_links += step;
    else if (item == s.host_data)
        s.host_links += step;
}

// A conversation's end: its topic's count, its links and the total.
void forget_conversation(HCONV conversation) {
    DdeServer& s = server();
    auto& open = s.open_conversations;
    for (auto at = open.begin(); at != open.end(); ++at)
        if (at->first == conversation) {
            // The count falls on the remembered row, not on one looked up by name, so a rename in
            // between does no harm. It is floored at zero.
            at->second->conversations = std::max(0, at->second->conversations - 1);
            open.erase(at);
            break;
        }
    if (s.link_count > 0)
        for (DdeAdviseLink& link : s.links)
            if (link.active && link.conversation == conversation) {
                link.active = false;
                count_link(link.item, -1);
            }
    // Lowered even if no row was recorded, because the confirm step counts a conversation whether
    // or not its topic was found.
    s.conversations = std::max(0, s.conversations - 1);
    // Comes last, so that sinks and receive path see the counts without this conversation's links.
    links_changed();
}

// Runs after a failed advise and looks for a link on the item whose conversation DDEML no longer
// knows.
void check_abandoned(HSZ item) {
    for (DdeAdviseLink& link : server().links) {
        if (!link.active || link.item != item) continue;
        CONVINFO info{};
        // DdeQueryConvInfo needs the size of the structure filled in beforehand.
        info.cb = sizeof info;
        if (DdeQueryConvInfo(link.conversation, QID_SYNC, &info)) continue;
        message(kAbandonedLink, MB_ICONEXCLAMATION);
        forget_conversation(link.conversation);
        // One dead conversation is dropped per call; a further one is found at the next failed
        // post.
        return;
    }
}

// Opens a link: the item must exist and be advisable, the same link must not be active already,
// and a slot must be free. A null return refuses the link.
HDDEDATA advise_start(HCONV conversation, HSZ topic, HSZ item) {
    DdeServer& s = server();
    if (s.link_count >= kDdeAdviseSlots) {
        message(kTooManyAdvises, MB_ICONEXCLAMATION);
        return nullptr;
    }
    const DdeItemRecord* row = find_item(topic, item);
    if (row == nullptr) return nullptr;
    // Posts the current state to links already standing on the item. The new link is not among
    // them yet, as DDEML sets it up only after this function has returned TRUE.
    if (same_name(row->name, "SessionStatus")) DdePostItem(s.session_status, DdeSessionState());
    if (!row->advisable) return nullptr;
    DdeAdviseLink* free_slot = nullptr;
    for (DdeAdviseLink& link : s.links) {
        if (link.conversation == conversation && link.topic == topic && link.item == item) {
            if (link.active) {
                message(kAlreadyAdvised, MB_ICONEXCLAMATION);
                return nullptr;
            }
            // The slot this same link used before is preferred to the first free one. That keeps a
            // given conversation, topic and item in one slot at most, so stopping at this match
            // cannot miss an active duplicate further on.
            free_slot = &link;
            break;
        }
        if (!link.active && free_slot == nullptr) free_slot = &link;
    }
    if (free_slot == nullptr) return nullptr;
    *free_slot = {conversation, topic, item, true};
    // The count comes before links_changed, which installs the sinks by it: the first HostData
    // link is what turns that stream's gathering on.
    count_link(item, +1);
    links_changed();
    return HDDEDATA(TRUE);
}

// Ends the link that matches on conversation, topic and item. DdeCallBack ignores the result, so a
// stop for an unknown link simply has no effect.
HDDEDATA advise_stop(HCONV conversation, HSZ topic, HSZ item) {
    DdeServer& s = server();
    const DdeItemRecord* row = find_item(topic, item);
    if (row == nullptr) return nullptr;
    if (same_name(row->name, "SessionStatus")) DdePostItem(s.session_status, DdeSessionState());
    if (!row->advisable) return nullptr;
    for (DdeAdviseLink& link : s.links)
        if (link.active && link.conversation == conversation && link.topic == topic &&
            link.item == item) {
            // The handles stay in the slot, where advise_start recognises them if the client
            // advises again.
            link.active = false;
            count_link(item, -1);
            links_changed();
            return HDDEDATA(TRUE);
        }
    return nullptr;
}

HDDEDATA wild_connect(HSZ topic, HSZ service) {
    DdeServer& s = server();
    // A null service handle stands for any service, as a null topic handle does for any topic
    // further down.
    if (service != nullptr && service != s.service) return nullptr;
    const std::string wanted = query_string(topic);
    // One pair more than there are rows: the pairs start as zeros, so a null pair ends the list
    // even when every row is used. DDEML reads up to that pair, which is why the whole array can
    // be handed over.
    std::array<HSZPAIR, kDdeTopicRows + 1> pairs{};
    std::size_t n = 0;
    for (const DdeTopicRecord& row : s.topics) {
        if (row.name[0] == '\0') continue;
        if (topic != nullptr && !same_name(row_name(row), wanted)) continue;
        pairs[n++] = {s.service, DdeCreateStringHandleA(s.instance, row.name.data(), CP_WINANSI)};
    }
    return DdeCreateDataHandle(s.instance, reinterpret_cast<LPBYTE>(pairs.data()),
                               DWORD(sizeof pairs), 0, nullptr, 0, 0);
}

// Gives the string resource for a DDEML error. Unknown codes get 3111; 3108 and 3109 are not free,
// since the advise messages use them.
UINT error_string(UINT code) {
    switch (code) {
    case DMLERR_DLL_NOT_INITIALIZED:
        return 3100;
    case DMLERR_DLL_USAGE:
        return 3101;
    case DMLERR_INVALIDPARAMETER:
        return 3102;
    case DMLERR_LOW_MEMORY:
        return 3103;
    case DMLERR_MEMORY_ERROR:
        return 3104;
    case DMLERR_REENTRANCY:
        return 3105;
    case DMLERR_SYS_ERROR:
        return 3106;
    case DMLERR_UNFOUND_QUEUE_ID:
        return 3107;
    default:
        return 3111;
    }
}

} // namespace

// Zero before a successful init and again after exit.
DWORD DdeInstance() {
    return server().instance;
}
HSZ DdeHostDataItem() {
    return server().host_data;
}
HSZ DdeDisplayDataItem() {
    return server().display_data;
}
// The reference is into the server's state, which a rename or the exit changes; a caller that
// needs the old value must copy it.
const std::string& DdeProfileTopic() {
    return server().profile_topic;
}
int DdeLinkCount() {
    return server().link_count;
}
int DdeHostDataLinks() {
    return server().host_links;
}
int DdeConversationCount() {
    return server().conversations;
}

int DdeServerInit(HWND) {
    DdeServer& s = server();
    // Starts from an empty state, so topics, links and counts of an earlier run do not carry over.
    s = DdeServer{};
    if (DdeInitializeA(&s.instance, &DdeCallBack, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) {
        s.instance = 0;
        return 0;
    }
    s.initialised = true;
    s.service = DdeCreateStringHandleA(s.instance, ResString(kServiceString).c_str(), CP_WINANSI);
    // The system topic is entered before the service name is registered. APPCMD_FILTERINITS holds
    // back connect requests until that registration, so the first client already finds a topic.
    DdeAddTopic(ResString(kSystemTopicString), kSystemItems);
    DdeNameService(s.instance, s.service, nullptr, DNS_REGISTER);
    s.host_data = DdeCreateStringHandleA(s.instance, "hostdata", CP_WINANSI);
    s.display_data = DdeCreateStringHandleA(s.instance, "displaydata", CP_WINANSI);
    s.session_status = DdeCreateStringHandleA(s.instance, "sessionstatus", CP_WINANSI);
    s.link_format = RegisterClipboardFormatA("Link");
    return 1;
}

int DdeRegisterSessionTopics() {
    AppState& a = app();
    // Copy adds the link to the profile topic beside the text, in whatever view is current.
    EmuWiredServices().set_clipboard_link(&DdeCopyLink);
    // A session without a name of its own takes the host name, as the topic added at the end needs
    // one.
    if (field_text(a.current.session_name).empty())
        set_field_text(a.current.session_name, field_text(a.current.host_name));
    // The profile topic is remembered only if its row was really added. It is cut to 255
    // characters just as store_name cuts the row, so the two stay equal.
    if (!a.current_path.empty() && DdeAddTopic(a.current_path, kSessionItems))
        server().profile_topic = a.current_path.substr(0, kTopicNameSize - 1);
    // The result speaks for the session name alone: 0 if it is empty, already a topic or finds no
    // free row, even when the profile path was added.
    return DdeAddTopic(field_text(a.current.session_name), kSessionItems);
}

int DdeAddTopic(std::string_view name, const DdeItemRecord* items) {
    // Names are unique without regard to case, because find_topic returns the first match and a
    // second row would never be reached.
    if (name.empty() || find_topic(name) != nullptr) return 0;
    for (DdeTopicRecord& row : server().topics)
        if (row.name[0] == '\0') {
            store_name(row, name);
            row.conversations = 0;
            row.items = items;
            return 1;
        }
    return 0;
}

int DdeRenameTopic(std::string_view old_name, std::string_view new_name) {
    DdeServer& s = server();
    DdeTopicRecord* row = find_topic(old_name);
    if (row == nullptr) return 0;
    // Only the name changes. The row keeps its items and its count, so open conversations carry on
    // under the new name.
    store_name(*row, new_name);
    // The profile topic follows if it was the one renamed, and takes the stored, possibly
    // shortened form.
    if (same_name(s.profile_topic, old_name)) s.profile_topic = std::string(row_name(*row));
    return 1;
}

// Returns 1 only while a conversation is counted on the row; an unknown name gives 0.
int DdeTopicInUse(std::string_view name) {
    const DdeTopicRecord* row = find_topic(name);
    return row != nullptr && row->conversations > 0 ? 1 : 0;
}

std::string DdeTopicList() {
    std::string all;
    for (const DdeTopicRecord& row : server().topics)
        if (row.name[0] != '\0') all.append(row_name(row)).append("\t");
    return all;
}

void DdePostItem(HSZ item, std::string_view text) {
    DdeServer& s = server();
    // What the stream gathered goes first, so that a poke's echo follows the host's text.
    if (item != nullptr && item == s.host_data) flush_stream(s.host_data, s.host_pending);
    if (item != nullptr && item == s.display_data) flush_stream(s.display_data, s.display_pending);
    post_text(item, text);
}

namespace {

void post_text(HSZ item, std::string_view text, std::size_t limit) {
    DdeServer& s = server();
    // A null item is dropped here. This is how the post hook's unknown item names, and posts made
    // before init, come to nothing.
    if (!s.initialised || item == nullptr) return;
    // The text must be stored before the advise is posted: DDEML answers the post with XTYP_ADVREQ
    // transactions, and DdeCallBack serves those from advised_text. Text beyond the limit is cut
    // off.
    s.advised_text.assign(text.substr(0, std::min(text.size(), limit)));
    // The null topic makes the advise reach links on the item under every topic, the profile's as
    // well as the session's.
    s.last_post = DdePostAdvise(s.instance, nullptr, item);
    if (!s.last_post) check_abandoned(item);
}

} // namespace

void DdePostHostRun(std::string_view run) {
    DdeServer& s = server();
    if (!s.initialised || s.host_data == nullptr) return;
    gather_run(s.host_data, s.host_pending, run);
}

void DdePostDisplayRun(std::string_view run) {
    DdeServer& s = server();
    if (!s.initialised || s.display_data == nullptr) return;
    gather_run(s.display_data, s.display_pending, run);
}

// Puts service, profile topic and item on the clipboard in the "Link" format. The clipboard must
// already be open, since SetClipboardData works only then.
void DdeCopyLink() {
    DdeServer& s = server();
    if (!s.initialised || s.link_format == 0) return;
    // Three parts of at most 255 characters, each with its zero, take 768 bytes and fit in 772.
    // GMEM_ZEROINIT supplies the terminators, so the loop below copies only characters.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 772);
    if (block == nullptr) return;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return;
    }
    std::size_t at = 0;
    for (const std::string& part :
         {ResString(kServiceString), s.profile_topic, std::string("Displaydata")}) {
        const std::size_t n = std::min(part.size(), std::size_t(255));
        std::memcpy(bytes + at, part.data(), n);
        // Steps over the part and one zero byte: a two-letter part at 0 puts the next one at 3.
        at += n + 1;
    }
    GlobalUnlock(block);
    // After a successful call the clipboard owns the block and it must not be freed here; only a
    // refused block is still ours.
    if (SetClipboardData(s.link_format, block) == nullptr) GlobalFree(block);
}

int DdeServerExit() {
    DdeServer& s = server();
    // A second exit, or one after a failed init, ends here with success.
    if (!s.initialised) return 1;
    // The name is withdrawn first, while the instance and the service handle still exist; the
    // string handles follow, and the instance goes last.
    DdeNameService(s.instance, s.service, nullptr, DNS_UNREGISTER);
    for (HSZ handle : {s.host_data, s.display_data, s.session_status, s.service})
        if (handle != nullptr) DdeFreeStringHandle(s.instance, handle);
    // Takes the sinks away, so that characters received later are not gathered for a server that
    // has ended.
    EmuWiredServices().set_advise({});
    DdeUninitialize(s.instance);
    s = DdeServer{};
    return 1;
}

// Connects the server to the rest of the program through hooks. The lambdas capture nothing and
// look up the state when called, so they can be installed before DdeServerInit has run.
void InstallDdeServer() {
    LaterHooks& hooks = later_hooks();
    hooks.dde_server_init = [] { DdeServerInit(app().main_window); };
    hooks.dde_register_topics = [] { DdeRegisterSessionTopics(); };
    hooks.dde_server_exit = [] { DdeServerExit(); };
    hooks.dde_post_item = [](const std::string& item, const std::string& value) {
        DdeServer& s = server();
        // Only the three advisable items have a handle. Other names give null, which post_text
        // ignores.
        HSZ handle = same_name(item, "SessionStatus") ? s.session_status
                     : same_name(item, "HostData")    ? s.host_data
                     : same_name(item, "DisplayData") ? s.display_data
                                                      : nullptr;
        DdePostItem(handle, value);
    };
    hooks.dde_rename_topic = [](const std::string& old_name, const std::string& new_name) {
        DdeRenameTopic(old_name, new_name);
    };
    hooks.dde_topic_in_use = [](const std::string& name) { return DdeTopicInUse(name) != 0; };
    hooks.dde_profile_topic = [] { return DdeProfileTopic(); };
}

} // namespace trmvue32

using namespace trmvue32;

// DDEML's entry point. The meaning of the return value depends on the transaction: a truth value
// for connects and advise starts, a flag for pokes and executes, a data handle for requests,
// advise requests and wild connects. For connect and confirm hsz1 is the topic and hsz2 the
// service; for item transactions hsz2 is the item.
extern "C" HDDEDATA CALLBACK DdeCallBack(UINT type, UINT format, HCONV conversation, HSZ hsz1,
                                         HSZ hsz2, HDDEDATA data, ULONG_PTR data1, ULONG_PTR) {
    DdeServer& s = server();
    switch (type) {
    case XTYP_CONNECT:
        return HDDEDATA(uintptr_t(hsz2 == s.service && find_topic(query_string(hsz1)) != nullptr));
    case XTYP_WILDCONNECT:
        return wild_connect(hsz1, hsz2);
    case XTYP_CONNECT_CONFIRM:
        ++s.conversations;
        if (DdeTopicRecord* row = find_topic(query_string(hsz1)); row != nullptr) {
            ++row->conversations;
            // The row is kept with the conversation, so that forget_conversation can lower the
            // right count at the disconnect.
            s.open_conversations.emplace_back(conversation, row);
        }
        return nullptr;
    case XTYP_DISCONNECT: {
        // Another terminal's script asks every terminal before it keeps its own: its leaving
        // says nothing of this terminal's script.
        if (IsScriptConversation(conversation)) app().script_running = false;
        forget_conversation(conversation);
        return nullptr;
    }
    case XTYP_REQUEST: {
        if (format != CF_TEXT) return nullptr;
        const DdeItemRecord* row = find_item(hsz1, hsz2);
        // A null answer means no data: wrong format, unknown item or one without a request
        // handler.
        return row != nullptr && row->request != nullptr ? row->request(hsz2) : nullptr;
    }
    case XTYP_POKE: {
        if (format != CF_TEXT) return HDDEDATA(uintptr_t(DDE_FNOTPROCESSED));
        const DdeItemRecord* row = find_item(hsz1, hsz2);
        if (row == nullptr || row->poke == nullptr) return HDDEDATA(uintptr_t(DDE_FNOTPROCESSED));
        return row->poke(hsz1, data);
    }
    case XTYP_EXECUTE:
        return data != nullptr ? DdeExecute(data) : HDDEDATA(uintptr_t(DDE_FNOTPROCESSED));
    case XTYP_ADVSTART:
        return format == CF_TEXT ? advise_start(conversation, hsz1, hsz2) : nullptr;
    case XTYP_ADVSTOP:
        // With no link at all there is nothing to search. The transaction expects no result, so
        // null is returned either way.
        if (format == CF_TEXT && s.link_count >= 1) advise_stop(conversation, hsz1, hsz2);
        return nullptr;
    case XTYP_ADVREQ:
        // Answers with the last posted text whatever the item, which works because post_text
        // stores the text just before it posts the advise.
        return DdeTextData(hsz2, s.advised_text);
    case XTYP_ERROR:
        // The error code is in the low word of data1.
        message(error_string(UINT(data1 & 0xFFFF)), MB_ICONSTOP);
        return nullptr;
    default:
        return nullptr;
    }
}
