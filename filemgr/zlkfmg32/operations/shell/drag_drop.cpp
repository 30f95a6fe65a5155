// Dragging names from one file list to the other: the drag machine that follows the mouse
// from the press on a list until the release, the drop targets (the two lists), and the copy
// that a drop on the other list starts.
#include "shell_binding.h"

#include "copy_run.h"
#include "message_texts.h"

#include "display.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/shellapi.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zlkfmg32 {
namespace {

// Follows a drag in a message loop of its own: TrackDragFromList keeps control from the press to
// the release or Escape, and g_state records whether the threshold was passed and whether the
// mouse is over a registered list. A release over the other list stores the drop point in g_record
// and posts FXWM_DROPNAMES with the record's address, so the copy does not run inside the loop.
// DropNamesOnList, given that address, copies the names out, clears the record and runs the copy.
// The lists must be registered first, and g_record serves one drag at a time.
enum class DragState { Idle = 1, Pressed = 2, Dragging = 3, Outside = 5 };

// One internal drag: the drop point in the target's client coordinates, the dragged names
// and the list they came from.
struct DRAG_RECORD {
    LONG x = 0, y = 0;
    // Owned by the record: finish_drag frees it, and null means that no names are pending.
    HGLOBAL names = nullptr;
    HWND source = nullptr;
};

std::array<HWND, 2> g_targets{};
DRAG_RECORD g_record;
DragState g_state = DragState::Idle;

// WindowFromPoint may return a child window of a list, so a child counts as its list. The source
// list is found too; the release code tells it apart.
HWND target_at(POINT screen) {
    HWND under = WindowFromPoint(screen);
    for (HWND target : g_targets)
        if (target && (under == target || IsChild(target, under))) return target;
    return nullptr;
}

HCURSOR drag_cursor(bool over_target, int count) {
    HINSTANCE resources = Program().hResources;
    const char* name = !over_target ? "DragNot" : count > 1 ? "DragMulti" : "DragFile";
    HCURSOR cursor = resources ? LoadCursorA(resources, name) : nullptr;
    if (cursor) return cursor;
    return LoadCursorA(nullptr, over_target ? IDC_ARROW : IDC_NO);
}

// May be called with no names held, as when Escape comes before the threshold.
void finish_drag() {
    if (g_record.names) DeleteNameList(g_record.names);
    g_record = DRAG_RECORD{};
    g_state = DragState::Idle;
}

int name_count(HGLOBAL names) {
    auto* list = static_cast<LPNAME_LIST>(names ? GlobalLock(names) : nullptr);
    if (!list) return 0;
    const int count = list->wCount;
    GlobalUnlock(names);
    return count;
}

void refresh_target(HWND display) {
    if (LPDISPLAY_STATE state = LockDisplayState(display)) {
        FreeDisplayEntries(state);
        UnlockDisplayState(display);
    }
    const int result = RefreshDisplay(display, 3);
    if (result < 0) show_error(Program().hMain, kMsgNoDestRefresh, result);
}

} // namespace
} // namespace zlkfmg32

using namespace zlkfmg32;

// Takes the first slot that is free or already holds this list. With both slots held by other
// lists it is not stored, and target_at will not find it.
void RegisterDropTarget(HWND hList) {
    DragAcceptFiles(hList, TRUE);
    for (HWND& slot : g_targets)
        if (!slot || slot == hList) {
            slot = hList;
            break;
        }
    g_state = DragState::Idle;
}

void UnregisterDropTarget(HWND hList) {
    DragAcceptFiles(hList, FALSE);
    for (HWND& slot : g_targets)
        if (slot == hList) slot = nullptr;
}

// Returns 0 if a drag is already running or the button came up before the threshold, otherwise 1,
// also after Escape or a failed name list. ptStart must be in screen coordinates, since it is
// compared with GetCursorPos.
int TrackDragFromList(HWND hList, POINT ptStart) {
    if (g_state != DragState::Idle) return 0;
    g_state = DragState::Pressed;
    HWND earlier_capture = GetCapture();
    SetCapture(hList);
    HCURSOR earlier_cursor = GetCursor();
    // With a system value of 4, a move of 3 across and 3 down is still a click; 4 in either
    // direction starts the drag.
    const int dx = std::max(GetSystemMetrics(SM_CXDRAG), 2);
    const int dy = std::max(GetSystemMetrics(SM_CYDRAG), 2);
    int count = 0;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            POINT screen;
            GetCursorPos(&screen);
            HWND target = target_at(screen);
            if (msg.message == WM_LBUTTONUP) {
                // ReleaseCapture sends WM_CAPTURECHANGED to the list at once, so the state is read
                // before any handler runs.
                const DragState state = g_state;
                ReleaseCapture();
                if (earlier_capture) SetCapture(earlier_capture);
                SetCursor(earlier_cursor);
                if (state == DragState::Pressed) {
                    g_state = DragState::Idle;
                    return 0;
                }
                if (state == DragState::Dragging && target && target != hList) {
                    POINT client = screen;
                    ScreenToClient(target, &client);
                    g_record.x = client.x;
                    g_record.y = client.y;
                    g_state = DragState::Idle;
                    // The names are not freed here: the message carries only the address of
                    // g_record, which must keep them until the drop is handled.
                    PostMessageA(target, FXWM_DROPNAMES, 0, LPARAM(&g_record));
                    return 1;
                }
                finish_drag();
                return 1;
            }
            if (g_state == DragState::Pressed) {
                if (std::abs(screen.x - ptStart.x) < dx && std::abs(screen.y - ptStart.y) < dy)
                    continue;
                HGLOBAL names = nullptr;
                if (SelectedNameList(&names, hList) < 0 || !names) {
                    if (names) DeleteNameList(names);
                    show_error(Program().hMain, kMsgNoNameList, 0);
                    ReleaseCapture();
                    g_state = DragState::Idle;
                    return 1;
                }
                g_record = DRAG_RECORD{0, 0, names, hList};
                count = name_count(names);
                g_state = DragState::Dragging;
            }
            g_state = target ? DragState::Dragging : DragState::Outside;
            SetCursor(drag_cursor(target != nullptr, count));
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            ReleaseCapture();
            SetCursor(earlier_cursor);
            finish_drag();
            return 1;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ReleaseCapture();
    finish_drag();
    return 1;
}

void DropNamesOnList(HWND hList, LPARAM lpDragRecord) {
    auto* record = reinterpret_cast<DRAG_RECORD*>(lpDragRecord);
    // After finish_drag has cleared the record, a second message for the same drag ends here.
    if (record != &g_record || !record->names) return;
    bind_to_shell();
    HWND target_display = DisplayWindowOf(hList);
    HWND source_display = DisplayWindowOf(record->source);
    HGLOBAL destination = DisplayFileSystem(target_display);
    HGLOBAL source = DisplayFileSystem(source_display);
    SetFocus(hList);
    HGLOBAL names = nullptr;
    if (auto* list = static_cast<LPNAME_LIST>(GlobalLock(record->names))) {
        for (int i = 0; i < int(list->wCount); ++i) {
            const char* name = LockNameListName(list, i);
            const int added = name ? AddNameToList(&names, name, FSNAME_UNKNOWN) : 0;
            UnlockNameListName(list);
            if (added < 0) break;
        }
        GlobalUnlock(record->names);
    }
    // record points to g_record, so its names and source are gone after this call. They were read
    // above, and another drag can now use the record.
    finish_drag();
    if (!names || !source || !destination) {
        if (names) DeleteNameList(names);
        return;
    }
    const int result = run_copy(source, destination, names, false);
    DeleteNameList(names);
    // A source that stopped answering, or a destination that dropped, closes its display.
    if (result == FSERR_BADREPLY && source_display) {
        CloseDisplay(GetParent(source_display));
    } else if (result == FSERR_NOTCONN && target_display) {
        CloseDisplay(GetParent(target_display));
        return;
    }
    // Any failure but a lost destination still comes here, since part of the names may have been
    // copied.
    refresh_target(target_display);
}
