// The items of the system topic and of the two session topics: requests answer with text,
// pokes type keys or send raw bytes to the host, and HostData, DisplayData and SessionStatus
// stream through advise links.
#include "dde_items.h"

#include "app_state.h"
#include "emu_facade.h"
#include "output_ring.h"
#include "term_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace trmvue32 {
namespace {

constexpr UINT kTypedCharacter = WM_USER + 665;
// A poke takes at most this many bytes of its data.
constexpr std::size_t kPokeLimit = 512;

HDDEDATA fack() {
    return HDDEDATA(uintptr_t(DDE_FACK));
}

// The first DdeGetData call, with no buffer, only asks for the size; the second copies at most
// kPokeLimit bytes. Of 600 poked bytes the first 512 are kept.
std::string poked_text(HDDEDATA data) {
    DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::string text(std::min<std::size_t>(size, kPokeLimit), '\0');
    DdeGetData(data, reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size()), 0);
    // A client usually sends the terminator as part of the data. Cutting at the first zero drops
    // it and whatever follows, so a poke cannot carry a zero byte.
    if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    return text;
}

HDDEDATA field_answer(HSZ item, std::span<const char> field) {
    return DdeTextData(item, field_text(field));
}

std::string item_name(HSZ item) {
    // Zero-filled, so a query that fails yields an empty name, which script_attach_name tests for.
    std::array<char, 64> name{};
    DdeQueryStringA(DdeInstance(), item, name.data(), DWORD(name.size()), CP_WINANSI);
    return name.data();
}

// A tab follows each name, the last one included, the same layout DdeTopicList produces.
HDDEDATA sys_items(HSZ item) {
    return DdeTextData(item, "SysItems\tTopics\tReturnMessage\tStatus\tFormats\t");
}

HDDEDATA topics(HSZ item) {
    return DdeTextData(item, DdeTopicList());
}

// Serves both the system topic's Status and the session topics' SessionStatus.
HDDEDATA status(HSZ item) {
    return DdeTextData(item, DdeSessionState());
}
HDDEDATA formats(HSZ item) {
    return DdeTextData(item, "CF_TEXT");
}

HDDEDATA exec_ret_code(HSZ item) {
    return DdeTextData(item, std::to_string(ExecRetCode()));
}

HDDEDATA font_name(HSZ item) {
    return field_answer(item, app().current.font_face);
}

HDDEDATA font_size(HSZ item) {
    const unsigned cell = app().current.font_cell_size;
    // The width of the cell is above the low byte and the height in it: 0x080C gives "8x12".
    char text[16];
    std::snprintf(text, sizeof text, "%ux%u", cell >> 8, cell & 0xFF);
    return DdeTextData(item, text);
}

HDDEDATA cursor_pos(HSZ item) {
    const DWORD cursor = EmuGetCursor();
    char text[24];
    // The low word is printed first, then the high word, both counted from 0 and reported from 1:
    // 0x00040009 gives "10 5".
    std::snprintf(text, sizeof text, "%d %d", int(cursor & 0xFFFF) + 1, int(cursor >> 16) + 1);
    return DdeTextData(item, text);
}

HDDEDATA host_name(HSZ item) {
    return field_answer(item, app().current.host_name);
}
HDDEDATA profile_name(HSZ item) {
    return DdeTextData(item, app().profile_file_name);
}
HDDEDATA session_name(HSZ item) {
    return field_answer(item, app().current.session_name);
}
HDDEDATA logon_script(HSZ item) {
    return field_answer(item, app().current.logon_script);
}

// The script bound to Alt+digit in the session's key map, from the digit ending the item name.
HDDEDATA script_attach_name(HSZ item) {
    const std::string name = item_name(item);
    if (name.empty()) return nullptr;
    const int digit = name.back() - '0';
    if (digit < 0 || digit > 9) return nullptr;
    // The digits follow the order of the keyboard row, with 0 last: 1 gives 0x202, 9 gives 0x20A
    // and 0 gives 0x20B.
    const int key = digit == 0 ? 0x20B : 0x201 + digit;
    TermSession* session = term_session();
    if (session == nullptr) return nullptr;
    const KEYMAPRECORD& map = session->key_map_record;
    // A null answer tells the client there is no data; a session without a loaded key map or name
    // table ends here.
    if (map.key_map == nullptr || map.names == nullptr || map.names->records == nullptr)
        return nullptr;
    const KEYMAPENTRY entry = map.key_map[key];
    // The entry's value is an index into the name records only when its kind is a script, and it
    // is checked against the count before the record is touched.
    if (KME_KIND(entry) != KMK_SCRIPT || KME_VALUE(entry) >= map.names->count) return nullptr;
    const KEYNAMERECORD& record = map.names->records[KME_VALUE(entry)];
    const auto* path = reinterpret_cast<const char*>(record.data);
    // The length is bounded by the field, so a path that fills it without a terminator is still
    // read only to its end.
    return DdeTextData(item, {path, ::strnlen(path, sizeof record.data)});
}

HDDEDATA poke_pc_keys(HSZ, HDDEDATA data) {
    const std::string text = poked_text(data);
    // SendMessageA returns only after the window has handled the character, so the keys arrive in
    // order and before the advise below. Bytes from 0x80 up are sign-extended: 0xE9 is passed as
    // -23.
    for (char c : text)
        SendMessageA(app().main_window, kTypedCharacter, WPARAM(static_cast<signed char>(c)), 0);
    DdePostItem(DdeDisplayDataItem(), text);
    return fack();
}

HDDEDATA poke_host_keys(HSZ, HDDEDATA data) {
    const std::string text = poked_text(data);
    // The bytes are queued first, then shown to the HostData links, and only then is the ring
    // drained.
    RingPutLongText(text);
    DdePostItem(DdeHostDataItem(), text);
    DrainOutputRing();
    return fack();
}

} // namespace

// Each row gives name, format, whether it can be advised, the poke handler and the request
// handler. A null handler means that the transaction is declined. The row with a null name must
// stay last, since find_item walks until it meets it.
const DdeItemRecord kSystemItems[] = {
    {"SysItems", CF_TEXT, false, nullptr, sys_items},
    {"Topics", CF_TEXT, false, nullptr, topics},
    {"ReturnMessage", CF_TEXT, false, nullptr, nullptr},
    {"Status", CF_TEXT, false, nullptr, status},
    {"Formats", CF_TEXT, false, nullptr, formats},
    {nullptr, 0, false, nullptr, nullptr},
};

// HostData and DisplayData have no request handler: their text reaches clients only through advise
// links, answered from the server's advised text. The ten ScriptAttachName rows share one handler,
// which tells them apart by the last digit of the item name, so that digit must stay at the end.
const DdeItemRecord kSessionItems[] = {
    {"ExecRetCode", CF_TEXT, false, nullptr, exec_ret_code},
    {"PCkeys", CF_TEXT, false, poke_pc_keys, nullptr},
    {"HostKeys", CF_TEXT, false, poke_host_keys, nullptr},
    {"HostData", CF_TEXT, true, nullptr, nullptr},
    {"DisplayData", CF_TEXT, true, nullptr, nullptr},
    {"FontName", CF_TEXT, false, nullptr, font_name},
    {"FontSize", CF_TEXT, false, nullptr, font_size},
    {"CursorPos", CF_TEXT, false, nullptr, cursor_pos},
    {"HostName", CF_TEXT, false, nullptr, host_name},
    {"ProfileName", CF_TEXT, false, nullptr, profile_name},
    {"SessionName", CF_TEXT, false, nullptr, session_name},
    {"SessionStatus", CF_TEXT, true, nullptr, status},
    {"ScriptLogonName", CF_TEXT, false, nullptr, logon_script},
    {"ScriptAttachName0", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName1", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName2", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName3", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName4", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName5", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName6", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName7", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName8", CF_TEXT, false, nullptr, script_attach_name},
    {"ScriptAttachName9", CF_TEXT, false, nullptr, script_attach_name},
    {nullptr, 0, false, nullptr, nullptr},
};

const char* DdeSessionState() {
    return app().session_open ? "OPEN" : "CLOSED";
}

HDDEDATA DdeTextData(HSZ item, std::string_view text) {
    // The view need not end in a zero, while a std::string does, which lets the size below count
    // one byte more. DdeCreateDataHandle copies the bytes, so the local string may go when this
    // returns.
    std::string copy(text);
    return DdeCreateDataHandle(DdeInstance(), reinterpret_cast<LPBYTE>(copy.data()),
                               DWORD(copy.size() + 1), 0, item, CF_TEXT, 0);
}

} // namespace trmvue32
