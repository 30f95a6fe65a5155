// The main window's procedure: painting, scrolling, mouse and focus to the emulator, keys to
// the key translation, the mapper's notices to the session record, menu commands, the menu
// help line, and the clean-up when the window goes.
#include "app_state.h"
#include "command_help.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "key_translation.h"
#include "kvtut32.h"
#include "later_hooks.h"
#include "output_ring.h"
#include "resource_ids.h"
#include "session_control.h"
#include "session_scripts.h"
#include "setup_fonts.h"
#include "setup_window.h"
#include "terminal_main.h"

#include "win/kernel.h"

#include <array>
#include <cstring>

namespace trmvue32 {
namespace {

// Turns the main window's messages into calls on the emulator, the key translation, the session
// and the Setup window. WndProc does the sorting; menu choices go on to MainOnCommand, and the key
// helpers say through handled whether DefWindowProcA must still see the message. Characters for
// the host gather in the output ring, and the handlers that put text there drain it straight
// afterwards. The state lies in app() and term_session(), and the second can be null, so it is
// tested before use.
constexpr UINT WM_IME_REPORT = 0x280;
constexpr WPARAM IR_STRING = 0x140;
constexpr UINT WM_TYPEDCHAR = 0x699;

int scan_code_mode() {
    return app().current.scan_code_mode;
}

// The handle is cleared as well as destroyed, because on_menu_select creates the line again only
// when it finds null.
void close_menu_help_line() {
    if (app().menu_help_line != nullptr) DestroyWindow(app().menu_help_line);
    app().menu_help_line = nullptr;
}

// The help text is made from the item's own label, without its first ampersand: "&Break" splits
// into an empty part and "Break". At most 80 characters of the label are read.
std::string transmit_help(HMENU menu, UINT item) {
    std::array<char, 81> label{};
    GetMenuStringA(menu, item, label.data(), int(label.size()), MF_BYCOMMAND);
    std::string text = label.data();
    const std::size_t amp = text.find('&');
    std::string before = amp == std::string::npos ? text : text.substr(0, amp);
    std::string after = amp == std::string::npos ? "" : text.substr(amp + 1);
    return ResString(IDS_TRANSMIT) + " " + before + after;
}

void on_menu_select(HWND window, WPARAM wparam, LPARAM lparam) {
    const UINT item = LOWORD(wparam);
    // Windows reports a closed menu with 0xFFFF in the high word and no menu handle. The value -1
    // keeps that case apart from real flags.
    const int flags = HIWORD(wparam) == 0xFFFF ? -1 : int(HIWORD(wparam));
    HMENU menu = reinterpret_cast<HMENU>(lparam);
    // A closed menu, the system menu and popup headings all end in removing the line. With -1
    // every bit is set, so the mask test fails even if a menu handle came along.
    if ((flags != -1 || menu != nullptr) && (flags & (MF_SYSMENU | MF_POPUP)) == 0) {
        AppState& a = app();
        RECT client{};
        GetClientRect(window, &client);
        // Created for the first item and reused for the next ones, over the bottom
        // status_line_height pixels of the client area.
        if (a.menu_help_line == nullptr)
            a.menu_help_line = CreateWindowA(
                "edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0,
                int(client.bottom) - a.status_line_height, int(client.right), a.status_line_height,
                window, HMENU(intptr_t(IDC_MENU_HELP_LINE)), a.instance, nullptr);
        // Item 0 leaves the text empty, which blanks the line instead of keeping the previous
        // item's help.
        std::string text;
        if (item >= IDM_TRANSMIT_FIRST && item <= IDM_TRANSMIT_LAST)
            text = transmit_help(menu, item);
        else if (item != 0)
            text = ResString(IDS_MENU_HELP_BASE + item);
        // Selecting everything first makes EM_REPLACESEL replace the whole text; otherwise the new
        // help would be inserted beside the old.
        SendMessageA(a.menu_help_line, EM_SETSEL, 0, -1);
        SendMessageA(a.menu_help_line, EM_REPLACESEL, 0, LPARAM(text.c_str()));
        return;
    }
    close_menu_help_line();
}

// Runs each time a popup is about to open, so the greyed items follow the session, printer,
// clipboard and script as they stand at that moment.
void on_init_menu_popup() {
    AppState& a = app();
    BuildTransmitMenu(a.session_open);
    EnableSessionMenus(a.session_open);
    // The hook may be unset, and Print is then greyed just as when there is no default printer.
    const bool printer = later_hooks().has_default_printer && later_hooks().has_default_printer();
    EnableMenuItem(a.main_menu, IDM_PRINT, printer ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(a.main_menu, IDM_PASTE,
                   IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(a.main_menu, IDM_RUN_SCRIPT, a.script_running ? MF_GRAYED : MF_ENABLED);
}

// Adjust to Fit: the largest font whose cells fill the client area with the profile's lines and
// columns. A minimised window has no client area to fit.
void fit_font_to_window(WPARAM type, int width, int height) {
    SessionProfile& current = app().current;
    if (current.fit_font_to_window == 0 || type == SIZE_MINIMIZED || width <= 0 || height <= 0)
        return;
    const std::uint16_t size = SetupFonts().FitSize(width, height, current.columns, current.lines);
    // Many steps of a resize give the same cell size; returning here spares the emulator a new
    // profile for each of them.
    if (size == current.font_cell_size) return;
    current.font_cell_size = size;
    EmuApplyProfile(&current);
}

// The font is settled before the emulator is told the new size. The helper windows are touched
// only when the window goes to or comes back from the minimised state.
void on_size(HWND, WPARAM type, int width, int height) {
    fit_font_to_window(type, width, height);
    EmuSize(width, height);
    TermSession* s = term_session();
    if (s == nullptr) return;
    // The keyboard and keypad windows are hidden and shown by a message of their own, the two list
    // windows directly. A handle may be null or belong to a window already gone, hence both tests.
    auto each = [s](UINT keyboard_message, int show) {
        for (HWND w : {s->keyboard_window, s->keypad_window})
            if (w != nullptr && IsWindow(w)) SendMessageA(w, keyboard_message, 0, 0);
        for (HWND w : {s->function_list_window, s->charset_window})
            if (w != nullptr && IsWindow(w)) ShowWindow(w, show);
    };
    // The minimised flag makes each change count once: an ordinary resize also arrives as
    // SIZE_RESTORED, finds the flag false and leaves the helper windows alone.
    if (type == SIZE_MINIMIZED && !s->minimised) {
        s->minimised = true;
        each(KM_HIDE, SW_HIDE);
    } else if (type == SIZE_RESTORED && s->minimised) {
        s->minimised = false;
        each(KM_SHOW, SW_SHOW);
    }
}

void on_destroy(HWND window) {
    AppState& a = app();
    // The rectangle of a minimised or maximised window is not its normal place, so it is not
    // written. create_main_window asks for the place under the same section name.
    if (!IsIconic(window) && !IsZoomed(window)) {
        RECT r{};
        GetWindowRect(window, &r);
        LwritewindowsizeKVT("HostTermora", int(r.left), int(r.top), int(r.right), int(r.bottom), 0);
    }
    // Only one of the two is stopped here: capture is looked at only when no continuous print is
    // running.
    LaterHooks& hooks = later_hooks();
    if (hooks.printing_continuously && hooks.printing_continuously())
        call_hook(hooks.continuous_print_stop);
    else if (hooks.capturing && hooks.capturing())
        call_hook(hooks.capture_stop);
    SetupDestroy();
    EmuDestroy();
    call_hook(hooks.dde_server_exit);
    call_hook(hooks.printer_setup_free);
    close_menu_help_line();
    // The handle is of no use from here on. PostQuitMessage then makes GetMessageA return 0, which
    // ends the loop in TerminalMain.
    a.main_window = nullptr;
    PostQuitMessage(0);
}

// CloseSession can return with the session still open, so the flag is read again; in that case the
// window stays and the result is false.
bool close_and_leave(HWND window) {
    AppState& a = app();
    if (a.session_open) CloseSession(true);
    if (a.session_open) return false;
    (void)window;
    DestroyMainWindow();
    return true;
}

void run_script() {
    AppState& a = app();
    const std::string folder = GetScriptFolder();
    const std::string file = ChooseScriptFile(a.main_window, ResString(IDS_RUN_SCRIPT), folder);
    if (file.empty()) return;
    // While the Setup window is open its working copy is left as it is; otherwise the script
    // starts with a fresh copy of the current profile.
    if (a.setup_window == nullptr) a.working = a.current;
    StartScript(file);
}

void new_session() {
    // WinExec returns a value above 31 on success; anything lower is an error code.
    if (WinExec("TRMVUE32.EXE", SW_SHOW) < 32) {
        MessageBeep(0);
        AppMessage(ResString(IDS_NO_NEW_SESSION), MB_ICONEXCLAMATION);
    }
}

void raise_setup_window() {
    AppState& a = app();
    // SWP_NOACTIVATE lifts Setup without changing the activation, so the messages that go with a
    // change are sent by hand, first to the main window as inactive, then to Setup as active.
    SetWindowPos(a.setup_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(a.main_window, WM_NCACTIVATE, 0, 0);
    SendMessageA(a.main_window, WM_ACTIVATE, 0, 0);
    SendMessageA(a.setup_window, WM_NCACTIVATE, 1, 0);
    SendMessageA(a.setup_window, WM_ACTIVATE, 1, 0);
    SetupFocusRemembered();
}

void on_ime_string(LPARAM lparam) {
    AppState& a = app();
    HGLOBAL source = reinterpret_cast<HGLOBAL>(lparam);
    const char* text = source != nullptr ? static_cast<const char*>(GlobalLock(source)) : nullptr;
    if (text == nullptr || a.ime_buffer == nullptr) return;
    char* buffer = static_cast<char*>(GlobalLock(a.ime_buffer));
    const CodeSetLibrary& code_sets = EmuWiredServices().code_sets();
    std::string converted;
    if (code_sets.loaded()) {
        code_sets.services().CCSSConvertStr(code_sets.outgoing(), text, buffer);
        buffer[999] = '\0';
        converted = buffer;
    } else {
        // Without the code-set library the string goes as typed; dropping it would lose input.
        converted.assign(text, strnlen(text, 999));
    }
    GlobalUnlock(a.ime_buffer);
    GlobalUnlock(source);
    // The string holds its own copy of the text, so both memory blocks can be unlocked before it
    // is queued.
    RingPutLongText(converted);
    DrainOutputRing();
}

void on_key_down(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result,
                 bool& handled) {
    TermSession* s = term_session();
    const unsigned key = unsigned(wparam);
    // Alt+Tab moves to another window, which may receive the key releases, so the modifiers are
    // let go here. As handled stays false, Windows still does the switching.
    if (message == WM_SYSKEYDOWN && key == VK_TAB) {
        if (s != nullptr) ReleaseModifiers(*s, scan_code_mode());
        return;
    }
    if (EmuInSelectMode()) {
        // Ctrl+Insert copies and Shift+Insert pastes, with Ctrl winning if both are held. The key
        // is not marked as handled and goes on to the translation below.
        if (key == VK_INSERT && s != nullptr && (s->key_state & kKeyCtrl) != 0)
            SendMessageA(window, WM_COMMAND, IDM_COPY, 0);
        else if (key == VK_INSERT && s != nullptr && (s->key_state & kKeyShift) != 0)
            SendMessageA(window, WM_COMMAND, IDM_PASTE, 0);
        // These codes run from VK_PRIOR to VK_DOWN: the paging keys, End, Home and the four
        // arrows. In select mode they go to EmuSelectKey and are not translated for the host.
        if (key >= 0x21 && key <= 0x28) {
            EmuSelectKey(int(key));
            handled = true;
            result = 0;
            return;
        }
    }
    // Without a terminal session the result is 0, and the key is left to DefWindowProcA.
    const int translated = s != nullptr ? TranslateKeyEvent(*s, lparam, key, scan_code_mode()) : 0;
    if (translated) {
        DrainOutputRing();
        SyncLockLights(key);
        // A translated system key still goes to DefWindowProcA, except F10, whose default action
        // would be to enter the menu bar.
        if (message == WM_SYSKEYDOWN && key != VK_F10) return;
        handled = true;
        result = 0;
        return;
    }
    SyncLockLights(key);
}

void on_key_up(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
    TermSession* s = term_session();
    const unsigned key = unsigned(wparam);
    const int translated = s != nullptr ? TranslateKeyEvent(*s, lparam, key, scan_code_mode()) : 0;
    if (translated == 0 && EmuInSelectMode()) EmuEndSelection(1);
    // The keyboard window hears only of Ctrl, Shift and Alt being released, but the focus returns
    // to the main window after any key release while it exists.
    if (s != nullptr && s->keyboard_window != nullptr && IsWindow(s->keyboard_window)) {
        if (key == VK_CONTROL || key == VK_SHIFT)
            SendMessageA(s->keyboard_window, WM_KEYUP, wparam, lparam);
        else if (key == VK_MENU)
            SendMessageA(s->keyboard_window, WM_SYSKEYUP, wparam, lparam);
        SetFocus(window);
    }
    // Only a system key other than F10 goes on to DefWindowProcA; other releases end here,
    // whatever the translation returned.
    handled = !(message == WM_SYSKEYUP && key != VK_F10);
}

} // namespace

void MainOnCommand(HWND window, int id, HWND, int) {
    AppState& a = app();
    // WM_ENTERIDLE sets help_mode when F1 is held in a menu, and the Enter it posts brings the
    // chosen item's id here. The flag is cleared first, so the next command acts normally.
    if (a.help_mode) {
        a.help_mode = false;
        HelpForCommand(id);
        return;
    }
    LaterHooks& hooks = later_hooks();
    switch (id) {
    case IDM_OPEN_SESSION:
        if (a.session_open) CloseSession(true);
        ShowOpenSessionDialog();
        break;
    case IDM_CLOSE_SESSION:
        if (a.session_open) CloseSession(true);
        // The session may still be open after CloseSession, and then the dialog is not offered.
        if (a.session_open) break;
        ShowOpenSessionDialog();
        break;
    case IDM_NEW_SESSION:
        new_session();
        break;
    case IDM_RUN_SCRIPT:
        run_script();
        break;
    case IDM_PRINT:
        call_hook(hooks.show_print_dialog);
        break;
    case IDM_PRINT_OPTIONS:
        call_hook(hooks.show_print_options);
        break;
    case IDM_PRINTER_SETUP:
        call_hook(hooks.printer_setup);
        break;
    case IDM_CAPTURE:
        call_hook(hooks.show_capture_dialog);
        break;
    case IDM_CAPTURE_OFF:
        call_hook(hooks.capture_stop);
        break;
    case IDM_CONTINUOUS_PRINT_OFF:
        call_hook(hooks.continuous_print_stop);
        break;
    case IDM_EXIT:
        close_and_leave(window);
        break;
    case IDM_COPY:
        EmuCopy();
        break;
    case IDM_PASTE:
        EmuPaste();
        break;
    case IDM_COPY_PASTE:
        // SendMessageA returns only after the command has been carried out, so the copy is
        // finished before the paste starts.
        SendMessageA(window, WM_COMMAND, IDM_COPY, 0);
        SendMessageA(window, WM_COMMAND, IDM_PASTE, 0);
        break;
    case IDM_SELECT_ALL:
        EmuSelectAll();
        break;
    case IDM_SELECT_LINE:
    case IDM_SELECT_BLOCK:
        // Both items share this call, and the id tells EmuSelectMode which one was chosen.
        EmuSelectMode(id);
        break;
    case IDM_CLEAR_BUFFER:
        EmuClearBuffer();
        break;
    case IDM_RESIZE_SCREEN:
        EmuFitWindow();
        break;
    case IDM_CHARACTER_SET:
        OpenCharacterSetWindow(window, 0);
        break;
    case IDM_FUNCTION_LIST:
        OpenFunctionListWindow(window, 0);
        break;
    case IDM_KEYBOARD:
        OpenKeyboardWindow(window, IDM_KEYBOARD);
        break;
    case IDM_KEYPAD:
        OpenKeypadWindow(window, IDM_KEYPAD);
        break;
    case IDM_SETUP:
        // There is one Setup window at a time; choosing the item again brings the existing one
        // forward.
        if (a.setup_window == nullptr)
            SetupCreate();
        else
            raise_setup_window();
        break;
    case IDM_HELP_CONTENTS:
        WinHelpA(window, a.help_path.c_str(), HELP_CONTENTS, 0);
        break;
    case IDM_HELP_SCRIPT:
        WinHelpA(window, a.script_help_path.c_str(), HELP_CONTENTS, 0);
        break;
    case IDM_HELP_ON_HELP:
        WinHelpA(window, a.help_path.c_str(), HELP_HELPONHELP, 0);
        break;
    case IDM_ABOUT: {
        const HMODULE modules[] = {a.resources};
        ProAboutKVT(window, modules, 1, "trmvue32");
        break;
    }
    default:
        // The transport command is the menu id less 1000, so an id of 1003 in this range would
        // send 3. The ids must keep that distance.
        if (id >= IDM_TRANSMIT_FIRST && id <= IDM_TRANSMIT_LAST) SendTransportCommand(id - 1000);
        break;
    }
}

// A case that returns ends the message here; one that breaks lets DefWindowProcA act on it as
// well.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    AppState& a = app();
    switch (message) {
    case WM_SIZE:
        on_size(window, wparam, LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_DESTROY:
        on_destroy(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint marks the area as drawn. Without the pair Windows would keep sending
        // WM_PAINT.
        BeginPaint(window, &paint);
        EmuPaint(&paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETFOCUS:
        EmuSetFocus();
        SyncKeyStateOnFocus();
        return 0;
    case WM_KILLFOCUS:
        EmuKillFocus();
        WriteLocksOnBlur();
        return 0;
    case WM_SYSCOLORCHANGE:
        if (a.ctl3d_loaded) Ctl3d_ColorChange();
        EmuSysColorChange();
        return 0;
    case WM_CLOSE: {
        if (a.session_open) CloseSession(true);
        // Returning without destroying the window is what keeps it when the session did not close.
        if (a.session_open) return 0;
        DestroyMainWindow();
        return 0;
    }
    case WM_QUERYENDSESSION:
        if (a.session_open) CloseSession(true);
        // Zero tells Windows that it may not shut down yet, which is the answer while a session is
        // still open.
        return a.session_open ? 0 : 1;
    case WM_SETCURSOR:
        // TRUE ends the cursor handling; otherwise DefWindowProcA sets the arrow given in the
        // window class.
        if (EmuSetMousePointer()) return TRUE;
        break;
    case WM_WININICHANGE: {
        const char* section = reinterpret_cast<const char*>(lparam);
        // A null section name does not say what changed, so it refreshes the printer default just
        // as "WINDOWS" does.
        if (section == nullptr || lstrcmpiA(section, "WINDOWS") == 0)
            call_hook(later_hooks().printer_setup_default);
        return 0;
    }
    case WM_ACTIVATEAPP:
        if (wparam != 0)
            EmuImeAtCaret(window);
        else
            EmuImeDefault();
        return 0;
    case WM_WINDOWPOSCHANGED:
        // This message must go on to DefWindowProcA, which derives WM_SIZE from it; returning 0
        // here would leave on_size without its calls.
        EmuImeAtCaret(window);
        break;
    case WM_NCACTIVATE:
        if (a.session_open && term_session() != nullptr)
            ReleaseModifiers(*term_session(), scan_code_mode());
        break;
    case WM_COMMAND:
        MainOnCommand(window, LOWORD(wparam), reinterpret_cast<HWND>(lparam), HIWORD(wparam));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        LRESULT result = 0;
        bool handled = false;
        on_key_down(window, message, wparam, lparam, result, handled);
        if (handled) return result;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool handled = false;
        on_key_up(window, message, wparam, lparam, handled);
        if (handled) return 0;
        break;
    }
    case WM_CHAR:
        // WM_CHAR only ends a selection and queues nothing; WM_TYPEDCHAR below is the message that
        // puts a character in the ring.
        if (EmuInSelectMode()) EmuEndSelection(1);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command for itself, so they are masked off before
        // the comparison.
        if ((wparam & 0xFFF0) == SC_CLOSE) {
            SetupDestroy();
            SendMessageA(window, WM_COMMAND, IDM_EXIT, 0);
            return 0;
        }
        break;
    case WM_TIMER: {
        // Each timer fires once. The pointer's present position is then passed on as a move, even
        // though the mouse may be standing still.
        KillTimer(window, wparam);
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        EmuMouseMove(int(p.x), int(p.y));
        return 0;
    }
    case WM_HSCROLL:
        // The position is taken as signed, so 0xFFFF arrives as -1 rather than 65535.
        EmuHScroll(0, LOWORD(wparam), short(HIWORD(wparam)));
        return 0;
    case WM_VSCROLL:
        EmuVScroll(0, LOWORD(wparam), short(HIWORD(wparam)));
        return 0;
    case WM_INITMENUPOPUP:
        on_init_menu_popup();
        return 0;
    case WM_MENUSELECT:
        on_menu_select(window, wparam, lparam);
        return 0;
    case WM_EXITMENULOOP:
        // A menu chosen by its keys at once never idles, and the loop takes the Alt's release:
        // the Alt is held only if it is still down.
        if (term_session() != nullptr && (GetKeyState(VK_MENU) & 0x8000) == 0)
            term_session()->key_state &= ~kKeyAlt;
        return 0;
    case WM_ENTERIDLE:
        // While the menu is open its own loop takes the keys, so the release of Alt would not
        // reach on_key_up and Alt would seem held.
        if (term_session() != nullptr) term_session()->key_state &= ~kKeyAlt;
        // Once per menu: the loop idles again before the Enter is taken.
        if (wparam == MSGF_MENU && (GetKeyState(VK_F1) & 0x8000) != 0 && !a.help_mode) {
            a.help_mode = true;
            PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
        }
        return 0;
    case WM_MOUSEMOVE:
        // Coordinates left of or above the client area are negative, and the cast to short keeps
        // them so: 0xFFFB becomes -5.
        EmuMouseMove(short(LOWORD(lparam)), short(HIWORD(lparam)));
        return 0;
    case WM_LBUTTONDOWN:
        EmuMouseDown(1, short(LOWORD(lparam)), short(HIWORD(lparam)));
        return 0;
    case WM_RBUTTONDOWN:
        EmuMouseDown(0, short(LOWORD(lparam)), short(HIWORD(lparam)));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        EmuMouseUp();
        return 0;
    case WM_IME_REPORT:
        if (wparam != IR_STRING) return 0;
        on_ime_string(lparam);
        return 1;
    case KM_KEYBOARDCLOSE:
        OnKeyboardWindowClosed(window, int(wparam));
        return 0;
    case KM_KEYPADCLOSE:
        OnKeypadWindowClosed(window, int(wparam));
        return 0;
    case KM_FNLISTCLOSE:
        OnFunctionListClosed();
        return 0;
    case KM_CHARSETCLOSE:
        OnCharacterSetClosed();
        return 0;
    case KM_DOKEY:
        if (scan_code_mode() == 0) {
            PerformKeyEntry(KEYMAPENTRY(wparam), int(lparam));
            DrainOutputRing();
        }
        return 0;
    case WM_TYPEDCHAR:
        if (EmuInSelectMode()) EmuEndSelection(1);
        // Without an open session the character is queued only if bit 0x0800 of the emulator's
        // mode word is set.
        if (a.session_open || (EmuModeWord() & 0x0800) != 0) {
            RingPutKeyChar(int(wparam));
            DrainOutputRing();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

} // namespace trmvue32
