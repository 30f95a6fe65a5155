// The program's frame: the bring-up order, the window classes, the choice of the starting
// profile, the message loop with the Setup window's dialog messages and accelerators, and the
// clean-up at exit.
#include "app_state.h"
#include "command_line.h"
#include "dde_server.h"
#include "emu_facade.h"
#include "kvtut32.h"
#include "later_hooks.h"
#include "output_ring.h"
#include "emu_services.h"
#include "profile_io.h"
#include "resource_ids.h"
#include "session_control.h"
#include "session_scripts.h"
#include "term_session.h"
#include "terminal_main.h"

#include "win/kernel.h"
#include "win/resource.h"

#include <array>

namespace trmvue32 {
namespace {

// Brings the program up, runs it and takes it down. TerminalMain prepares the resources, libraries
// and buffers, calls InitInstance, runs the message loop and ends with ExitInstance, which also
// cleans up after a failed InitInstance. InitInstance needs the window and the terminal session
// before it chooses a profile, because loading or falling back uses them. The emulator is created
// only once the profile and the command line's host and terminal type are in place. Results are
// kept in app(), where both the loop and the clean-up find them.
HACCEL g_edit_accelerators = nullptr;
HACCEL g_setup_accelerators = nullptr;

// LoadStringA gives 0 for a missing string, and the fallback is returned then. A longer text is
// cut to 127 characters.
std::string load_text(UINT id, const char* fallback) {
    std::array<char, 128> text{};
    if (LoadStringA(app().resources, id, text.data(), int(text.size())) <= 0) return fallback;
    return text.data();
}

std::string help_path(const char* file) {
    std::array<char, 256> path{};
    if (GetHelpPathKVT(file, path.data(), int(path.size())) > 0 && path[0] != '\0')
        return path.data();
    return file;
}

int register_main_class(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProc;
    // These four bytes belong to the class and not to one window; next_instance_number keeps the
    // latest instance number in them.
    wc.cbClsExtra = 4;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(app().resources, app().app_class.c_str());
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = app().app_class.c_str();
    return RegisterClassA(&wc);
}

HWND create_main_window(HINSTANCE instance, HINSTANCE previous) {
    AppState& a = app();
    RECT rect{0, 0, 640, 240};
    LgetwindowsizeKVT("HostTermora", &rect, 0);
    a.ime_on_the_spot = GetProfileIntKVT("HostTermora", "IMEonthespot", 1, 0, 0);
    HMENU menu = LoadMenuA(a.resources, "telnet_menu");
    // With a previous instance only the width and height of the rectangle are used, and Windows
    // chooses the position.
    const int x = previous == nullptr ? int(rect.left) : CW_USEDEFAULT;
    const int y = previous == nullptr ? int(rect.top) : CW_USEDEFAULT;
    return CreateWindowA(a.app_class.c_str(), a.app_title.c_str(),
                         WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, x, y,
                         int(rect.right - rect.left), int(rect.bottom - rect.top), nullptr, menu,
                         instance, nullptr);
}

// The first instance is 0; a later one takes the class's stored number plus one and writes it
// back, so 0 is followed by 1. The class memory is reached through a window, which must therefore
// exist already.
int next_instance_number(HINSTANCE previous, HWND main_window) {
    int n = 0;
    if (previous != nullptr) n = int(GetClassLongA(main_window, 0)) + 1;
    SetClassLongA(main_window, 0, LONG(n));
    return n;
}

int status_line_height(HWND window) {
    HDC dc = GetDC(window);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(window, dc);
    // A font 16 pixels high without external leading gives a line of 23.
    return int(metrics.tmHeight + metrics.tmExternalLeading + 7);
}

void read_print_settings() {
    AppState& a = app();
    a.print_area = 1;
    a.bypass_printer = GetProfileIntKVT("HostTermora", "BypassPrinter", 0, 0, 0);
    a.print_mode = GetProfileIntKVT("HostTermora", "PrintMode", 0, 0, 0);
    // Only 0 and 1 are accepted; a configured 2 falls back to 0.
    if (a.print_mode < 0 || a.print_mode > 1) a.print_mode = 0;
}

// Without a profile: the first transport service and the default key map.
int fall_back_to_defaults(HWND main_window) {
    AppState& a = app();
    if (!SelectDefaultService(a.current)) return 0;
    // The pointer is used untested because InitInstance gets here only after AllocTermSession has
    // succeeded.
    TermSession* s = term_session();
    s->key_map_record.family = KM_FAMILY_VT;
    s->key_map_record.host_to_pc_family = 5;
    std::array<char, KM_NAME_SIZE> map{};
    // The std::string supplies the terminating zero that lstrcpynA needs, and the copy is cut to
    // KM_NAME_SIZE - 1 characters.
    lstrcpynA(map.data(), std::string(field_text(a.current.keyboard_map)).c_str(), int(map.size()));
    if (!SetupGUIKeyboardMap(main_window, &s->key_map_record, map.data())) return 0;
    lstrcpynA(s->key_map_record.pad_file_name,
              std::string(field_text(a.current.keypad_map)).c_str(), KM_NAME_SIZE);
    return 1;
}

int check_character_tables(HWND main_window) {
    ShareKeyFileDirectory();
    EmuServices& services = EmuWiredServices();
    // The second table is tried only when the first has loaded, so the message names the first
    // failure.
    const char* failed = nullptr;
    if (!services.tables().LoadPcToHostTable(EmuNationalSet()))
        failed = LoadResString(IDS_NO_PCTOHOST);
    else if (services.tables().LoadHostToPcTable(0) == nullptr)
        failed = LoadResString(IDS_NO_HOSTTOPC);
    if (failed == nullptr) return 1;
    const std::string text = failed;
    MessageBoxA(main_window, text.c_str(), app().app_class.c_str(), MB_ICONEXCLAMATION);
    return 0;
}

} // namespace

int LoadDefaultProfile(HWND main_window, SessionProfile& profile) {
    AppState& a = app();
    // The second name is tried only if the first is not found. A file that is found but does not
    // load ends the search with 0.
    for (const char* name : {"default.pqv", "common.pqv"}) {
        std::array<char, 100> directory{};
        if (GetFileLocationKVT(name, "PROFILE", directory.data(), int(directory.size())) < 0)
            continue;
        a.profile_file_name = name;
        a.profile_directory = directory.data();
        if (!ProfileLoad(main_window, ProfileJoinPath(a.profile_directory, name), profile))
            return 0;
        a.current_path = a.working_path;
        return 1;
    }
    // With neither file found, the profile still gets a name and a writeable directory, while the
    // 0 sends the caller to the built-in defaults.
    a.profile_file_name = "default.pqv";
    std::array<char, 100> directory{};
    GetFirstWriteablePathKVT("PROFILE", directory.data(), int(directory.size()));
    a.profile_directory = directory.data();
    a.current_path = a.working_path = ProfileJoinPath(a.profile_directory, "default.pqv");
    return 0;
}

int LoadNamedProfile(HWND main_window, SessionProfile& profile, const std::string& argument) {
    AppState& a = app();
    std::string directory, name;
    ProfileSplitPath(argument, directory, name);
    // An argument with a directory is loaded exactly as given, and the stored names change only if
    // that succeeds. A bare name is looked up first, and its names are stored before the load.
    if (!directory.empty()) {
        if (!ProfileLoad(main_window, argument, profile)) return 0;
        a.profile_directory = directory;
        a.profile_file_name = name;
        a.current_path = a.working_path;
        return 1;
    }
    std::array<char, 100> found{};
    if (GetFileLocationKVT(name.c_str(), "PROFILE", found.data(), int(found.size())) < 0) return 0;
    a.profile_file_name = name;
    a.profile_directory = found.data();
    const int loaded = ProfileLoad(main_window, ProfileJoinPath(found.data(), name), profile);
    if (loaded) a.current_path = a.working_path;
    return loaded;
}

int InitInstance(HINSTANCE instance, HINSTANCE previous, HINSTANCE resources,
                 const char* command_line, int show_command) {
    AppState& a = app();
    a.instance = instance;
    a.resources = resources;
    a.term_handle = -1;
    a.app_class = load_text(IDS_APP_CLASS, "trmvue32");
    a.app_title = load_text(IDS_APP_TITLE, "Telnet Termora");
    a.dde_caption = load_text(IDS_DDE_CAPTION, "Telnet Termora - DDE");
    // A first start has no configuration: the shipped tables and maps beside the program are the
    // ones to use, and profiles go to the Windows directory.
    EnsureSettingsKVT();
    if (previous == nullptr && !register_main_class(instance)) return 0;
    a.main_window = create_main_window(instance, previous);
    if (a.main_window == nullptr) return 0;
    a.instance_number = next_instance_number(previous, a.main_window);
    if (!CreateNotifyWindow(instance)) return 0;
    a.help_path = help_path("trmvue32.hlp");
    a.script_help_path = help_path("cuevan32.hlp");
    call_hook(later_hooks().dde_server_init);
    a.main_menu = GetMenu(a.main_window);
    RemoveTransmitPlaceholder();
    a.status_line_height = status_line_height(a.main_window);
    read_print_settings();
    call_hook(later_hooks().printer_setup_default);
    if (!AllocTermSession(a.main_window, a.instance_number) || !InitKeyMapRecord(a.main_window))
        return 0;
    EnableSessionMenus(false);
    ProfileSetDefaults(a.current);
    a.working = a.current;
    a.args = ParseCommandLine(command_line != nullptr ? command_line : "");
    a.profile_file_name.clear();
    a.profile_directory.clear();
    a.current_path.clear();
    a.working_path.clear();
    if (a.args.profile.empty()) {
        if (LoadDefaultProfile(a.main_window, a.current)) {
            if (!a.args.host.empty()) a.exit_on_close = true;
        } else if (!fall_back_to_defaults(a.main_window)) {
            return 0;
        }
    } else if (LoadNamedProfile(a.main_window, a.current, a.args.profile)) {
        a.exit_on_close = true;
    } else {
        // A named profile that cannot be loaded does not stop the program: the user is told, and
        // the start goes on with the defaults.
        ProfileMessage(a.main_window, MB_ICONEXCLAMATION, IDS_OPEN, IDS_PROFILE_NOT_FOUND,
                       {a.args.profile});
        if (!fall_back_to_defaults(a.main_window)) return 0;
    }
    // These come after the profile, which would otherwise overwrite what was given on the command
    // line.
    if (!a.args.host.empty()) set_field_text(a.current.host_name, a.args.host);
    if (!a.args.term_type.empty()) set_field_text(a.current.terminal_type, a.args.term_type);
    // Both the profile and the command line have changed current since the first copy, so the
    // working copy is made again.
    a.working = a.current;
    EmuCreate(a.main_window, instance, resources, show_command, a.app_title.c_str(), &a.current);
    call_hook(later_hooks().dde_register_topics);
    if (!check_character_tables(a.main_window)) {
        EmuDestroy();
        return 0;
    }
    // The flag is set by a named profile that loaded, or by a host given with a loaded default
    // profile, and then the session opens without asking. If opening fails, the flag is cleared so
    // that the program does not count as started for that one session.
    if (a.exit_on_close) {
        if (!OpenSession(a.current)) a.exit_on_close = false;
    } else {
        ShowOpenSessionDialog();
    }
    return 1;
}

void ExitInstance() {
    AppState& a = app();
    // The two handles are equal when no resource library was found, and then there is nothing
    // separate to free.
    if (a.resources != a.instance) FreeResourcesKVT(a.instance, a.resources);
    if (a.ctl3d_loaded) {
        Ctl3d_Unregister(a.instance);
        UnloadCtl3dv2DLL();
        a.ctl3d_loaded = false;
    }
    FreeReceiveBuffers();
    if (a.ime_buffer != nullptr) GlobalFree(a.ime_buffer);
    a.ime_buffer = nullptr;
    if (a.code_sets_loaded) {
        a.code_sets_loaded = false;
        EmuWiredServices().code_sets().UnloadCodeSetServices();
    }
    FreeTermSession();
}

int TerminalMain(HINSTANCE instance, HINSTANCE previous, const char* command_line,
                 int show_command) {
    AppState& a = app();
    a.instance = instance;
    InstallDdeServer();
    HINSTANCE resources = GetResourcesKVT("qvlg32.dll", instance);
    if (resources == nullptr) resources = instance;
    if (LoadCtl3dv2DLL() == 1) {
        a.ctl3d_loaded = true;
        Ctl3d_Register(instance);
        Ctl3d_AutoSubclass(instance);
    }
    if (!AllocReceiveBuffers()) return 0;
    // The emulator's replies (device attributes, status reports, answerback) wait in the ring
    // with the typed keys and leave with the next drain.
    EmuWiredServices().set_host_output([](std::string_view bytes) { RingPutLongText(bytes); });
    a.code_sets_loaded = EmuWiredServices().code_sets().LoadCodeSetServices() != 0;
    a.ime_buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    if (!InitInstance(instance, previous, resources, command_line, show_command)) {
        // A failed start may already have made the window. Destroying it first lets on_destroy run
        // while the terminal session and buffers still exist.
        if (a.main_window != nullptr && IsWindow(a.main_window)) DestroyWindow(a.main_window);
        ExitInstance();
        return 0;
    }
    g_edit_accelerators = LoadAcceleratorsA(resources, "Edit");
    g_setup_accelerators = LoadAcceleratorsA(resources, "Setup");
    MSG msg{};
    // The comparison ends the loop for WM_QUIT, which gives 0, and also for an error, which gives
    // -1.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Read anew for every message, because the Setup window can open or close between two of
        // them.
        HWND setup = a.setup_window;
        if (setup == nullptr) {
            if (!TranslateAcceleratorA(a.main_window, g_edit_accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        const bool system_key = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP ||
                                msg.message == WM_SYSCHAR || msg.message == WM_SYSDEADCHAR;
        // System keys pass by IsDialogMessageA, which could take Alt with a letter as a dialog
        // shortcut, and go to the accelerator tables instead.
        if (!system_key && IsDialogMessageA(setup, &msg)) continue;
        // The main window's table comes first, so a key present in both tables acts there and not
        // in Setup.
        if (TranslateAcceleratorA(a.main_window, g_edit_accelerators, &msg)) continue;
        if (TranslateAcceleratorA(setup, g_setup_accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ExitInstance();
    // For WM_QUIT this is the value given to PostQuitMessage, which is 0 from on_destroy.
    return int(msg.wParam);
}

} // namespace trmvue32
