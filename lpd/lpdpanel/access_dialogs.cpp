// Queue Access (the restriction keys and the access file) and User Access (the names of the
// access file allowed on the queue's spool directory).
#include "kvtacc32.h"
#include "kvtut32.h"
#include "lpdpanel_ids.h"
#include "panel_dialogs.h"
#include "setup_form.h"
#include "panel_texts.h"
#include "queue_list.h"
#include "win/commdlg.h"

#include <algorithm>
#include <array>

namespace lpdpanel {
namespace {

constexpr int access_allowed = 2; // the name's access bit for printing
constexpr int right_print = 1;    // the directory right the check looks at
// Includes the bit of right_print (15 & 1 is 1), so a name granted these rights passes the
// directory half of allowed_on.
constexpr int rights_granted = 15;

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The messages are parameters because list boxes and combo boxes use different ones. The reported
// length leaves out the terminator, so the buffer gets one byte more and is trimmed afterwards; an
// invalid index reports a negative length and gives an empty string.
std::string list_text(HWND list, UINT get_len, UINT get_text, int index) {
    LRESULT length = SendMessageA(list, get_len, WPARAM(index), 0);
    if (length < 0) return {};
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(list, get_text, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return text;
}

// Numbers run from 0 until the lookup fails. The names are copied out first, so a caller can
// change the access file while it walks the result.
std::vector<std::string> access_file_names() {
    std::vector<std::string> names;
    std::array<char, 128> name{};
    for (int i = 0; GetNameByNumber(name.data(), int(name.size()), i); ++i)
        names.push_back(name.data());
    return names;
}

// Both halves are needed: the name's general access bit and the right on this directory.
bool allowed_on(const std::string& name, const std::string& directory) {
    return (GetNameAccess(name.c_str()) & access_allowed) &&
           (GetNameRightsForDir(name.c_str(), directory.c_str()) & right_print);
}

// Splits the access file's names between the list box (allowed on the queue's directory) and the
// combo box (the others). Adding and deleting only move names between the two controls; the access
// file is changed in store alone.
class UserAccessForm : public SetupForm {
  public:
    explicit UserAccessForm(std::string queue) : queue_(std::move(queue)) {}

    bool open() override {
        SetWindowTextA(hwnd(), formatted(IDS_NAMES_TITLE, queue_.c_str()).c_str());
        // Kept for the life of the form, so store changes rights on the same directory the lists
        // were built from.
        directory_ = queue_setting(queue_, "SpoolDirectory", "\\");
        HWND allowed = item(IDC_ALLOWED_NAMES), box = item(IDC_NAME_BOX);
        for (const std::string& name : access_file_names()) {
            bool on = allowed_on(name, directory_);
            SendMessageA(on ? allowed : box, on ? LB_ADDSTRING : CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(name.c_str()));
        }
        EnableWindow(item(IDC_ADD_NAME), FALSE);
        EnableWindow(item(IDC_DELETE_NAME), FALSE);
        return true;
    }
    bool command(WORD id, WORD code) override {
        HWND allowed = item(IDC_ALLOWED_NAMES), box = item(IDC_NAME_BOX);
        switch (id) {
        case IDC_NAME_BOX:
            if (code == CBN_SELCHANGE) {
                // The edit takes the chosen text only after this notification.
                LRESULT at = SendMessageA(box, CB_GETCURSEL, 0, 0);
                // With no selection the index is negative and the edit keeps its text. Otherwise
                // the text is set here, so that enable_buttons below already judges the chosen
                // name.
                if (at >= 0)
                    SetWindowTextA(box,
                                   list_text(box, CB_GETLBTEXTLEN, CB_GETLBTEXT, int(at)).c_str());
            }
            enable_buttons();
            return true;
        case IDC_ALLOWED_NAMES:
            enable_buttons();
            return true;
        case IDC_ADD_NAME: {
            std::array<char, 128> name{};
            GetDlgItemTextA(hwnd(), IDC_NAME_BOX, name.data(), int(name.size()));
            if (!name[0]) return true;
            SendMessageA(allowed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.data()));
            // The search starts at the top and matches whole names regardless of case. A name
            // typed by hand may not be in the box, and then there is nothing to take out.
            LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1),
                                      reinterpret_cast<LPARAM>(name.data()));
            if (at >= 0) SendMessageA(box, CB_DELETESTRING, WPARAM(at), 0);
            // Done before enable_buttons, which turns Add off again for an empty name.
            SetWindowTextA(box, "");
            enable_buttons();
            return true;
        }
        case IDC_DELETE_NAME: {
            int count = int(SendMessageA(allowed, LB_GETCOUNT, 0, 0));
            // Runs from the end because a deletion shifts the later indexes: with 1 and 3
            // selected, deleting 3 first leaves 1 valid, while deleting 1 first would move 3 to 2.
            for (int i = count - 1; i >= 0; --i) {
                if (SendMessageA(allowed, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
                std::string name = list_text(allowed, LB_GETTEXTLEN, LB_GETTEXT, i);
                SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
                SendMessageA(allowed, LB_DELETESTRING, WPARAM(i), 0);
            }
            enable_buttons();
            return true;
        }
        }
        return false;
    }
    // Works in two passes: names of the access file that are no longer listed lose the directory,
    // then each listed name is granted access. The list is read out of the control before either
    // pass.
    void store() override {
        HWND allowed = item(IDC_ALLOWED_NAMES);
        std::vector<std::string> listed;
        int count = int(SendMessageA(allowed, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            listed.push_back(list_text(allowed, LB_GETTEXTLEN, LB_GETTEXT, i));
        for (const std::string& name : access_file_names()) {
            bool kept = std::any_of(listed.begin(), listed.end(), [&](const std::string& l) {
                return strcasecmp(l.c_str(), name.c_str()) == 0;
            });
            // Names that were not allowed here to begin with are left alone; they were in the
            // combo box from the start.
            if (!kept && allowed_on(name, directory_))
                RemoveDirectoryFromName(name.c_str(), directory_.c_str());
        }
        for (const std::string& name : listed) {
            // allowed_on asks for both the access bit and the directory right, so a listed name
            // must get both to appear as allowed when the form is next opened.
            AddAccessToName(name.c_str(), access_allowed);
            AddNameRightsToDir(name.c_str(), rights_granted, directory_.c_str());
        }
        end_dialog(IDOK);
    }

  private:
    // Reads the current state of the controls, so it has to run after each change to them. Add
    // needs a name that is not yet listed, which keeps duplicates out; Delete needs at least one
    // selected entry.
    void enable_buttons() {
        std::array<char, 128> name{};
        GetDlgItemTextA(hwnd(), IDC_NAME_BOX, name.data(), int(name.size()));
        bool listed = SendDlgItemMessageA(hwnd(), IDC_ALLOWED_NAMES, LB_FINDSTRINGEXACT, WPARAM(-1),
                                          reinterpret_cast<LPARAM>(name.data())) >= 0;
        EnableWindow(item(IDC_ADD_NAME), name[0] && !listed);
        EnableWindow(item(IDC_DELETE_NAME),
                     SendDlgItemMessageA(hwnd(), IDC_ALLOWED_NAMES, LB_GETSELCOUNT, 0, 0) > 0);
    }

    std::string queue_;
    std::string directory_;
};

// The two restriction boxes are written only by store, whereas a newly chosen access file is set
// at once, and User Access stores its names through its own form.
class QueueAccessForm : public SetupForm {
  public:
    explicit QueueAccessForm(std::string queue) : queue_(std::move(queue)) {}

    bool open() override {
        SetWindowTextA(hwnd(), formatted(IDS_ACCESS_TITLE, queue_.c_str()).c_str());
        CheckDlgButton(hwnd(), IDC_RESTRICT_HOST,
                       GetProfileIntKVT(queue_.c_str(), "HostRestriction", 0, 0, 0)
                           ? BST_CHECKED
                           : BST_UNCHECKED);
        CheckDlgButton(hwnd(), IDC_RESTRICT_USER,
                       GetProfileIntKVT(queue_.c_str(), "UserRestriction", 0, 0, 0)
                           ? BST_CHECKED
                           : BST_UNCHECKED);
        std::array<char, MAX_PATH> file{};
        GetAccessFileHome(file.data(), int(file.size()));
        SetDlgItemTextA(hwnd(), IDC_ACCESS_FILE, file.data());
        // Must follow the two check boxes, since it reads their state.
        enable_parts();
        return true;
    }
    bool command(WORD id, WORD code) override {
        switch (id) {
        case IDC_RESTRICT_HOST:
        case IDC_RESTRICT_USER:
            enable_parts();
            return true;
        case IDC_NAMES: {
            UserAccessForm names(queue_);
            run_setup_form(IDD_USER_ACCESS, hwnd(), names);
            return true;
        }
        case IDC_CHANGE_ACCESS_FILE: {
            std::array<char, 256> filter{};
            LoadFilterKVT(afx::resource_handle(), IDS_ACCESS_FILTER, filter.data(),
                          int(filter.size()));
            std::array<char, MAX_PATH> path{};
            // The buffer serves both ways: the current path goes in as the proposed file and the
            // chosen one comes back. On cancel neither the field nor the setting is touched.
            GetDlgItemTextA(hwnd(), IDC_ACCESS_FILE, path.data(), int(path.size()));
            // The dialog structure holds only a pointer to this text, so the string has to live
            // until the dialog returns.
            std::string title = text(IDS_ACCESS_FILE_TITLE);
            OPENFILENAMEA ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = hwnd();
            ofn.lpstrFilter = filter.data();
            ofn.lpstrFile = path.data();
            ofn.nMaxFile = DWORD(path.size());
            ofn.lpstrTitle = title.c_str();
            // Only the folder must exist, so the name of a file not yet there can be entered.
            ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
            if (GetOpenFileNameA(&ofn)) {
                SetDlgItemTextA(hwnd(), IDC_ACCESS_FILE, path.data());
                SetAccessFileHome(path.data());
            }
            return true;
        }
        }
        return false;
    }
    void store() override {
        // The flag is stored as 1 or 0, and open ticks the box for any nonzero value.
        WriteProfileIntKVT(queue_.c_str(), "HostRestriction", checked(hwnd(), IDC_RESTRICT_HOST));
        WriteProfileIntKVT(queue_.c_str(), "UserRestriction", checked(hwnd(), IDC_RESTRICT_USER));
        end_dialog(IDOK);
    }

  private:
    // The names and the access file matter only under a restriction, so one ticked box is enough
    // to enable these controls and clearing both disables them.
    void enable_parts() {
        bool any = checked(hwnd(), IDC_RESTRICT_HOST) || checked(hwnd(), IDC_RESTRICT_USER);
        for (int id : {IDC_NAMES, IDC_CHANGE_ACCESS_FILE, IDC_ACCESS_GROUP, IDC_ACCESS_FILE})
            EnableWindow(item(id), any);
    }

    std::string queue_;
};

} // namespace

INT_PTR run_queue_access(const std::string& queue, HWND parent) {
    QueueAccessForm form(queue);
    return run_setup_form(IDD_QUEUE_ACCESS, parent, form);
}

} // namespace lpdpanel
