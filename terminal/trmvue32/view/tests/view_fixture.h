// A view on a headless main window, for the view's tests: the window paints through the view,
// the profile has its defaults, and a recording view keeps every run it draws.
#pragma once

#include "profile_modes.h"
#include "screen_engine.h"
#include "term_view.h"

#include "win/gdi.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace trmvue32::testing {

// One DrawRun call as it was made. The position is in pixels, not cells, and the colours are those
// in force when the run was drawn.
struct DrawnRun {
    std::string text;
    int x = 0;
    int y = 0;
    std::uint16_t attribute_word = 0;
    COLORREF text_colour = 0;
    COLORREF background_colour = 0;
};

// Sits between a test and the view class: each override notes its arguments and then calls the
// base, so the window is still painted and pixel checks work alongside the recorded lists.
template <class Base> class Recording : public Base {
  public:
    using Base::Base;
    void DrawRun(const std::uint8_t* text, int x, int y, int count,
                 std::uint16_t attribute_word) override {
        // Recorded before the base draws, so the run's colours must already be set when DrawRun is
        // called.
        runs.push_back({std::string(reinterpret_cast<const char*>(text), std::size_t(count)), x, y,
                        attribute_word, this->run_text_colour(), this->run_background_colour()});
        Base::DrawRun(text, x, y, count, attribute_word);
    }
    void TextRun(const std::uint8_t* text, int x, int y, int count) override {
        // Empty outputs are passed on but not recorded, so the size of text_outputs counts only
        // calls that carried text.
        if (count > 0)
            text_outputs.emplace_back(reinterpret_cast<const char*>(text), std::size_t(count));
        Base::TextRun(text, x, y, count);
    }
    // Both lists grow until this is called; call it just before the painting under test.
    void clear() {
        runs.clear();
        text_outputs.clear();
    }
    std::vector<DrawnRun> runs;
    std::vector<std::string> text_outputs;
};

using RecordingVtView = Recording<VtView>;

// The window procedure has no other way to the view. There is one slot for the whole process, so
// the rig built last receives the paint messages.
inline TermView*& painted_view() {
    static TermView* view = nullptr;
    return view;
}

inline LRESULT CALLBACK test_main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        // The slot is null while a window is being created and torn down. BeginPaint and EndPaint
        // run even then, because the update region would otherwise stay invalid and WM_PAINT would
        // keep coming.
        if (painted_view() != nullptr) painted_view()->PaintRect(ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

inline HWND make_main_window(int width = 640, int height = 240) {
    // A class name can be registered only once in a process, so later windows reuse it. After a
    // failure the flag stays false and the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = test_main_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "trmvue32";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "trmvue32", "Terminal", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                           0, 0, width, height, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

// Height goes in the high byte and width in the low one: 13 by 7 gives 0x0D07. Both must stay
// below 256, or the width would run into the height.
constexpr std::uint16_t cell_size_of(int height, int width) {
    return static_cast<std::uint16_t>(height << 8 | width);
}

inline SessionProfile default_profile() {
    SessionProfile p{};
    ProfileSetDefaults(p);
    return p;
}

// A main window, a default profile and a view of type V on them.
template <class V = RecordingVtView> struct ViewRig {
    // The window comes first because the view's arguments need it. The paint slot is filled before
    // the profile is applied, so that paint messages from that step on reach the view.
    explicit ViewRig(int width = 640, int height = 240) : profile(default_profile()) {
        window = make_main_window(width, height);
        ViewArgs args;
        args.main_window = window;
        args.instance = GetModuleHandleA(nullptr);
        args.title = "trmvue32";
        args.profile = &profile;
        AdjustModeWords(profile);
        view = std::make_unique<V>(args);
        painted_view() = view.get();
        view->ViewApplyProfile(profile, 0);
    }
    // The slot is emptied first so that no paint message reaches a dead view, and the view goes
    // while its window still exists.
    ~ViewRig() {
        painted_view() = nullptr;
        view.reset();
        DestroyWindow(window);
    }
    // The parser is told which byte is the last of the batch. An empty string feeds nothing and so
    // gives no such signal.
    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            view->parser().Feed(static_cast<unsigned char>(bytes[i]), i + 1 == bytes.size());
    }
    // Makes the client area exactly rows x columns cells.
    void size_client(int columns, int rows) {
        RECT r{0, 0, columns * view->cell_width(), rows * view->cell_height()};
        // Whatever the frame, menu and scroll bars take, the client comes out exact.
        int width = r.right, height = r.bottom;
        for (int attempt = 0; attempt < 3; ++attempt) {
            MoveWindow(window, 0, 0, width, height, FALSE);
            RECT client{};
            GetClientRect(window, &client);
            // Adds what the client area lacks: if 640 pixels are wanted and 620 came out, the
            // window grows by 20. The next pass corrects for anything the new size changed in
            // turn.
            width += r.right - client.right;
            height += r.bottom - client.bottom;
        }
        // The window procedure doesn't pass size messages to the view, so it must be told to
        // measure again.
        view->ComputeVisibleArea();
    }

    SessionProfile profile;
    HWND window = nullptr;
    std::unique_ptr<V> view;
};

} // namespace trmvue32::testing
