// The serial service's commands (Break, Flush, Answer, HangUp), their list for the terminal's
// menu, and the timed actions that finish a break and a hang-up.
#include "serial_service.h"

#include "comprt_ids.h"

#include <cstring>

#include "kvtut32.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/serial.h"

namespace comprt32 {

namespace {

// Runs the terminal's menu commands on a connected session's port and builds the menu text itself.
// ServiceSendCommand finds the slot and acts on it at once, except that a break and a hang-up need
// time: these are only started, with a deadline left in the slot. The poll calls timed_actions,
// which finishes each one when its deadline has passed.
enum Command : int { kBreak = 2, kFlush = 3, kAnswer = 8, kHangUp = 9 };

constexpr char kCommandList[] = "1111,02&Break,03&Flush,08&Answer,09&HangUp";
constexpr int kCommandCount = 4;
constexpr ULONGLONG kHangUpDelay = 1000;

int send_break(Slot& slot) {
    SetCommBreak(slot.port);
    // A length of 500 ends the break at the first poll 500 ms or more from now; zero or less ends
    // it at the next poll.
    const SHORT length = slot.controls->break_length;
    slot.break_ends = GetTickCount64() + ULONGLONG(length > 0 ? length : 0);
    return 0;
}

int answer_call(Slot& slot) {
    std::string section = load_text(IDS_SETTINGS_SECTION);
    std::string key = load_text(IDS_ANSWER_KEY);
    char answer[40] = {};
    GetProfileStringKVT(section.empty() ? "Async" : section.c_str(),
                        key.empty() ? "Answer" : key.c_str(), "ATA", answer, sizeof answer, 0, 0);
    const std::string line = std::string(answer) + "\r";
    // The default ATA with its carriage return takes 4 bytes, so with room for 3 nothing is sent,
    // rather than part of a command.
    if (transmit_room(slot) < int(line.size())) return kTransmitBufferFull;
    return write_text(slot.port, line) ? 0 : kWriteFailed;
}

int hang_up(Slot& slot) {
    const bool sent = write_text(slot.port, "+++");
    // ATH has to wait: a Hayes modem takes +++ as its escape only when a silence follows it.
    slot.hang_up_at = GetTickCount64() + kHangUpDelay;
    return sent ? 0 : kWriteFailed;
}

} // namespace

void timed_actions(Slot& slot) {
    const ULONGLONG now = GetTickCount64();
    if (slot.break_ends && now >= *slot.break_ends) {
        // The deadline is cleared as it fires, so later polls do not repeat the action.
        slot.break_ends.reset();
        ClearCommBreak(slot.port);
    }
    if (slot.hang_up_at && now >= *slot.hang_up_at) {
        slot.hang_up_at.reset();
        write_text(slot.port, "ATH\r");
    }
}

} // namespace comprt32

using namespace comprt32;

extern "C" int WINAPI ServiceSendCommand(int session, int command) {
    Slot* slot = connected_slot(session);
    if (!slot) return kBadSession;
    switch (command) {
    case kBreak:
        return send_break(*slot);
    case kFlush:
        PurgeComm(slot->port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
        return 0;
    case kAnswer:
        return answer_call(*slot);
    case kHangUp:
        return hang_up(*slot);
    default:
        return 0;
    }
}

extern "C" LPSTR WINAPI ServiceListCommands(int session) {
    auto* list = static_cast<char*>(GlobalAlloc(GPTR, 256));
    if (!list) return nullptr;
    if (LoadString(service_state().resources, IDS_COMMAND_LIST, list, 256) <= kCommandCount)
        std::memcpy(list, kCommandList, sizeof kCommandList);
    const char enabled = connected_slot(session) ? '1' : '0';
    // The list opens with one flag per command: 1111 for a connected session, 0000 otherwise.
    for (int i = 0; i < kCommandCount; ++i) list[i] = enabled;
    return list;
}
