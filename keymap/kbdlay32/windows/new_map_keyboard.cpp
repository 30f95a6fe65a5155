// Dialog NEW, International Keyboard Map: a layout and a keyboard size, whose default map file
// is then loaded into the session's record.
#include "windows/new_map_dialogs.h"
#include "windows/mapper_ids_b.h"

#include "key_map_model.h"

#include <cstring>
#include <memory>
#include <string>

namespace kbdlay32 {
namespace {

// Runs a modal dialog that edits a private choice of layout and size, and touches the session's
// record only when OK is pressed. The choice is allocated at WM_INITDIALOG, hangs on the dialog as
// a window property and is freed at WM_DESTROY; in between, the button and list handlers update
// it. OK turns it into a default map file name and loads that through SetupGUIKeyboardMap, falling
// back to the earlier map. The layout numbers here are indexes into the layout table and, equally,
// positions in the combo box.
constexpr int japanese_layout = 17;
constexpr int united_states_layout = 16;

// What the dialog has chosen so far; lives while the dialog is open.
struct NewKeyboardChoice {
    MapWindowCommon* window = nullptr;
    // Holds a button id, which doubles as the size, or a record's own size that has no button,
    // such as 106.
    int size = 0;
    int layout = 0;
    // Remembers that the Japanese layout greyed the buttons, so that only leaving that layout
    // resets the size to Enhanced.
    bool sizes_disabled = false;
};

constexpr char choice_property[] = "NewKeyboard";

// Null before WM_INITDIALOG has stored the property and after WM_DESTROY has removed it; dialogs
// get messages at both times, so callers must check.
NewKeyboardChoice* choice_of(HWND dialog) {
    return static_cast<NewKeyboardChoice*>(GetPropA(dialog, choice_property));
}

void enable_sizes(HWND dialog, bool enable) {
    EnableWindow(GetDlgItem(dialog, IDC_NEW_SMALL), enable);
    EnableWindow(GetDlgItem(dialog, IDC_NEW_ENHANCED), enable);
}

void check_size(HWND dialog, int size) {
    CheckDlgButton(dialog, IDC_NEW_SMALL, size == IDC_NEW_SMALL ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_NEW_ENHANCED,
                   size == IDC_NEW_ENHANCED ? BST_CHECKED : BST_UNCHECKED);
}

BOOL initialise(HWND dialog, MapWindowCommon* window) {
    // Ending here leaves no property behind; the later WM_DESTROY then deletes a null pointer,
    // which does nothing.
    if (!window || !window->record) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    auto owned = std::make_unique<NewKeyboardChoice>(NewKeyboardChoice{window});
    NewKeyboardChoice* choice = owned.get();
    SetPropA(dialog, choice_property, owned.release()); // reclaimed at WM_DESTROY
    const KEYMAPRECORD& record = *window->record;
    SetWindowTextA(dialog,
                   SessionCaption(SessionOfWindow(*window), "International Keyboard").c_str());
    // The size buttons' ids are the sizes they stand for.
    switch (record.keyboard_size) {
    case 84:
        choice->size = IDC_NEW_SMALL;
        break;
    case 101:
    case 102:
    case 103:
        choice->size = IDC_NEW_ENHANCED;
        break;
    default:
        // A size of 106 lands here and matches neither button, so check_size leaves both clear.
        choice->size = record.keyboard_size;
    }
    check_size(dialog, choice->size);
    HWND list = GetDlgItem(dialog, IDC_NEW_LAYOUT);
    // Names are added in table order because layout_changed reads the selected position back as
    // the layout number; a sorting combo box would break that link.
    for (int layout = 0; layout < layout_count; ++layout) {
        const std::string name(LayoutByIndex(layout)->name);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // A layout number beyond the table selects the first entry, so the list starts with a valid
    // selection.
    choice->layout = record.layout < layout_count ? record.layout : 0;
    SendMessageA(list, CB_SETCURSEL, WPARAM(choice->layout), 0);
    if (choice->layout == japanese_layout) {
        enable_sizes(dialog, false);
        choice->sizes_disabled = true;
    }
    return TRUE;
}

void layout_changed(HWND dialog, NewKeyboardChoice& choice) {
    const LRESULT selected = SendDlgItemMessageA(dialog, IDC_NEW_LAYOUT, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; the earlier choice then stands.
    if (selected < 0 || selected >= layout_count) return;
    choice.layout = int(selected);
    if (choice.layout == japanese_layout) {
        enable_sizes(dialog, false);
        choice.sizes_disabled = true;
    } else if (choice.sizes_disabled) {
        enable_sizes(dialog, true);
        choice.sizes_disabled = false;
        // The size kept from before may be 106, which has no button, so leaving Japanese selects
        // Enhanced. Switching between two other layouts keeps the user's size.
        choice.size = IDC_NEW_ENHANCED;
        check_size(dialog, choice.size);
    }
}

// Loads the default map of the choice; when it cannot be read, the map the record had is read
// again, and should that fail too the record keeps describing the map it still holds.
void load_choice(HWND dialog, const NewKeyboardChoice& choice) {
    KEYMAPRECORD& record = *choice.window->record;
    const int size = ChosenKeyboardSize(choice.size, choice.layout);
    char name[KM_NAME_SIZE] = {};
    ConvertKeyFileName(record.family, size, choice.layout, name);
    // Copied first because SetupGUIKeyboardMap overwrites key_file_path before it reads the file.
    // Both name buffers need the full KM_NAME_SIZE, since a successful load may write the path it
    // read back into them.
    char previous[KM_NAME_SIZE];
    std::memcpy(previous, record.key_file_path, sizeof previous);
    const WORD old_layout = record.layout, old_size = record.keyboard_size,
               old_set = record.national_set;
    record.layout = WORD(choice.layout);
    record.keyboard_size = WORD(size);
    // The dialog is still open at this point, but error boxes belong to the keyboard window when
    // there is one.
    HWND owner = choice.window->window ? choice.window->window : dialog;
    if (SetupGUIKeyboardMap(owner, &record, name)) return;
    if (SetupGUIKeyboardMap(owner, &record, previous)) return;
    record.layout = old_layout;
    record.keyboard_size = old_size;
    record.national_set = old_set;
}

} // namespace

// Japanese is tested first, so it wins over either button: 84 with layout 17 gives 106. Enhanced
// gives 101 with layout 16 and 102 with layout 3, while 84 stays 84 for layouts other than
// Japanese.
int ChosenKeyboardSize(int chosen_size, int layout) {
    if (layout == japanese_layout) return 106;
    if (chosen_size == IDC_NEW_ENHANCED && layout != united_states_layout) return 102;
    return chosen_size;
}

int RunNewKeyboardDialog(MapWindowCommon& keyboard_window) {
    const INT_PTR result =
        DialogBoxParamA(mapper_state().resources, "NEW", keyboard_window.window, WsNewKeyboard,
                        reinterpret_cast<LPARAM>(&keyboard_window));
    // DialogBoxParamA returns -1 when the dialog cannot be created; that counts as a cancel.
    return result == 1 ? 1 : 0;
}

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API INT_PTR WINAPI WsNewKeyboard(HWND dialog, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
    if (message == WM_INITDIALOG)
        return initialise(dialog, reinterpret_cast<MapWindowCommon*>(lParam));
    NewKeyboardChoice* choice = choice_of(dialog);
    if (message == WM_DESTROY) {
        // The temporary takes back ownership and frees the choice at the end of this statement, so
        // the choice pointer fetched above must not be used afterwards.
        std::unique_ptr<NewKeyboardChoice>(
            static_cast<NewKeyboardChoice*>(RemovePropA(dialog, choice_property)));
        return FALSE;
    }
    if (message != WM_COMMAND || !choice) return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_NEW_SMALL:
    case IDC_NEW_ENHANCED:
        if (code == BN_CLICKED) {
            choice->size = id;
            check_size(dialog, id);
        }
        return TRUE;
    case IDC_NEW_LAYOUT:
        if (code == CBN_SELCHANGE || code == CBN_DBLCLK) layout_changed(dialog, *choice);
        return TRUE;
    default:
        // OK runs load_choice while the dialog and its choice still exist, then closes with 1
        // whatever the load gave.
        return NewMapDialogButton(dialog, id, 434, [&] { load_choice(dialog, *choice); });
    }
}
