// The main window: it starts the screens once created, shows the tab screens of a tabbed
// sequence, paints the wallpaper, and on closing chains to the next sequence or ends.
#include "bindings/ftp_registration.h"
#include "bindings/library_names.h"
#include "controls/picture_controls.h"
#include "controls/spin_control.h"
#include "controls/static_text.h"
#include "screens/screen_dialog.h"
#include "wizard_app.h"

#include "bmpkit32.h"

#include "win/kernel.h"

namespace regwiz {

namespace {

// A slide-show library's wait routine, loaded by plain name from the suite's libraries.
class SlideShowWait : public SessionWait {
  public:
    static std::unique_ptr<SessionWait> load(const std::string& name) {
        if (!screen_library_name_allowed(name)) return nullptr;
        HMODULE module = LoadLibraryA(name.c_str());
        if (!module) return nullptr;
        auto wait = reinterpret_cast<int (*)(HWND, int, int)>(GetProcAddress(module, "ScriptWait"));
        if (!wait) {
            FreeLibrary(module);
            return nullptr;
        }
        return std::unique_ptr<SessionWait>(new SlideShowWait(module, wait));
    }
    ~SlideShowWait() override { FreeLibrary(module_); }
    int wait(HWND owner) override { return wait_(owner, 0, 0); }

  private:
    SlideShowWait(HMODULE module, int (*wait)(HWND, int, int)) : module_(module), wait_(wait) {}
    HMODULE module_;
    int (*wait_)(HWND, int, int);
};

std::string tab_setting(const Wizard& w, const char* section, int n) {
    char value[37] = {};
    GetPrivateProfileStringA(section, ("Tab" + std::to_string(n)).c_str(), "", value, sizeof value,
                             w.state.sequence_path.c_str());
    return value;
}

// The tab's screen stands below the tab row, and the main window (unless maximised, as a
// sequence that chained from an untabbed one leaves it) is as big as the two together.
void fit_to_tab_screen(Wizard& w) {
    HWND page = w.tab_dialog();
    if (!page || !w.tab_control) return;
    RECT row{}, screen{};
    GetWindowRect(w.tab_control, &row);
    GetWindowRect(page, &screen);
    const int row_height = row.bottom - row.top;
    SetWindowPos(page, nullptr, 0, row_height, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsZoomed(w.main)) return;
    RECT outer{0, 0, screen.right - screen.left, row_height + screen.bottom - screen.top};
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongA(w.main, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongA(w.main, GWL_EXSTYLE)));
    SetWindowPos(w.main, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void show_tab(Wizard& w, const std::string& screen_name) {
    std::string path = join_data_path(w.state.directories.data, screen_name, ".FRM");
    w.tab_screen = TabScreen::create(w.main, path, w.state, w.ids);
    if (w.tab_control) w.tabs.size(w.tab_control);
    fit_to_tab_screen(w);
}

void close_tabs(Wizard& w) {
    w.tab_screen.reset();
    if (w.tab_control) w.tabs.destroy(w.tab_control);
    w.tab_control = nullptr;
}

void run_screens(Wizard& w) {
    ShowWindow(w.main, w.wallpaper_flag || w.tabbed ? SW_SHOW : SW_HIDE);
    UpdateWindow(w.main);
    if (!w.tabbed) {
        DialogScreenHost host(w.main, w.state);
        ScreenLoopServices services;
        services.comms = w.comms.get();
        services.archives = w.archives.get();
        services.ftp_libraries_present = FtpLibrariesPresent;
        services.load_wait_library = SlideShowWait::load;
        ScreenLoop(w.state, host, std::move(services)).run();
        w.chains_without_screens = host.dialogs_shown() == 0 ? w.chains_without_screens + 1 : 0;
        PostMessageA(w.main, WM_CLOSE, 0, 0);
        return;
    }
    w.chains_without_screens = 0;
    w.tab_control = w.tabs.create(w.main, 512);
    for (int n = 1;; ++n) {
        std::string caption = tab_setting(w, "TabButtons", n);
        if (caption.empty()) break;
        w.tabs.append(w.tab_control, 999 + n, caption.c_str());
    }
    w.tabs.activate(w.tab_control, 0);
    show_tab(w, tab_setting(w, "TabFRMFiles", 1));
}

void paint_wallpaper(Wizard& w, HDC dc) {
    if (!w.wallpaper_bitmap && !w.wallpaper.empty()) {
        HMODULE kit = LoadLibraryA("BMPKIT32.DLL");
        auto load = kit ? reinterpret_cast<MARLOWENLOADBITMAPPROC>(
                              GetProcAddress(kit, "MarlowenLoadBitmap"))
                        : nullptr;
        std::string path = w.comms ? w.comms->resolve_path(w.wallpaper) : w.wallpaper;
        if (load) w.wallpaper_bitmap = load(path.c_str(), &w.wallpaper_palette);
        // The bitmap stays for the life of the process, and the library with it.
        if (!w.wallpaper_bitmap && kit) FreeLibrary(kit);
        if (!w.wallpaper_bitmap) {
            w.wallpaper.clear();
            return;
        }
        BITMAP info{};
        GetObjectA(w.wallpaper_bitmap, sizeof info, &info);
        w.wallpaper_columns = GetSystemMetrics(SM_CXSCREEN) / std::max(1, int(info.bmWidth)) + 1;
        w.wallpaper_rows = GetSystemMetrics(SM_CYSCREEN) / std::max(1, int(info.bmHeight)) + 1;
    }
    if (!w.wallpaper_bitmap) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) {
        MessageBoxA(w.main, "Unable to obtain hDC for wallpaper!", "ERROR", MB_OK | MB_ICONSTOP);
        return;
    }
    BITMAP info{};
    GetObjectA(w.wallpaper_bitmap, sizeof info, &info);
    HGDIOBJ old = SelectObject(memory, w.wallpaper_bitmap);
    HPALETTE old_palette =
        w.wallpaper_palette ? SelectPalette(dc, w.wallpaper_palette, TRUE) : nullptr;
    if (w.wallpaper_palette) RealizePalette(dc);
    for (int row = 0; row < w.wallpaper_rows; ++row)
        for (int column = 0; column < w.wallpaper_columns; ++column)
            BitBlt(dc, column * info.bmWidth, row * info.bmHeight, info.bmWidth, info.bmHeight,
                   memory, 0, 0, SRCCOPY);
    if (old_palette) SelectPalette(dc, old_palette, TRUE);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void start_screens(Wizard& w) {
    if (w.comms) {
        std::string comms_ini = w.comms->comms_ini_file();
        w.state.comms_ini = comms_ini;
        char debug[2] = {};
        GetPrivateProfileStringA("REGISTER", "Debug", "", debug, sizeof debug, comms_ini.c_str());
        w.state.debug = debug[0] != '\0';
    }
    if (!w.single_screen) {
        PostMessageA(w.main, WZ_RUNSCREENS, 0, 0);
        return;
    }
    std::string path = join_data_path(w.state.directories.data, w.screen_name, ".FRM");
    DialogScreenHost host(w.main, w.state);
    host.run_screen_dialog(path, {});
    w.state.flow.next_sequence.clear();
    PostMessageA(w.main, WM_CLOSE, 0, 0);
}

void close_main(Wizard& w) {
    if (w.tabbed && w.tab_control) close_tabs(w);
    if (!w.state.flow.next_sequence.empty() &&
        w.chains_without_screens > max_chains_without_screens) {
        std::string text =
            w.state.sequence_path + ": the sequences chain to one another without showing a screen";
        MessageBoxA(w.main, text.c_str(), "Error", MB_OK | MB_ICONSTOP);
        w.state.flow.next_sequence.clear();
    }
    if (w.state.flow.next_sequence.empty()) {
        DestroyWindow(w.main);
        return;
    }
    w.state.previous_sequence = w.sequence_name;
    w.sequence_name = w.state.flow.next_sequence;
    w.state.flow.next_sequence.clear();
    run_startup(w);
    PostMessageA(w.main, WZ_RUNSCREENS, 0, 0);
    if (w.comms) w.comms->register_application(w.state.wizard_ini, false);
}

// The wizard's window the user works in comes to the front: the screen shown over the main
// window (a modal screen disables it), else the main window itself.
void come_forward(HWND main) {
    if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
    HWND front = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&front));
    SetForegroundWindow(front ? front : main);
}

LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wizard& w = wizard();
    switch (msg) {
    case WM_CREATE: {
        w.main = hwnd;
        char wallpaper[64] = {};
        GetPrivateProfileStringA("Defaults", "WallPaper", "", wallpaper, sizeof wallpaper,
                                 w.state.wizard_ini.c_str());
        w.wallpaper = wallpaper;
        if (!w.wallpaper.empty())
            w.wallpaper_flag = w.comms ? w.comms->file_exists(w.wallpaper)
                                       : GetFileAttributesA(wallpaper) != INVALID_FILE_ATTRIBUTES;
        PostMessageA(hwnd, WZ_STARTUP, 0, 0);
        return 0;
    }
    case WZ_STARTUP:
        start_screens(w);
        return 0;
    case WZ_RUNSCREENS:
        run_screens(w);
        return 0;
    case WZ_COMEFORWARD:
        come_forward(hwnd);
        return 0;
    case WM_COMMAND:
        if (w.tabbed && LOWORD(wParam) >= 1000 && LOWORD(wParam) <= 1018 && HIWORD(wParam) == 2) {
            w.tab_screen.reset();
            std::string name = tab_setting(w, "TabFRMFiles", LOWORD(wParam) - 999);
            if (name.empty())
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
            else
                show_tab(w, name);
            return 0;
        }
        break;
    case WM_SIZE:
        if (w.tabbed && w.tab_control) {
            w.tabs.size(w.tab_control);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (w.wallpaper_flag) {
            paint_wallpaper(w, reinterpret_cast<HDC>(wParam));
            return 0;
        }
        if (w.tabbed) {
            // Shown around the tab screens: the class has no brush of its own.
            RECT client{};
            GetClientRect(hwnd, &client);
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(reinterpret_cast<HDC>(wParam), &client, face);
            DeleteObject(face);
            return 1;
        }
        break;
    case WM_CLOSE:
        close_main(w);
        return 0;
    case WM_DESTROY:
        w.tab_screen.reset();
        if (w.tabs.loaded()) w.tabs.free();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

int run_wizard(HINSTANCE instance, const std::string& command_line) {
    Wizard& w = wizard();
    w = Wizard{};
    w.instance = instance;
    // One wizard at a time on a desktop: a second one would rewrite the answer file with only
    // its own answers, so it brings the running one forward and ends.
    if (HWND running = FindWindowA(main_class, nullptr)) {
        PostMessageA(running, WZ_COMEFORWARD, 0, 0);
        return 0;
    }
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = main_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "REGWIZ");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = main_class;
    if (!RegisterClassA(&wc)) return 1;
    w.command_line = command_line;
    w.arguments = split_arguments(command_line);
    std::string first = command_line.substr(0, command_line.find(' '));
    w.sequence_name = first.empty() ? "REGISTER.SEQ" : first;
    register_picture_classes(instance);
    RegisterSpinCtrlClass(instance);
    RegisterStaticTextClass(instance);
    w.comms = std::make_unique<MrlwnComms>(instance);
    w.state.comms = w.comms.get();
    w.archives = std::make_unique<KompakArchives>();
    if (!run_startup(w)) return 0;
    if (!w.single_screen) {
        if (!w.comms->file_exists(w.state.sequence_path)) {
            std::string text = "Cannot find sequence file: " + w.state.sequence_path;
            MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONSTOP);
            return 1;
        }
        char login[25] = {};
        GetPrivateProfileStringA("Register", "LOGIN1", "", login, sizeof login,
                                 w.state.wizard_ini.c_str());
        if (!login[0])
            GetPrivateProfileStringA("Defaults", "LOGIN1", "", login, sizeof login,
                                     w.state.wizard_ini.c_str());
        w.state.login1 = login;
        if (!login[0])
            MessageBoxA(nullptr, "Login1 not set in .INI file", "Registration",
                        MB_OK | MB_ICONEXCLAMATION);
        w.comms->register_application(w.state.wizard_ini, false);
    }
    // A maximized popup: it covers the screen behind the wizard's screens. A tabbed sequence's
    // window instead holds the tab row and the tab's screen, with its own caption, sized to
    // them once the first tab shows.
    const bool framed = w.tabbed && !w.single_screen;
    const DWORD style =
        framed ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX : WS_POPUP | WS_MAXIMIZE;
    const int divisor = framed ? 2 : 1;
    if (!CreateWindowExA(0, main_class, main_title, style, framed ? CW_USEDEFAULT : 0,
                         framed ? CW_USEDEFAULT : 0, GetSystemMetrics(SM_CXSCREEN) / divisor,
                         GetSystemMetrics(SM_CYSCREEN) / divisor, nullptr, nullptr, instance,
                         nullptr))
        return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        HWND tab = w.tab_dialog();
        if (tab && IsDialogMessageA(tab, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    int code = static_cast<int>(msg.wParam);
    w.tab_screen.reset();
    w.comms.reset();
    w.archives.reset();
    return code;
}

} // namespace regwiz
