// Start-up: the language resources and 3-D controls, the classes, the frame, the command
// line's run against the terminal, and the message loop until the frame is gone.
#include "cuevan_main.h"

#include "command_line.h"
#include "control_panel.h"
#include "cuevan_ids.h"
#include "frame_window.h"
#include "integer_text.h"
#include "log_windows.h"
#include "processor_state.h"
#include "script_run.h"
#include "terminal_link.h"

#include "kvtut32.h"

#include "win/kernel.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace cuevan {
namespace {

// Runs the program from start to exit code. CuevanMain fills the shared processor state, registers
// the window classes, and creates the terminal link before the frame, because the frame's
// WM_CREATE handler uses that link. A command line is run to its end before the message loop
// starts, and such a run closes the frame itself. This function undoes the resource and control
// libraries when start-up fails, so it must come after both have been recorded in the state.
void release_start_up(const ScriptProcessorState& p) {
    if (p.resources != p.instance) FreeResourcesKVT(p.instance, p.resources);
    if (p.ctl3d_loaded) {
        Ctl3d_Unregister(p.instance);
        UnloadCtl3dv2DLL();
    }
}

// The show command of the frame: "Min" or "Max" from the settings, else the program's own.
int frame_show_command(int show_command) {
    if (!SettingsFileExists()) return show_command;
    std::array<char, 64> start{};
    GetProfileStringKVT("ScriptCuevane", "Start", "", start.data(), int(start.size()), 0, 0);
    // Only the first three characters count, so "Minimized" and "min" both start the frame
    // minimized.
    start[3] = '\0';
    if (lstrcmpiA(start.data(), "Min") == 0) return SW_SHOWMINIMIZED;
    if (lstrcmpiA(start.data(), "Max") == 0) return SW_SHOWMAXIMIZED;
    return show_command;
}

void show_box(const std::string& text, const char* caption) {
    MessageBoxA(processor().frame, text.c_str(), caption, MB_OK);
}

// A command line with two or three texts: what was found, box by box.
void show_argument_boxes(int count, const char* line, const ScriptCommandLine& texts) {
    show_box("Arg Count = " + std::to_string(count), "Script");
    show_box(line, "Script");
    show_box(texts.script_path, "Script File");
    show_box(texts.service, "Application Name");
    show_box(texts.topic, "DDE Topic");
    show_box(texts.window_text, "TS Window Handle");
}

void set_title(HWND frame, const std::string& script_path) {
    const std::string format = LoadText(IDS_TITLE_WITH_SCRIPT);
    std::array<char, 512> title{};
    std::snprintf(title.data(), title.size(), format.c_str(), script_path.c_str());
    SetWindowTextA(frame, title.data());
}

// Accepts all four texts, or the script path alone: "8 test.sqv" gives a count of 1 and runs
// without a terminal, while "5 a.sqv 3 KVT" gives 2 and only shows the boxes. Either way the frame
// is closed at the end.
void run_command_line(const char* line) {
    ScriptProcessorState& p = processor();
    ScriptCommandLine texts;
    const int count = ParseScriptCommandLine(line, texts);
    if (count != 4 && count != 1) {
        show_argument_boxes(count, line, texts);
        CleanUpScriptProcessor();
        if (p.frame != nullptr) DestroyWindow(p.frame);
        return;
    }
    p.script_path = texts.script_path;
    p.service = texts.service;
    p.topic = texts.topic;
    p.window_text = texts.window_text;
    if (!p.script_path.empty()) set_title(p.frame, p.script_path);
    p.from_command_line = true;
    if (count == 4) {
        p.has_terminal_handle = true;
        // A window handle carries 32 significant bits; the unsigned step through uintptr_t fills
        // the upper half with zeros where pointers are wider.
        const auto handle = static_cast<std::uint32_t>(decimal_value(p.window_text));
        p.terminal_window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
        PlaceFrameByTerminal(p.frame, p.terminal_window);
        // The script runs only once the conversation stands; a failed connection goes straight to
        // the clean-up.
        if (p.link->connect(p.topic, p.service, p.terminal_window))
            RunScript(p.frame, p.script_path);
    } else {
        // The script alone, as when it is opened from the system menu: there is no terminal
        // to connect to, and no terminal window to act on.
        RunScript(p.frame, p.script_path);
    }
    CleanUpScriptProcessor();
    // Messages handled during the run may already have destroyed the frame.
    if (p.frame != nullptr && IsWindow(p.frame)) DestroyWindow(p.frame);
}

// GetMessageA returns 0 for WM_QUIT and -1 on an error, and both end the loop. The result is the
// code given to PostQuitMessage.
int message_loop() {
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchProcessorMessage(message);
    return int(message.wParam);
}

} // namespace

int CuevanMain(HINSTANCE instance, HINSTANCE previous, const char* command_line, int show_command) {
    ScriptProcessorState& p = processor();
    // The state is a static that outlives this call, so a second run in the same process must
    // start from fresh values.
    p = ScriptProcessorState{};
    p.instance = instance;
    p.resources = GetResourcesKVT("cuetxt32.DLL", instance);
    // Falling back to the program's own module also tells release_start_up that there is no
    // library to free.
    if (p.resources == nullptr) p.resources = instance;
    p.ctl3d_loaded = LoadCtl3dv2DLL() == 1;
    if (p.ctl3d_loaded) {
        Ctl3d_Register(instance);
        Ctl3d_AutoSubclass(instance);
    }
    HICON icon = LoadIconA(p.resources, "script_icon");
    // Win32 passes a null previous instance, so the classes are registered on each start.
    if (previous == nullptr &&
        (!RegisterFrameClass(instance, icon) || !RegisterChildClass(instance, icon))) {
        release_start_up(p);
        return 0;
    }
    // The conversation with the terminal; the frame's creation joins DDEML through it.
    auto link = std::make_unique<TerminalLink>();
    link->set_gone_handler(&EndRunForLostTerminal);
    // on_create fails the frame's creation when this pointer is null, so it is set before
    // CreateWindowA.
    p.link = link.get();
    HWND frame = CreateWindowA(frame_class_name, LoadText(IDS_APP_TITLE).c_str(),
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    p.accelerators = frame != nullptr ? LoadAcceleratorsA(p.resources, "SC_BUTTONS") : nullptr;
    if (frame == nullptr || p.accelerators == nullptr) {
        if (frame != nullptr) DestroyWindow(frame);
        p.frame = nullptr;
        p.link = nullptr;
        release_start_up(p);
        return 0;
    }
    ShowWindow(frame, frame_show_command(show_command));
    UpdateWindow(frame);
    AppendSystemMenuItems(frame);

    // When the run has destroyed the frame, WM_QUIT is already waiting and the loop below returns
    // at once.
    if (command_line != nullptr && command_line[0] != '\0') run_command_line(command_line);
    const int code = message_loop();
    CleanUpScriptProcessor();
    // The state only borrows the link; the pointer is cleared before its owner deletes the object.
    p.link = nullptr;
    link.reset();
    if (p.ctl3d_loaded) {
        Ctl3d_Unregister(instance);
        UnloadCtl3dv2DLL();
    }
    // A class can be unregistered only when none of its windows is left, and its name is then free
    // for another run in this process.
    UnregisterClassA(frame_class_name, instance);
    UnregisterClassA(child_class_name, instance);
    return code;
}

} // namespace cuevan
