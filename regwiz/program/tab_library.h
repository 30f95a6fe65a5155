// The tab library TABBAR32, loaded for a tabbed sequence and kept until the main window
// goes: its five functions found by name.
#pragma once

#include "win/kernel.h"
#include "win/user.h"

namespace regwiz {

struct TabLibrary {
    HMODULE module = nullptr;
    HWND (*create)(HWND parent, int style) = nullptr;
    void (*destroy)(HWND tabs) = nullptr;
    void (*size)(HWND tabs) = nullptr;
    void (*append)(HWND tabs, int id, const char* caption) = nullptr;
    void (*activate)(HWND tabs, int index) = nullptr;

    bool loaded() const { return module != nullptr; }
    bool load();
    void free();
};

} // namespace regwiz
