// The execute interpreter: the command text checked and read, its name looked up by binary
// search in the sorted table of the 55 commands, and the command's handler run.
#include "dde_commands.h"
#include "dde_items.h"

#include <array>
#include <string>
#include <strings.h>

namespace trmvue32 {
namespace {

using namespace dde_commands;

// One row of the command table. The name points at a string literal, so a row owns nothing and a
// pointer to it stays valid for the life of the program.
struct Command {
    std::string_view name;
    Handler handler;
};

// Rows must stand in strictly rising order of compare_blind. A new command goes in at its sorted
// place and the 55 goes up with it. Too many rows do not compile, and too few leave empty names at
// the end, which table_sorted rejects.
constexpr std::array<Command, 55> kCommands{{
    {"APPLY", Apply},
    {"AUTOANSWER", Autoanswer},
    {"AUTOANSWER_MESSAGE", AutoanswerMessage},
    {"BELL", Bell},
    {"BYPASS_PRINTER_DRIVER", BypassPrinterDriver},
    {"CAPTURE_BUFFER", CaptureBuffer},
    {"CAPTURE_BUFFER_PRINTER", CaptureBufferPrinter},
    {"CAPTURE_CONTINUOUS", CaptureContinuous},
    {"CAPTURE_FINAL", CaptureFinal},
    {"CAPTURE_OFF", CaptureOff},
    {"CAPTURE_SCREEN", CaptureScreen},
    {"CHARSET", Charset},
    {"CLOSE_SESSION", CloseSession},
    {"CLS", Cls},
    {"COPY", Copy},
    {"CURSOR", Cursor},
    {"CURSOR_MOVE", CursorMove},
    {"DISPLAY_AUTOWRAP", DisplayAutowrap},
    {"DISPLAY_COLUMNS", DisplayColumns},
    {"DISPLAY_CURSOR", DisplayCursor},
    {"DISPLAY_LINES", DisplayLines},
    {"ECHO", Echo},
    {"EMULATE", Emulate},
    {"FONT", Font},
    {"FONT_ENLARGE", FontEnlarge},
    {"FONT_REDUCE", FontReduce},
    {"FONT_SIZE", FontSize},
    {"HOST", Host},
    {"KEYBOARD_BREAK", KeyboardBreak},
    {"KEYBOARD_CURSOR", KeyboardCursor},
    {"KEYBOARD_ENTERKEY", KeyboardEnterkey},
    {"KEYBOARD_KEYPAD", KeyboardKeypad},
    {"KEYBOARD_MARGIN", KeyboardMargin},
    {"KEYBOARD_UDK", KeyboardUdk},
    {"OPEN_SESSION", OpenSession},
    {"OPEN_SESSION_PROFILE", OpenSessionProfile},
    {"PASTE", Paste},
    {"PRINT_AREA", PrintArea},
    {"PRINT_BUFFER", PrintBuffer},
    {"PRINT_SCREEN", PrintScreen},
    {"PROFILE_OPEN", ProfileOpen},
    {"PROFILE_SAVE", ProfileSave},
    {"SCRIPT_ATTACH", ScriptAttach},
    {"SCRIPT_LOGON", ScriptLogon},
    {"SELECT", Select},
    {"SELECT_ALL", SelectAll},
    {"SEND", Send},
    {"SESSION", Session},
    {"TAB_CLEAR", TabClear},
    {"TAB_INTERVAL", TabInterval},
    {"TAB_SET", TabSet},
    {"TELNET_CHARSIZE", TelnetCharsize},
    {"TELNET_MODE", TelnetMode},
    {"TELNET_RECVEOL", TelnetRecveol},
    {"TELNET_SENDEOL", TelnetSendeol},
}};

// Case-blind order of ASCII names: the upper-case table compares as it is written.
constexpr int compare_blind(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    // Only the common length is compared here. "cls" against "CLOSE_SESSION" agrees on C and L,
    // then S > O gives 1.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const char x = upper(a[i]), y = upper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name begins the other, the shorter comes first, so FONT stands before FONT_SIZE.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

constexpr bool table_sorted() {
    // Equal neighbours fail too, because a search could reach only one of two rows with the same
    // name.
    for (std::size_t i = 1; i < kCommands.size(); ++i)
        if (compare_blind(kCommands[i - 1].name, kCommands[i].name) >= 0) return false;
    return true;
}
static_assert(table_sorted(), "the binary search needs the command table in order");

const Command* find_command(std::string_view name) {
    // The bounds are signed because high becomes -1 for a name that sorts before APPLY, and that
    // is what ends the loop. For "cls" the first probe is row 27, HOST, which moves high to 26;
    // the second is row 13, CLS, a match.
    int low = 0, high = int(kCommands.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = compare_blind(name, kCommands[std::size_t(middle)].name);
        if (order == 0) return &kCommands[std::size_t(middle)];
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

// The longest command text a client may send.
constexpr std::size_t kCommandLimit = 512;

// Brackets and parentheses must close in order: a text that does not is never read.
bool brackets_balance(std::string_view text) {
    // A stack of the brackets still open, the innermost last.
    std::string open;
    for (char c : text) {
        if (c == '[' || c == '(') open.push_back(c);
        if (c == ']' || c == ')') {
            // "[A(b)]" passes; "[A(b])" fails at the ']' because '(' is still on top. Quotes get
            // no special treatment, so a bracket inside quoted text counts as well.
            if (open.empty() || open.back() != (c == ']' ? '[' : '(')) return false;
            open.pop_back();
        }
    }
    return open.empty();
}

// An execute transaction is answered with a flag in the handle's place, not with a data handle.
// Every result other than kDone becomes DDE_FNOTPROCESSED.
HDDEDATA answer(int result) {
    return HDDEDATA(uintptr_t(result == kDone ? DDE_FACK : DDE_FNOTPROCESSED));
}

} // namespace

// Starts at 0 and is shared by reference: a writer changes what the ExecRetCode item next reports.
// RunExecuteText does not reset it before a command.
std::int32_t& ExecRetCode() {
    static std::int32_t value = 0;
    return value;
}

int RunExecuteText(std::string_view text) {
    if (text.size() > kCommandLimit || !brackets_balance(text)) return kFailed;
    // The same cursor goes on to the handler, which therefore reads its arguments from just behind
    // the command name. It is built over the caller's text, so that text must outlive the call.
    ArgCursor arguments(text);
    const auto name = arguments.next(separators::kCommand);
    if (!name) return kFailed;
    const Command* command = find_command(*name);
    if (command == nullptr) return kFailed;
    return command->handler(arguments);
}

HDDEDATA DdeExecute(HDDEDATA data) {
    // One byte more than a command may hold tells an over-long text from one at the limit.
    std::array<char, kCommandLimit + 2> buffer{};
    const DWORD got =
        DdeGetData(data, reinterpret_cast<LPBYTE>(buffer.data()), DWORD(buffer.size() - 1), 0);
    // The text ends at its first zero byte or after the bytes copied. A text of 512 characters
    // keeps its length and passes; one of 600 is copied as 513 bytes and refused by the length
    // check.
    const std::string_view text(
        buffer.data(), ::strnlen(buffer.data(), std::min<std::size_t>(got, buffer.size())));
    return answer(RunExecuteText(text));
}

} // namespace trmvue32
