// The modeless Setup window: the working profile's host, session name, files, maps and
// transport, its menu of profile commands and setup dialogs, and OK (the working profile
// becomes the session's), Cancel and Close.
#include "setup_window.h"

#include "app_state.h"
#include "colors_dialog.h"
#include "command_help.h"
#include "tabs_dialog.h"
#include "emu_facade.h"
#include "kvtut32.h"
#include "later_hooks.h"
#include "profile_io.h"
#include "resource_ids.h"
#include "session_control.h"
#include "session_scripts.h"
#include "setup_dialogs.h"
#include "setup_fonts.h"
#include "term_session.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace trmvue32 {
namespace {

// String resource ids, except kSetupHelp, which is the context number given to WinHelp.
// kSessionToHost is a format that takes the session state and the host name.
constexpr UINT kSetupCaption = 1001;
constexpr UINT kSessionOpenText = 1002;
constexpr UINT kNoSessionText = 1003;
constexpr UINT kCannotApply = 1314;
constexpr UINT kSessionToHost = 1500;
constexpr UINT kResetCaption = 1147;
constexpr UINT kNoDefaultProfile = 1148;
constexpr UINT kSelectLogonScript = 961;
constexpr ULONG_PTR kSetupHelp = 0xE408;

// The child control last seen with the focus, recorded by the colour messages and read by
// SetupFocusRemembered. WM_DESTROY clears it, as the handle dies with the window.
HWND g_focus = nullptr;
// Set when F1 is pressed over an open menu. The next command is then answered with its help topic
// instead of being carried out, and the flag is cleared.
bool g_menu_help = false;
// Held while a colour message is handled: writing the help line can make that control ask for its
// colours again and re-enter the handler.
bool g_status_guard = false;
// Open named the profile topic for the profile it read; dropped edits name it back.
bool g_topic_renamed = false;

// The cast to unsigned char matters, since toupper is undefined for negative values and plain char
// may be signed.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Control ids double as string ids here, so a control's own id finds its help text. Id 0 clears
// the line.
void status(HWND window, UINT id) {
    SetDlgItemTextA(window, IDC_HELP_LINE, id == 0 ? "" : LoadResString(id));
}

// The limit counts characters without the terminator: 31 asks for 32 bytes. The buffer caps the
// result at 259 characters, and a failed read leaves the zeroed buffer, so an empty string comes
// back.
std::string text_of(HWND window, int id, int limit) {
    std::array<char, 260> text{};
    GetDlgItemTextA(window, id, text.data(), std::min(limit + 1, int(text.size())));
    return text.data();
}

// Call this after every change of the working logon script made outside the edit field, or Clear
// keeps the state that went with the old script.
void logon_menu_state(HWND window) {
    EnableMenuItem(GetMenu(window), IDM_SETUP_CLEAR_SCRIPT,
                   field_text(app().working.logon_script).empty() ? MF_GRAYED : MF_ENABLED);
}

// The keypad map as the field shows it: a bare name is the session's path to it once a keypad
// has read it, else the configuration directory that holds a file of that name joined to it.
std::string shown_keypad_map(std::string name) {
    if (name.empty() || name.find_first_of("\\:") != std::string::npos || term_session() == nullptr)
        return name;
    // The path the session has already read wins over a search of the directories.
    const char* known = term_session()->key_map_record.pad_file_path;
    if (known[0] != '\0') return known;
    std::array<char, 260> directory{};
    // A negative answer means that no such file was found; the field then shows the bare name.
    if (GetFileLocationKVT(name.c_str(), "KVT_CFG", directory.data(), int(directory.size())) < 0)
        return name;
    return ProfileJoinPath(directory.data(), name);
}

// This also writes to the working profile: transport and map names are stored back in upper case,
// and a bare keyboard map name is replaced by the session's full path when it has one. It must
// therefore follow a change of the profile, not precede it.
void refresh_fields(HWND window) {
    SessionProfile& w = app().working;
    set_field_text(w.transport_name, upper(std::string(field_text(w.transport_name))));
    SetDlgItemTextA(window, IDC_SETUP_TRANSPORT, std::string(field_text(w.transport_name)).c_str());
    std::string keyboard(field_text(w.keyboard_map));
    if (keyboard.find_first_of("\\:") == std::string::npos && term_session() != nullptr &&
        term_session()->key_map_record.key_file_path[0] != '\0')
        keyboard = term_session()->key_map_record.key_file_path;
    set_field_text(w.keyboard_map, upper(keyboard));
    SetDlgItemTextA(window, IDC_SETUP_KEYBOARD, std::string(field_text(w.keyboard_map)).c_str());
    // The profile keeps the keypad map's name; only the field shows where it is.
    set_field_text(w.keypad_map, upper(std::string(field_text(w.keypad_map))));
    SetDlgItemTextA(window, IDC_SETUP_KEYPAD,
                    upper(shown_keypad_map(std::string(field_text(w.keypad_map)))).c_str());
    SetDlgItemTextA(window, IDC_SESSION_NAME, std::string(field_text(w.session_name)).c_str());
    SetDlgItemTextA(window, IDC_SETUP_LOGON, std::string(field_text(w.logon_script)).c_str());
    SetDlgItemTextA(window, IDC_SETUP_PROFILE, app().working_path.c_str());
}

void focus_session_name(HWND window) {
    // The range 0 to -1 selects the whole text, so that typing replaces the name.
    SendDlgItemMessageA(window, IDC_SESSION_NAME, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(window, IDC_SESSION_NAME));
}

// A DDE client's conversation holds its topic's name: while one holds the session's name the
// name cannot be edited, and no other profile can be opened under one that holds either.
bool topic_in_use(const std::string& name) {
    // The hook may be unset, in which case no topic counts as held. An empty session name is never
    // looked up.
    const auto& hook = later_hooks().dde_topic_in_use;
    return !name.empty() && hook && hook(name);
}

std::string profile_topic() {
    const auto& hook = later_hooks().dde_profile_topic;
    return hook ? hook() : std::string();
}

// Runs once, from initialise, so the two states are those found when the window opened.
void topic_states(HWND window) {
    const bool name_held = topic_in_use(std::string(field_text(app().working.session_name)));
    EnableWindow(GetDlgItem(window, IDC_SESSION_NAME), !name_held);
    EnableMenuItem(GetMenu(window), IDM_SETUP_OPEN,
                   name_held || topic_in_use(profile_topic()) ? MF_GRAYED : MF_ENABLED);
}

void initialise(HWND window) {
    AppState& a = app();
    // Edits go to this copy and the copy of the path, while the session goes on with current.
    // Everything below reads the working profile, so the copy comes first.
    a.working = a.current;
    a.working_path = a.current_path;
    SetupFontsInitialise(window);
    logon_menu_state(window);
    if (a.session_open) {
        // The host shown beside the open state is taken from the current profile, as that is the
        // one the session was opened with.
        const std::string state =
            FormatRes(kSessionToHost,
                      {ResString(kSessionOpenText), std::string(field_text(a.current.host_name))});
        SetDlgItemTextA(window, IDC_SETUP_STATE, state.c_str());
    } else {
        SetDlgItemTextA(window, IDC_SETUP_STATE, LoadResString(kNoSessionText));
    }
    FillHostField(window, a.working);
    refresh_fields(window);
    // These limits equal the ones text_of is given for the same fields, 100 and 31, so what can be
    // typed is also what is read back.
    SendDlgItemMessageA(window, IDC_SETUP_LOGON, EM_LIMITTEXT, 100, 0);
    SendDlgItemMessageA(window, IDC_SESSION_NAME, EM_LIMITTEXT, 31, 0);
    EnableMenuItem(GetMenu(window), IDM_SETUP_RESET_SESSION,
                   a.session_open ? MF_ENABLED : MF_GRAYED);
    topic_states(window);
}

// The three save commands do nothing unless a host control exists and is enabled.
bool host_field_enabled(HWND window) {
    const int id = app().host_control;
    return id != 0 && IsWindowEnabled(GetDlgItem(window, id));
}

// The signature is set before the image is made, so that it is part of the bytes written. The
// working path changes only after a successful write; a cancelled dialog or failed write keeps the
// old one.
void save_as(HWND window) {
    std::string path = app().working_path;
    if (!ProfileSaveAsDialog(window, path, false)) return;
    app().working.signature = kProfileSignature;
    if (!ProfileWriteFile(window, path, profile_file_image(app().working), false)) return;
    app().working_path = path;
    SetDlgItemTextA(window, IDC_SETUP_PROFILE, path.c_str());
}

void save(HWND window) {
    AppState& a = app();
    // A path with wildcards names no single file, and an empty profile field names none at all, so
    // both cases ask for a name first.
    if (a.working_path.find_first_of("*?") != std::string::npos || a.profile_file_name.empty()) {
        save_as(window);
        return;
    }
    std::string directory, name;
    ProfileSplitPath(a.working_path, directory, name);
    // Only the file name part is tested, so a dot in a directory name does not count: HOST1
    // becomes HOST1.PQV, while HOST1.OLD stays as it is.
    if (name.find('.') == std::string::npos) a.working_path += ".PQV";
    a.working.signature = kProfileSignature;
    if (ProfileWriteFile(window, a.working_path, profile_file_image(a.working), true))
        SetDlgItemTextA(window, IDC_SETUP_PROFILE, a.working_path.c_str());
}

// The target is chosen in this order: the working path if it already names DEFAULT.PQV, then a
// DEFAULT.PQV found on the profile path, then a new file placed by ProfileSaveToFirstPath. With no
// working path at all, the profile directory supplies one.
void save_as_default(HWND window) {
    AppState& a = app();
    if (a.working_path.empty())
        a.working_path = ProfileJoinPath(a.profile_directory, "DEFAULT.PQV");
    std::string directory, name;
    // The path is raised to upper case before it is split, which makes the comparison with
    // DEFAULT.PQV ignore case.
    ProfileSplitPath(upper(a.working_path), directory, name);
    if (name == "DEFAULT.PQV") {
        ProfileSaveWorking(window, a.working_path);
    } else {
        std::array<char, 100> found{};
        if (GetFileLocationKVT("DEFAULT.PQV", "PROFILE", found.data(), int(found.size())) >= 0) {
            const std::string path = ProfileJoinPath(found.data(), "DEFAULT.PQV");
            // The window moves on to the default file only when the write succeeded.
            if (ProfileSaveWorking(window, path)) a.working_path = path;
        } else {
            ProfileSaveToFirstPath(window, "DEFAULT.PQV", "PROFILE", a.working_path);
        }
    }
    SetDlgItemTextA(window, IDC_SETUP_PROFILE, a.working_path.c_str());
    EnableWindow(GetDlgItem(window, IDOK), TRUE);
}

// True when the file was read into the working profile, also when its keyboard map could not
// be loaded (the mapper has said so): the fields show the profile now edited either way, or
// OK would read the old fields back into it. A file that cannot be read leaves the working
// profile and its path as they were, and the fields show them again.
bool load_into_working(HWND window, const std::string& path) {
    AppState& a = app();
    // This works on the old working profile, so it has to come before the load overwrites it.
    // FillHostField below sets the host field up again from whatever the profile then holds.
    ReturnHostListNone(window, a.working);
    // Path and image are kept because a zero from ProfileLoad is ambiguous: a file that was read
    // but whose keyboard map failed also gives zero. A changed path or a changed image shows that
    // the profile was read after all.
    const auto image_before = profile_file_image(a.working);
    const std::string path_before = a.working_path;
    const bool loaded = ProfileLoad(a.main_window, path, a.working) != 0;
    const bool read =
        loaded || a.working_path != path_before || profile_file_image(a.working) != image_before;
    refresh_fields(window);
    logon_menu_state(window);
    FillHostField(window, a.working);
    focus_session_name(window);
    return read;
}

// DEFAULT.PQV is preferred to COMMON.PQV. The first one found ends the search even if it cannot be
// loaded, so the message appears only when neither file exists.
void reset_to_default(HWND window) {
    for (const char* name : {"DEFAULT.PQV", "COMMON.PQV"}) {
        std::array<char, 100> found{};
        if (GetFileLocationKVT(name, "PROFILE", found.data(), int(found.size())) < 0) continue;
        // Taken before the load replaces it, since SetupFontsProfileReset has to compare the old
        // character set with the new one.
        const std::uint8_t charset = app().working.font_charset;
        if (load_into_working(window, ProfileJoinPath(found.data(), name)))
            SetupFontsProfileReset(window, charset);
        return;
    }
    MessageBoxA(window, LoadResString(kNoDefaultProfile), ResString(kResetCaption).c_str(),
                MB_ICONEXCLAMATION);
}

void transport_parameters(HWND window) {
    AppState& a = app();
    TermControls* controls;
    // With the transport of an open session unchanged, the session's own parameters are edited and
    // take effect at once. They are copied to the working profile, or OK would put the older ones
    // back.
    if (a.working.transport_service == a.current.transport_service && a.session_open) {
        controls = reinterpret_cast<TermControls*>(a.current.transport_controls.data());
        const int result = TermUpdateControls(a.term_handle, &controls, window);
        a.working.transport_controls = a.current.transport_controls;
        // A cancelled dialog answers 0, not the session's read flags: the echo stays as the
        // session has it (taken as flags, 0 turned local echo on under a host that echoes).
        if (result > 0) EmuSetRemoteEcho(result & 0x4);
        return;
    }
    // Without an open session on this transport, only the working profile's parameters are edited,
    // and the service is passed in place of a session handle.
    controls = reinterpret_cast<TermControls*>(a.working.transport_controls.data());
    TermUpdateControls(a.working.transport_service, &controls, window);
}

void available_transports(HWND window) {
    AppState& a = app();
    ReturnHostListNone(window, a.working);
    // This has to be a copy, because ChooseTransportService changes the name in the same profile.
    const std::string before(field_text(a.working.transport_name));
    ChooseTransportService(a.working, window);
    // A host name belongs to its transport, so another transport clears it. Case is ignored, as
    // refresh_fields stores the name in upper case and the chooser may write it differently.
    if (lstrcmpiA(before.c_str(), std::string(field_text(a.working.transport_name)).c_str()) != 0)
        set_field_text(a.working.host_name, "");
    FillHostField(window, a.working);
    refresh_fields(window);
    if (a.host_control != 0) SetFocus(GetDlgItem(window, a.host_control));
}

// Emulation 4 is the one that uses the PC ANSI key maps; every other number counts as VT.
int key_map_family(int emulation) {
    return emulation == 4 ? KM_FAMILY_PCANSI : KM_FAMILY_VT;
}

// True when applied.
bool setup_apply(HWND window) {
    AppState& a = app();
    // The host control and the text fields are read into the working profile first, since the
    // comparisons below depend on what it then holds.
    ReturnHostListChosen(window, a.working);
    set_field_text(a.working.session_name, text_of(window, IDC_SESSION_NAME, 31));
    set_field_text(a.working.logon_script, text_of(window, IDC_SETUP_LOGON, 100));
    a.profile_file_name = text_of(window, IDC_SETUP_PROFILE, 100);
    // Becomes true only when the lines or columns differ and the current profile was fitting its
    // font. Going from 24 to 43 lines with fitting on sets it; with fitting off it stays false.
    bool geometry_changed = false;
    if ((a.working.lines != a.current.lines || a.working.columns != a.current.columns) &&
        a.current.fit_font_to_window != 0) {
        a.current.fit_font_to_window = 0;
        geometry_changed = true;
    }
    TermSession* s = term_session();
    if (s != nullptr && s->key_map_record.family != key_map_family(a.working.emulation))
        RecreateMapperWindows();
    // Both the host name and the transport must match; a change of either one means that the open
    // session has to be closed.
    const bool same_host = field_text(a.working.host_name) == field_text(a.current.host_name) &&
                           a.working.transport_service == a.current.transport_service;
    if (!same_host && a.session_open) {
        CloseSession(true);
        // CloseSession may leave the session open, so the flag is tested again. Returning here
        // keeps the working profile from becoming current under a session that is still connected
        // to the old host.
        if (a.session_open) {
            MessageBoxA(window, LoadResString(kCannotApply), ResString(kSetupCaption).c_str(),
                        MB_ICONEXCLAMATION);
            return false;
        }
    }
    // Must come before the copy below: it compares the working cell size with the current one, and
    // after the copy the two would always be equal.
    SetupFontsApply(window, geometry_changed);
    a.current = a.working;
    a.current_path = a.working_path;
    // The path named in the topic is now the current one, so a later close must not rename it
    // back.
    g_topic_renamed = false;
    OpenSession(a.current);
    SetSessionTitle(a.main_window, field_text(a.current.session_name));
    BindTransportService(a.current, false);
    return true;
}

// The Emulation dialog moves the session's key map to the new emulation's family at once.
// When the edits are dropped the session goes back to the current emulation's family with
// the current profile's own keyboard and keypad maps: the other family's map (the one the
// dialog switched to, or one chosen for it since) would leave a VT session with PC ANSI
// keys. False when the family had not changed.
bool restore_key_map_family() {
    AppState& a = app();
    TermSession* s = term_session();
    const WORD family = WORD(key_map_family(a.current.emulation));
    if (s == nullptr || s->key_map_record.family == family) return false;
    KEYMAPRECORD& r = s->key_map_record;
    // The family is set before the keyboard map is loaded through the same record, and the mapper
    // windows are recreated last, when both map names are in place.
    r.family = family;
    std::array<char, KM_NAME_SIZE> map{};
    // A bounded, terminated copy in a local buffer: a name longer than the record's limit is cut,
    // and the profile's field is not handed out itself.
    lstrcpynA(map.data(), std::string(field_text(a.current.keyboard_map)).c_str(), int(map.size()));
    SetupGUIKeyboardMap(a.main_window, &r, map.data());
    lstrcpynA(r.pad_file_name, std::string(field_text(a.current.keypad_map)).c_str(), KM_NAME_SIZE);
    RecreateMapperWindows();
    return true;
}

void name_profile_topic_back() {
    if (!g_topic_renamed) return;
    // Cleared before the hook is called, so one Open leads to at most one rename back.
    g_topic_renamed = false;
    call_hook(later_hooks().dde_rename_topic, profile_topic(), app().current_path);
}

void setup_cancel(HWND window) {
    AppState& a = app();
    ReturnHostListChosen(window, a.working);
    // Read before working is overwritten, because it may hold a map chosen since Setup opened. It
    // goes back into both profiles only if the key map family did not have to be restored;
    // otherwise the current profile's own map is already loaded.
    const std::string keyboard(field_text(a.working.keyboard_map));
    ReturnHostListNone(window, a.working);
    a.working = a.current;
    name_profile_topic_back();
    // A map chosen in the keymap window while Setup was open is kept.
    if (!restore_key_map_family()) {
        set_field_text(a.working.keyboard_map, keyboard);
        set_field_text(a.current.keyboard_map, keyboard);
    }
    DestroyWindow(window);
}

void on_command(HWND window, int id, int code) {
    AppState& a = app();
    if (g_menu_help) {
        // The Return posted by WM_ENTERIDLE has chosen the highlighted item; its command arrives
        // here and is used up by the help call.
        g_menu_help = false;
        HelpForCommand(id);
        return;
    }
    // DialogBoxParam returns only when the dialog has closed, so code after a call sees the edits
    // it made to the working profile.
    auto modal = [&](const char* name, DLGPROC proc) {
        DialogBoxParamA(a.resources, name, window, proc, 0);
    };
    switch (id) {
    case IDOK:
        // When applying is refused, the topic that Open renamed goes back to the current profile's
        // path. The window closes in either case.
        if (!setup_apply(window)) name_profile_topic_back();
        DestroyWindow(window);
        break;
    case IDCANCEL:
        setup_cancel(window);
        break;
    case IDC_HELP_BUTTON:
        WinHelpA(window, a.help_path.c_str(), HELP_CONTEXT, kSetupHelp);
        break;
    case IDC_SESSION_NAME:
        if (code == EN_CHANGE)
            set_field_text(a.working.session_name, text_of(window, IDC_SESSION_NAME, 31));
        status(window, IDC_SESSION_NAME);
        // Code 1 is what an accelerator carries in WM_COMMAND; it moves the focus to the field.
        if (code == 1) SetFocus(GetDlgItem(window, IDC_SESSION_NAME));
        break;
    case IDC_SETUP_LOGON:
    case IDC_SETUP_PROFILE:
        status(window, UINT(id));
        // Both fields are read whichever one changed. Setting the text of an edit from code raises
        // EN_CHANGE too, so a refresh of the logon field also passes through here.
        if (code == EN_CHANGE) {
            set_field_text(a.working.logon_script, text_of(window, IDC_SETUP_LOGON, 100));
            a.profile_file_name = text_of(window, IDC_SETUP_PROFILE, 100);
        }
        break;
    case IDC_HOST_EDIT:
    case IDC_HOST_LIST:
    case IDC_SETUP_HOST_LABEL:
        // Code 1 is the selection change of a list or combo box as well as the accelerator code,
        // so both typing and choosing update the working host.
        if (code == EN_CHANGE || code == 1) ReadHostField(window, a.working);
        status(window, IDC_HOST_EDIT);
        if (code == 1 && a.host_control == IDC_HOST_EDIT) {
            SetFocus(GetDlgItem(window, IDC_HOST_EDIT));
            SendDlgItemMessageA(window, IDC_HOST_EDIT, EM_SETSEL, 0, -1);
        }
        break;
    case IDM_SETUP_OPEN: {
        std::string path;
        // A cancelled file dialog or a file that could not be read skips the renaming and the
        // fonts, leaving the topic with its former name.
        if (ProfileOpenDialog(window, path) && load_into_working(window, path)) {
            // The profile topic is named for the profile the window now edits.
            call_hook(later_hooks().dde_rename_topic, profile_topic(), a.working_path);
            g_topic_renamed = true;
            SetupFontsProfileOpened(window);
            SetWindowTextA(window, LoadResString(kSetupCaption));
        }
        break;
    }
    case IDM_SETUP_SAVE:
        if (host_field_enabled(window)) save(window);
        break;
    case IDM_SETUP_SAVE_AS:
        if (host_field_enabled(window)) save_as(window);
        break;
    case IDM_SETUP_SAVE_DEFAULT:
        if (host_field_enabled(window)) save_as_default(window);
        break;
    case IDM_SETUP_RESET_DEFAULT:
        reset_to_default(window);
        break;
    case IDM_SETUP_DISPLAY:
        modal("DISPLAY", DisplayDialog);
        break;
    case IDM_SETUP_KEYBOARD:
        modal("KEYBOARD", KbdDialog);
        break;
    case IDM_SETUP_EMULATION:
        modal("EMULATION", EmulationDialog);
        // The Emulation dialog can switch the session to another family's key map, so the map
        // fields may be out of date when it closes.
        refresh_fields(window);
        break;
    case IDM_SETUP_COMMUNICATIONS:
        modal("COMMUNICATION", CommDialog);
        break;
    case IDM_SETUP_COLOURS: {
        const ColorsDialogArgs args{&a.working, EmuModeFeatures(a.working.emulation, 2) != 0,
                                    a.help_path.c_str()};
        RunColorsDialog(a.resources, window, args);
        break;
    }
    case IDM_SETUP_TABS: {
        // The dialog edits a scratch copy of the ruler; the working profile receives it only on an
        // answer of 1.
        TabRuler ruler{};
        std::copy(a.working.tab_ruler.begin(), a.working.tab_ruler.end(), ruler.begin());
        const TabsDialogArgs args{&ruler, a.help_path.c_str()};
        if (ShowTabsDialog(a.resources, window, args) == 1)
            std::copy(ruler.begin(), ruler.end(), a.working.tab_ruler.begin());
        break;
    }
    case IDM_SETUP_RESET_SESSION:
        // This acts on the running emulation at once and does not touch the working profile, so
        // Cancel does not undo it.
        EmuSoftReset();
        break;
    case IDM_SETUP_TRANSPORT_PARAMS:
        transport_parameters(window);
        break;
    case IDM_SETUP_TRANSPORTS:
        available_transports(window);
        break;
    case IDM_SETUP_KEYMAP:
        // The session menus stay disabled while a map window is open; on_map_closed sets them
        // again when its close message arrives.
        EnableSessionMenus(false);
        OpenKeyboardWindow(window, IDM_SETUP_KEYMAP);
        break;
    case IDM_SETUP_KEYPADMAP:
        EnableSessionMenus(false);
        OpenKeypadWindow(window, IDM_SETUP_KEYPADMAP);
        break;
    case IDM_SETUP_CLEAR_SCRIPT:
        set_field_text(a.working.logon_script, "");
        SetDlgItemTextA(window, IDC_SETUP_LOGON, "");
        logon_menu_state(window);
        break;
    case IDM_SETUP_SELECT_SCRIPT: {
        const std::string file =
            ChooseScriptFile(window, ResString(kSelectLogonScript), GetScriptFolder());
        // An empty name leaves the present script alone.
        if (!file.empty()) {
            set_field_text(a.working.logon_script, file);
            SetDlgItemTextA(window, IDC_SETUP_LOGON, file.c_str());
            logon_menu_state(window);
        }
        break;
    }
    default:
        // Ids not handled above are offered to the Fonts popup; one it does not know either clears
        // the help line.
        if (!SetupFontsCommand(window, id)) status(window, 0);
        break;
    }
}

// Handles the close of either map window. The path comes from the session's key map record, where
// the map in use is kept, and without a session the working profile keeps its name.
void on_map_closed(HWND window, WPARAM mode, bool keypad) {
    AppState& a = app();
    TermSession* s = term_session();
    if (s != nullptr) {
        const char* path =
            keypad ? s->key_map_record.pad_file_path : s->key_map_record.key_file_path;
        set_field_text(keypad ? a.working.keypad_map : a.working.keyboard_map, upper(path));
    }
    if (keypad)
        OnKeypadWindowClosed(window, int(mode));
    else
        OnKeyboardWindowClosed(window, int(mode));
    // The menus come back only if there is an open session, not unconditionally.
    EnableSessionMenus(a.session_open);
    SetDlgItemTextA(
        window, keypad ? IDC_SETUP_KEYPAD : IDC_SETUP_KEYBOARD,
        std::string(field_text(keypad ? a.working.keypad_map : a.working.keyboard_map)).c_str());
}

// WM_SIZE is left to the dialog's default: the template places the help line inside the client
// area, along its bottom, and the window has no sizing border, so the line always fits and a
// window cut to end at the line's edges would lose its own frame.
INT_PTR CALLBACK SetupWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    AppState& a = app();
    switch (message) {
    case WM_INITDIALOG:
        initialise(window);
        return TRUE;
    case WM_COMMAND:
        on_command(window, LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_DESTROY:
        // Clearing the handle lets SetupCreate make a new window; while it is set, further calls
        // return at once.
        a.setup_window = nullptr;
        g_focus = nullptr;
        if (a.main_window != nullptr) {
            SetFocus(a.main_window);
            DrawMenuBar(a.main_window);
        }
        return TRUE;
    case WM_CLOSE:
        // Handling the message here keeps the dialog manager from turning it into an IDCANCEL
        // command, so the edits are dropped directly instead of through setup_cancel.
        a.working = a.current;
        name_profile_topic_back();
        restore_key_map_family();
        OpenSession(a.current);
        DestroyWindow(window);
        return TRUE;
    case WM_KEYUP:
        if (wparam == VK_F1 || wparam == VK_HELP)
            WinHelpA(window, a.help_path.c_str(), HELP_CONTEXT, kSetupHelp);
        return FALSE;
    case WM_ENTERIDLE:
        // An open menu runs its own message loop and takes the keys, so F1 is polled from the idle
        // message instead. The posted Return then chooses the highlighted item, and testing the
        // flag stops a held key from posting a second one.
        if (wparam == MSGF_MENU && (GetKeyState(VK_F1) & 0x8000) != 0 && !g_menu_help) {
            g_menu_help = true;
            PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
        }
        return TRUE;
    case WM_INITMENUPOPUP:
        // The high word is nonzero for the window's system menu, which has no help text here.
        // Otherwise the popup's position picks the string: the Fonts popup at position 4 shows
        // string 4100.
        if (HIWORD(lparam) == 0) status(window, UINT(4096 + LOWORD(lparam)));
        if (HIWORD(lparam) != 0) status(window, 0);
        EnableMenuItem(GetMenu(window), IDM_SETUP_TRANSPORT_PARAMS,
                       a.host_control == IDC_HOST_LIST ? MF_GRAYED : MF_ENABLED);
        // Only the Fonts popup has its items rebuilt, and it is recognised by its handle.
        if (HIWORD(lparam) == 0 && reinterpret_cast<HMENU>(wparam) == SetupFontsMenu(window))
            SetupFontsPopupOpening(window);
        return TRUE;
    case WM_MENUSELECT: {
        const UINT item = LOWORD(wparam);
        // Flags of 0xFFFF mean that the menu has closed, so the line returns to the help of the
        // control with the focus.
        if (HIWORD(wparam) == 0xFFFF) {
            status(window, UINT(GetDlgCtrlID(GetFocus())));
        } else if (const std::string face = SetupFontsStatus(window, item); !face.empty()) {
            // Face items are made at run time and have no string resource of their own, so they
            // are tried before the lookup by id.
            SetDlgItemTextA(window, IDC_HELP_LINE, face.c_str());
        } else if ((HIWORD(wparam) & MF_POPUP) == 0) {
            // An item without a string shows string 110 instead.
            const std::string text = ResString(item);
            SetDlgItemTextA(window, IDC_HELP_LINE,
                            text.empty() ? LoadResString(110) : text.c_str());
        }
        return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX: {
        if (g_status_guard) return FALSE;
        g_status_guard = true;
        HWND focus = GetFocus();
        const int id = GetDlgCtrlID(focus);
        // Only a direct child is remembered; the focus may be in another window when the controls
        // are painted.
        if (focus != nullptr && GetParent(focus) == window) g_focus = focus;
        // The buttons' help is set while painting, whereas the fields set theirs from their own
        // WM_COMMAND notifications.
        if (id == IDOK || id == IDCANCEL || id == IDC_HELP_BUTTON) status(window, UINT(id));
        g_status_guard = false;
        return FALSE;
    }
    case KM_KEYBOARDCLOSE:
        on_map_closed(window, wparam, false);
        return TRUE;
    case KM_KEYPADCLOSE:
        on_map_closed(window, wparam, true);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void SetupCreate() {
    AppState& a = app();
    // There is one Setup window at a time, and a second request leaves the open one as it is.
    if (a.setup_window != nullptr) return;
    a.working = a.current;
    // WM_INITDIALOG runs inside this call, so initialise fills the window before its handle is
    // stored in the application state.
    a.setup_window = CreateDialogParamA(a.resources, IDD_SETUP, a.main_window, SetupWndProc, 0);
    if (a.setup_window == nullptr) return;
    const int n = term_session() != nullptr ? term_session()->instance_number : 0;
    // The caption carries the session's instance number, with 0 standing for no session.
    SetWindowTextA(a.setup_window, FormatSessionTitle(ResString(kSetupCaption), n).c_str());
    ShowWindow(a.setup_window, SW_SHOWNORMAL);
    UpdateWindow(a.setup_window);
    focus_session_name(a.setup_window);
}

void SetupDestroy() {
    SetupFonts().FreeFaces();
    // DestroyWindow sends WM_DESTROY, which clears the handle in the application state; the
    // assignment below covers a handle that was no longer a window.
    if (app().setup_window != nullptr && IsWindow(app().setup_window))
        DestroyWindow(app().setup_window);
    app().setup_window = nullptr;
}

void SetupFocusRemembered() {
    // The control may have gone since it was recorded, so the handle is tested before it gets the
    // focus.
    if (g_focus != nullptr && IsWindow(g_focus)) SetFocus(g_focus);
}

} // namespace trmvue32
