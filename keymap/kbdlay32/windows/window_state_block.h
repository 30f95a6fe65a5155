// Where a keyboard or keypad window keeps its state: a moveable global block hung on the window as
// a property, locked from the creation to WM_NCDESTROY, with the state object made in it.
#pragma once

#include "mapper_state.h"

#include "win/kernel.h"

#include <new>

namespace kbdlay32 {

// A new State in a zero-filled block, locked; null (and block null) when memory runs out.
template <class State> State* NewWindowState(HGLOBAL& block) {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(State));
    void* memory = block ? GlobalLock(block) : nullptr;
    if (!memory) {
        if (block) GlobalFree(block);
        block = nullptr;
        return nullptr;
    }
    return new (memory) State{};
}

// The start every Ws*Create of a map window shares: the arguments checked, the session's slot
// and fonts (BeginMapperWindow), and the state made for the record in Active (0) or Config mode.
// Null when any of it fails.
template <class State>
State* StartWindowState(HGLOBAL& block, LPKEYMAPRECORD record, int session_index, HWND notify,
                        HWND action, int mode) {
    if (!record || session_index < 0 || session_index >= max_sessions) return nullptr;
    WindowSlot* slot = BeginMapperWindow(session_index, notify, action);
    if (!slot) return nullptr;
    State* state = NewWindowState<State>(block);
    if (!state) {
        AbandonMapperWindow();
        return nullptr;
    }
    state->slot = slot;
    state->record = record;
    state->mode = mode ? 1 : 0;
    return state;
}

// The window is made: the state knows it, the window holds the block, and the session's slot
// names it as its window of this kind. When it could not be made, its menu, the state and the
// block go and the creation is abandoned: false.
template <class State>
bool AttachWindowState(State* state, HGLOBAL block, HWND window, HMENU menu, const char* property,
                       HWND WindowSlot::*slot_window) {
    if (!window) {
        if (menu) DestroyMenu(menu);
        state->~State();
        GlobalUnlock(block);
        GlobalFree(block);
        AbandonMapperWindow();
        return false;
    }
    state->window = window;
    SetPropA(window, property, HANDLE(block));
    state->slot->*slot_window = window;
    return true;
}

// The state a window's property holds; null for none.
template <class State> State* WindowStateOf(HWND window, const char* property) {
    HGLOBAL block = window ? HGLOBAL(GetPropA(window, property)) : nullptr;
    if (!block) return nullptr;
    auto* state = static_cast<State*>(GlobalLock(block));
    GlobalUnlock(block);
    return state;
}

// WM_NCDESTROY: the property goes, the slot forgets the window, release does what the window
// itself holds, and the state and its block end; a counted window is uncounted last, since the
// last one deletes the fonts.
template <class State, class Release>
void FreeWindowState(HWND window, const char* property, HWND WindowSlot::*slot_window,
                     Release&& release) {
    HGLOBAL block = HGLOBAL(GetPropA(window, property));
    if (!block) return;
    auto* state = static_cast<State*>(GlobalLock(block));
    RemovePropA(window, property);
    if (state) {
        if (state->slot && state->slot->*slot_window == window) state->slot->*slot_window = nullptr;
        release(*state);
        const bool counted = state->counted;
        state->~State();
        GlobalUnlock(block); // this message's lock
        GlobalUnlock(block); // the creation's
        if (counted) UncountMapperWindow();
    }
    GlobalFree(block);
}

// The creation succeeded: the window is shown and counted among the open mapper windows.
inline void ShowCountedWindow(HWND window, bool& counted) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    CountMapperWindow();
    counted = true;
}

} // namespace kbdlay32
