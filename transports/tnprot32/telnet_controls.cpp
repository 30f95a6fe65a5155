// The telnet service's settings block, its write, command and message exports, and the
// library's start-up and exit.
#include "telnet_service.h"
#include "term_type_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "kvtut32_runtime.h"
#include "service_message.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace tnprot32 {

namespace {
constexpr UINT kCommandListString = 1001;
constexpr char kCommandList[] = "1111111,01&Are You There,02&Break,03&Flush,04&Interrupt "
                                "Process,05&Erase Character,06Erase &Line,07&Send Line";
constexpr char kServiceName[] = "Telnet";

} // namespace

Session* connected_session(int session) {
    Slot* slot = slot_of(session);
    return slot && slot->state == SlotState::Connected ? slot->session.get() : nullptr;
}

void fill_defaults(TelnetControls& block) {
    block.header.version = TERM_CONTROLS_VERSION;
    std::memset(block.header.service_name, 0, sizeof block.header.service_name);
    std::memcpy(block.header.service_name, kServiceName, sizeof kServiceName - 1);
    block.header.size = sizeof(TelnetControls);
    block.header.buffer_size = 2048;
    block.header.port = kDefaultPort;
    block.character_type = 0;
    block.echo_from = 1;
    block.suppress_go_ahead = 0;
    block.line_editing = 0;
    block.end_of_line = 1;
    block.end_of_record = 0;
    block.reserved2 = 0;
    // The defaults name no terminal types: a list given for an earlier use of this block is
    // forgotten, so that no one walks memory its caller may have let go.
    forget_term_types(block);
}

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

// An optional sign, then digits only; anything else, or a number that no 16-bit field holds,
// gives 0 (which leaves the port as it is).
int parse_port_parameter(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        if (value > 65535) return 0;
    }
    if (negative) value = -value;
    return value < -32768 ? 0 : int(value);
}

} // namespace

} // namespace tnprot32

using namespace tnprot32;

extern "C" int WINAPI ServiceWrite(int session, int length, LPCSTR bytes, BOOL end_of_record) {
    Session* s = connected_session(session);
    if (!s) return -115;
    if (length < 0 || (length > 0 && !bytes)) return 0;
    std::shared_ptr<Session> keep = slot_of(session)->session;
    return s->protocol.write(std::span(reinterpret_cast<const uint8_t*>(bytes), size_t(length)),
                             end_of_record != 0);
}

extern "C" int WINAPI ServiceSendCommand(int session, int command) {
    Session* s = connected_session(session);
    if (!s) return -115;
    std::shared_ptr<Session> keep = slot_of(session)->session;
    return s->protocol.send_command(command);
}

extern "C" LPSTR WINAPI ServiceListCommands(int session) {
    auto* list = static_cast<char*>(GlobalAlloc(GPTR, 256));
    if (!list) return nullptr;
    const ServiceState& st = service_state();
    if (LoadString(st.resources, kCommandListString, list, 256) <= 7)
        std::memcpy(list, kCommandList, sizeof kCommandList);
    Session* s = connected_session(session);
    const char editing = s && s->controls->line_editing ? '1' : '0';
    for (int i = 0; i < 7; ++i) list[i] = !s ? '0' : i < 4 ? '1' : editing;
    return list;
}

extern "C" int WINAPI ServiceControlTermTypes(int session, TermControls** controls,
                                              LPSTR term_types) {
    if (!controls || !*controls) return 0;
    name_caller_term_types(*reinterpret_cast<TelnetControls*>(*controls), term_types);
    return 0;
}

// "termtype VT220,VT100;port 2323": words split at blanks, a keyword's value runs to ";".
extern "C" int WINAPI ServiceControlParams(int session, TermControls** controls, LPSTR text) {
    if (!controls || !*controls || !text) return 0;
    auto* block = reinterpret_cast<TelnetControls*>(*controls);
    std::string_view rest(text);
    auto next_word = [&] {
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const size_t end = std::min(rest.find(' '), rest.size());
        std::string_view word = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return word;
    };
    auto next_value = [&] {
        rest.remove_prefix(std::min(rest.find_first_not_of(" ;"), rest.size()));
        const size_t end = std::min(rest.find(';'), rest.size());
        std::string_view value = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return value;
    };
    while (!rest.empty()) {
        const std::string_view word = next_word();
        if (word.empty()) break;
        const bool is_termtype = equal_ignoring_case(word, "termtype");
        const bool is_port = equal_ignoring_case(word, "port");
        if (!is_termtype && !is_port) continue;
        const std::string_view value = next_value();
        if (value.empty()) break;
        if (is_termtype) {
            // A copy of its own: the caller's list buffer has a size the service cannot know.
            name_own_term_types(*block, value);
        } else if (const int port = parse_port_parameter(value); port != 0) {
            block->header.port = SHORT(port);
        }
    }
    return 0;
}

extern "C" int WINAPI ServiceGetMessage(int id, int size, LPSTR buffer) {
    return transports::copy_service_message(service_state().resources, id, size, buffer);
}

namespace {
// Several libraries export a WEP; the detach calls this library's own, never the symbol.
int end_library() {
    ServiceState& st = service_state();
    ServiceReset();
    transports::free_resources(st.module, st.resources);
    st.resources = st.module;
    return 1;
}
} // namespace

extern "C" int WINAPI WEP(int) {
    return end_library();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    ServiceState& st = service_state();
    if (reason == DLL_PROCESS_ATTACH) {
        st.module = instance;
        st.resources = transports::get_resources("tnptxt32.DLL", instance);
        st.counted_sessions = 0;
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = TelWndProc;
        window_class.hInstance = instance;
        window_class.lpszClassName = "kvttelnet";
        return RegisterClass(&window_class) != 0;
    }
    if (reason == DLL_PROCESS_DETACH) {
        // At process exit the sessions and resources go with the process.
        if (!reserved) end_library();
        UnregisterClass("kvttelnet", instance);
    }
    return TRUE;
}
