// GetOpenFileName and GetSaveFileName: the file dialog that lists a directory's files through
// the filter chosen, its folders and the drives, checks the name typed against the caller's
// flags, lets a hook refuse it and writes the result into OPENFILENAME.
#include "common_dialog.h"
#include "dialog_buttons.h"
#include "record_checks.h"
#include "file_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kvt::commdlg {
namespace {

// Turns the caller's OPENFILENAME into a modal dialog and the user's choice back into that record.
// GetOpenFileNameA and GetSaveFileNameA go through file_dialog, which checks the record and makes
// one FileDialog; its constructor settles the starting filter and folder, and show() runs the
// dialog. Messages handled meanwhile change the folder and patterns that refresh() lists. OK leads
// to accept(), which either moves the lists or, once the name passes the checks, calls finish() to
// fill the record and offer it to the hook. The record is held by reference throughout, so it must
// outlive the dialog.
bool is_directory(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Folders count too: any path whose attributes can be read exists here.
bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The casts matter because tolower is undefined for negative values, which a plain char above 0x7F
// can be.
bool less_no_case(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string full_path_of(const std::string& path) {
    char buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // 0 means failure, and a value of sizeof buffer or more is the room that was needed. Either
    // way the buffer holds no usable path, so the input comes back unchanged.
    if (n == 0 || n >= sizeof buffer) return path;
    return std::string(buffer, n);
}

std::string current_directory() {
    char buffer[MAX_PATH * 2];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (n == 0 || n >= sizeof buffer) return "C:\\";
    return std::string(buffer, n);
}

struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// Asks the system for every entry and applies the patterns here, because several patterns may be
// in force at once and folders are listed whatever the patterns say. A directory that cannot be
// read gives an empty listing, not an error.
Listing list_directory(const std::string& dir, const std::vector<std::string>& patterns) {
    Listing out;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(join_path(dir, "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            out.folders.push_back(name);
        else if (matches_any(name, patterns))
            out.files.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::ranges::sort(out.files, less_no_case);
    std::ranges::sort(out.folders, less_no_case);
    return out;
}

// Recognises "C:\" by its length of 3 and its colon; refresh() leaves out the "[..]" entry for
// such a directory.
bool is_root(const std::string& dir) {
    return (dir.size() == 3 && dir[1] == ':') || dir == "\\" || dir == "/";
}

// One object serves one call: it is built from the record, shown once and dropped. Its own state,
// not the controls, decides what is listed, so a handler must update the fields before it calls
// refresh().
class FileDialog final : public CommonDialog {
  public:
    FileDialog(OPENFILENAMEA& ofn, bool save)
        : CommonDialog((ofn.Flags & OFN_ENABLEHOOK) ? ofn.lpfnHook : nullptr,
                       reinterpret_cast<LPARAM>(&ofn)),
          ofn_(ofn), save_(save) {
        fileok_message_ = RegisterWindowMessageA(FILEOKSTRINGA);
        selchange_message_ = RegisterWindowMessageA(LBSELCHSTRINGA);
        help_message_ = RegisterWindowMessageA(HELPMSGSTRINGA);
        filters_ = parse_filters(ofn.lpstrFilter);
        if (ofn.lpstrCustomFilter && ofn.nMaxCustFilter > 0 && ofn.lpstrCustomFilter[0]) {
            size_t d = strnlen(ofn.lpstrCustomFilter, ofn.nMaxCustFilter);
            // The custom filter is two strings back to back, a description and then its pattern.
            // For "Mine", a null and "*.LOG", d is 4 and the pattern starts at 5; the test keeps
            // that start inside the buffer when the first string fills it.
            if (d + 1 < ofn.nMaxCustFilter) {
                custom_pattern_ =
                    std::string(ofn.lpstrCustomFilter + d + 1,
                                strnlen(ofn.lpstrCustomFilter + d + 1, ofn.nMaxCustFilter - d - 1));
            }
        }
        // Index 0 picks the custom pattern if there is one. Otherwise the index is forced into the
        // list: with three filters, 0 becomes 1 and 9 becomes 3. The clamp needs a list that is
        // not empty, since its upper bound would otherwise be below its lower one.
        if (ofn.nFilterIndex == 0 && !custom_pattern_.empty())
            filter_ = 0;
        else if (!filters_.empty())
            filter_ = std::clamp<DWORD>(ofn.nFilterIndex, 1, DWORD(filters_.size()));
        start_directory();
    }

    INT_PTR show() {
        TemplateChoice choice{(ofn_.Flags & OFN_ENABLETEMPLATE) != 0,
                              (ofn_.Flags & OFN_ENABLETEMPLATEHANDLE) != 0, ofn_.hInstance,
                              ofn_.lpTemplateName};
        TemplateBuilder t(title(), 270, 134);
        DWORD list_style = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                           ((ofn_.Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0);
        // The folder line, stc1, has SS_NOPREFIX so that an ampersand in a directory name is shown
        // and not taken as an underline mark.
        t.item(ItemClass::static_text, stc3, "File &name:", 6, 6, 90, 9, SS_LEFT)
            .item(ItemClass::edit, edt1, "", 6, 16, 90, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL)
            .item(ItemClass::list_box, lst1, "", 6, 32, 90, 68, list_style)
            .item(ItemClass::static_text, stc2,
                  save_ ? "Save file as &type:" : "List files of &type:", 6, 104, 90, 9, SS_LEFT)
            .item(ItemClass::combo_box, cmb1, "", 6, 114, 90, 60,
                  CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)
            .item(ItemClass::static_text, -1, "&Folders:", 104, 6, 96, 9, SS_LEFT)
            .item(ItemClass::static_text, stc1, "", 104, 16, 96, 9, SS_LEFT | SS_NOPREFIX)
            .item(ItemClass::list_box, lst2, "", 104, 32, 96, 68,
                  WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY)
            .item(ItemClass::static_text, stc4, "Dri&ves:", 104, 104, 96, 9, SS_LEFT)
            .item(ItemClass::combo_box, cmb2, "", 104, 114, 96, 68,
                  CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
        add_dialog_buttons(t, {210, 6}, {210, 24}, {210, 46}, 54, (ofn_.Flags & OFN_SHOWHELP) != 0)
            .item(ItemClass::button, chx1, "&Read only", 210, 68, 54, 12,
                  BS_AUTOCHECKBOX | WS_TABSTOP, (ofn_.Flags & OFN_HIDEREADONLY) != 0);
        INT_PTR r = run(ofn_.hwndOwner, choice, t.get());
        if (!(ofn_.Flags & OFN_NOCHANGEDIR) && r == IDOK) SetCurrentDirectoryA(directory_.c_str());
        // finish() ends the dialog with IDOK even when the result did not fit, so the failure is
        // turned into a cancel here, with the extended error telling the two apart.
        if (r == IDOK && too_small_) {
            set_extended_error(FNERR_BUFFERTOOSMALL);
            return IDCANCEL;
        }
        return r;
    }

  protected:
    void init(HWND dlg) override {
        SendDlgItemMessageA(dlg, edt1, EM_LIMITTEXT, MAX_PATH, 0);
        // Each entry carries its filter number as item data: 0 for the custom pattern, then 1
        // upwards as in nFilterIndex. With a custom entry present, positions and numbers no longer
        // agree, so later code goes by the item data.
        if (!custom_pattern_.empty()) add_filter_entry(dlg, custom_pattern_, 0);
        for (size_t i = 0; i < filters_.size(); ++i)
            add_filter_entry(dlg, filters_[i].description, LPARAM(i + 1));
        select_filter_entry(dlg);
        // The drives must be in the combo box before refresh(), which ends by selecting the
        // current one there.
        fill_drives(dlg);
        CheckDlgButton(dlg, chx1, (ofn_.Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(dlg, edt1,
                        initial_name_.empty() ? pattern_text().c_str() : initial_name_.c_str());
        refresh(dlg);
    }

    // IDOK and IDCANCEL fall to the default branch and return false, which leaves them to the
    // common part; that is how the OK button reaches accept().
    bool handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
        if (msg != WM_COMMAND) return false;
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        result = TRUE;
        switch (id) {
        case pshHelp:
            if (ofn_.hwndOwner)
                SendMessageA(ofn_.hwndOwner, help_message_, reinterpret_cast<WPARAM>(dlg),
                             reinterpret_cast<LPARAM>(&ofn_));
            return true;
        case lst1:
            if (code == LBN_SELCHANGE) files_selected(dlg);
            // accept() reads the edit control, not the list; the name is there because
            // files_selected() copied it when the selection changed.
            if (code == LBN_DBLCLK) accept(dlg);
            return true;
        case lst2:
            if (code == LBN_DBLCLK) open_folder(dlg);
            return true;
        case cmb1:
            if (code == CBN_SELCHANGE) filter_chosen(dlg);
            return true;
        case cmb2:
            if (code == CBN_SELCHANGE) drive_chosen(dlg);
            return true;
        default:
            return false;
        }
    }

  private:
    std::string title() const {
        if (ofn_.lpstrTitle) return ofn_.lpstrTitle;
        return save_ ? "Save As" : "Open";
    }

    // The first source that has something wins: patterns the user typed, then the custom pattern
    // if filter 0 is chosen, then the numbered filter, and last "*.*". The list is therefore never
    // empty.
    const std::vector<std::string>& patterns() const {
        static const std::vector<std::string> everything{"*.*"};
        if (!typed_patterns_.empty()) return typed_patterns_;
        if (filter_ == 0 && !custom_patterns().empty()) return custom_patterns();
        if (filter_ >= 1 && filter_ <= filters_.size() && !filters_[filter_ - 1].patterns.empty())
            return filters_[filter_ - 1].patterns;
        return everything;
    }

    // The returned reference is to one vector per thread that every call fills again, so use it at
    // once and do not keep it across another call.
    const std::vector<std::string>& custom_patterns() const {
        static thread_local std::vector<std::string> split;
        split = split_patterns(custom_pattern_);
        return split;
    }

    std::string pattern_text() const {
        std::string text;
        for (const std::string& p : patterns()) text += (text.empty() ? "" : ";") + p;
        return text;
    }

    // Where the dialog starts: a directory in lpstrFile, else lpstrInitialDir, else here.
    void start_directory() {
        std::string given;
        // strnlen stops at nMaxFile, so a buffer without a terminating null is not read past its
        // end.
        if (ofn_.lpstrFile && ofn_.nMaxFile > 0)
            given.assign(ofn_.lpstrFile, strnlen(ofn_.lpstrFile, ofn_.nMaxFile));
        std::string dir = directory_part(given);
        // "C:\DATA\A.TXT" starts in "C:\DATA" with "A.TXT" in the edit control. If that directory
        // does not exist, the whole text stays as the initial name and the folder comes from the
        // other sources.
        if (!dir.empty() && is_directory(full_path_of(dir))) {
            directory_ = full_path_of(dir);
            initial_name_ = std::string(name_part(given));
            return;
        }
        initial_name_ = given;
        if (ofn_.lpstrInitialDir && is_directory(full_path_of(ofn_.lpstrInitialDir)))
            directory_ = full_path_of(ofn_.lpstrInitialDir);
        else
            directory_ = current_directory();
    }

    void add_filter_entry(HWND dlg, const std::string& text, LPARAM number) {
        LRESULT at =
            SendDlgItemMessageA(dlg, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0) SendDlgItemMessageA(dlg, cmb1, CB_SETITEMDATA, WPARAM(at), number);
    }

    void select_filter_entry(HWND dlg) {
        LRESULT count = SendDlgItemMessageA(dlg, cmb1, CB_GETCOUNT, 0, 0);
        // Searches by item data because filter_ is a filter number and not a position in the combo
        // box.
        for (LRESULT i = 0; i < count; ++i)
            if (DWORD(SendDlgItemMessageA(dlg, cmb1, CB_GETITEMDATA, WPARAM(i), 0)) == filter_)
                SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, WPARAM(i), 0);
    }

    void fill_drives(HWND dlg) {
        DWORD drives = GetLogicalDrives();
        for (int d = 0; d < 26; ++d) {
            // Bit 0 stands for drive a, so a set bit 2 adds "c:".
            if (!(drives & (1u << d))) continue;
            char name[3] = {char('a' + d), ':', '\0'};
            SendDlgItemMessageA(dlg, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
    }

    void select_drive(HWND dlg) {
        // A network path has no drive letter, and the combo box then keeps the selection it had.
        if (directory_.size() < 2 || directory_[1] != ':') return;
        char name[3] = {char(std::tolower(static_cast<unsigned char>(directory_[0]))), ':', '\0'};
        SendDlgItemMessageA(dlg, cmb2, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name));
    }

    // Rebuilds both lists, the folder line and the drive selection from directory_ and patterns().
    // It must follow any change to either, and it leaves the edit control alone.
    void refresh(HWND dlg) {
        Listing listing = list_directory(directory_, patterns());
        SendDlgItemMessageA(dlg, lst1, LB_RESETCONTENT, 0, 0);
        for (const std::string& f : listing.files)
            SendDlgItemMessageA(dlg, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
        SendDlgItemMessageA(dlg, lst2, LB_RESETCONTENT, 0, 0);
        if (!is_root(directory_))
            SendDlgItemMessageA(dlg, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
        for (const std::string& f : listing.folders) {
            std::string entry = "[" + f + "]";
            SendDlgItemMessageA(dlg, lst2, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(entry.c_str()));
        }
        SetDlgItemTextA(dlg, stc1, directory_.c_str());
        select_drive(dlg);
    }

    // The directory is checked before anything is stored, so a false return leaves the folder and
    // the lists as they were.
    bool change_directory(HWND dlg, const std::string& to) {
        std::string full = full_path_of(to);
        if (!is_directory(full)) return false;
        directory_ = full;
        refresh(dlg);
        return true;
    }

    void open_folder(HWND dlg) {
        LRESULT at = SendDlgItemMessageA(dlg, lst2, LB_GETCURSEL, 0, 0);
        if (at < 0) return;
        char entry[MAX_PATH + 3] = {};
        // LB_GETTEXT takes no buffer size, so the length is tested first. The buffer has room for
        // a name of MAX_PATH characters, two brackets and the null.
        if (SendDlgItemMessageA(dlg, lst2, LB_GETTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof entry))
            return;
        SendDlgItemMessageA(dlg, lst2, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(entry));
        std::string name(entry);
        // Takes off the brackets that refresh() put on: "[SUB]" becomes "SUB" and "[..]" becomes
        // "..".
        if (name.size() >= 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
        // Going up cuts the last component: "C:\DATA\SUB" gives "C:\DATA", and from there "C:\",
        // whose backslash directory_part() keeps.
        if (name == "..")
            change_directory(dlg, directory_part(directory_));
        else
            change_directory(dlg, join_path(directory_, name));
    }

    void filter_chosen(HWND dlg) {
        LRESULT at = SendDlgItemMessageA(dlg, cmb1, CB_GETCURSEL, 0, 0);
        if (at < 0) return;
        filter_ = DWORD(SendDlgItemMessageA(dlg, cmb1, CB_GETITEMDATA, WPARAM(at), 0));
        // Typed patterns outrank the filter in patterns(), so without this the new choice would
        // have no effect.
        typed_patterns_.clear();
        std::string typed = item_text(dlg, edt1);
        // Only an empty box or an old pattern is replaced; a plain file name the user has typed
        // survives a change of filter.
        if (typed.empty() || has_wildcards(typed))
            SetDlgItemTextA(dlg, edt1, pattern_text().c_str());
        refresh(dlg);
    }

    void drive_chosen(HWND dlg) {
        LRESULT at = SendDlgItemMessageA(dlg, cmb2, CB_GETCURSEL, 0, 0);
        if (at < 0) return;
        char name[8] = {};
        SendDlgItemMessageA(dlg, cmb2, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(name));
        // The backslash makes this the drive's root; "c:" alone would mean the current directory
        // on that drive.
        std::string root = std::string(name) + "\\";
        if (!change_directory(dlg, root)) {
            message(dlg, std::string(name) + "\nThe drive is not available.",
                    MB_OK | MB_ICONEXCLAMATION);
            // The combo box already shows the drive that failed, so it is set back to the one
            // directory_ is still on.
            select_drive(dlg);
        }
    }

    // Copies the selection into the edit control, names separated by spaces as typed_names()
    // expects, and then tells the hook. With nothing selected the edit text stays and the hook
    // gets 0xFFFF as the index.
    void files_selected(HWND dlg) {
        HWND list = GetDlgItem(dlg, lst1);
        std::string names;
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        bool multi = (ofn_.Flags & OFN_ALLOWMULTISELECT) != 0;
        LRESULT first = -1;
        for (LRESULT i = 0; i < count; ++i) {
            bool selected = multi ? SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0
                                  : SendMessageA(list, LB_GETCURSEL, 0, 0) == i;
            if (!selected) continue;
            if (first < 0) first = i;
            LRESULT len = SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0);
            if (len < 0) continue;
            // The extra character is room for the null that LB_GETTEXT writes; the resize below
            // drops it again.
            std::string name(size_t(len) + 1, '\0');
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name.data()));
            name.resize(size_t(len));
            names += (names.empty() ? "" : " ") + name;
        }
        if (!names.empty()) SetDlgItemTextA(dlg, edt1, names.c_str());
        call_hook(dlg, selchange_message_, lst1,
                  MAKELPARAM(first < 0 ? 0xFFFF : WORD(first), CD_LBSELCHANGE));
    }

    std::vector<std::string> typed_names(const std::string& text) const {
        // The old style separates several names with spaces, so each is a short name.
        if (!(ofn_.Flags & OFN_ALLOWMULTISELECT)) return {text};
        std::vector<std::string> names;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            // Runs of spaces give empty pieces, which are skipped: "A.TXT  B.TXT" yields two
            // names.
            if (end > at) names.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return names;
    }

    // Appends the default extension where the name has none: always when saving, and when
    // opening only if the bare name does not exist.
    std::string with_default_extension(const std::string& full) const {
        if (!ofn_.lpstrDefExt || !ofn_.lpstrDefExt[0]) return full;
        std::string_view name = name_part(full);
        // An empty name means the path ends in a separator, and there is nothing to extend.
        if (has_extension(name) || name.empty()) return full;
        if (!save_ && exists(full)) return full;
        std::string out = full;
        if (out.back() != '.') out += '.';
        return out + ofn_.lpstrDefExt;
    }

    // The checks the caller's flags ask for; false when the dialog stays open.
    bool name_acceptable(HWND dlg, const std::string& typed, const std::string& full) {
        std::string_view name = name_part(full);
        if (!(ofn_.Flags & OFN_NOVALIDATE) && !valid_file_name(name)) {
            message(dlg, typed + "\nThe above file name is invalid.", MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        bool file_exists = exists(full);
        // OFN_FILEMUSTEXIST also triggers the path check, so a missing folder gets its own message
        // and not "File not found".
        if ((ofn_.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) &&
            !is_directory(directory_part(full))) {
            message(dlg, typed + "\nPath does not exist.\nCheck the path, and try again.",
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if ((ofn_.Flags & OFN_FILEMUSTEXIST) && !file_exists) {
            message(dlg, typed + "\nFile not found.\nCheck the file name, and try again.",
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // file_exists has to be tested first: for a missing file the attributes are
        // INVALID_FILE_ATTRIBUTES, in which every bit, the read-only one included, is set.
        if (file_exists && (ofn_.Flags & OFN_NOREADONLYRETURN) &&
            (GetFileAttributesA(full.c_str()) & FILE_ATTRIBUTE_READONLY)) {
            message(dlg, typed + "\nThis file is read-only.\nUse a different name.",
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (save_ && file_exists && (ofn_.Flags & OFN_OVERWRITEPROMPT) &&
            message(dlg, full + " already exists.\nDo you want to replace it?",
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
        if (!file_exists && (ofn_.Flags & OFN_CREATEPROMPT) &&
            message(dlg, full + "\nThis file does not exist.\nDo you want to create it?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        return true;
    }

    void accept(HWND dlg) override {
        std::string text = item_text(dlg, edt1);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        if (text.empty()) return;
        if (has_wildcards(text)) {
            // A pattern typed (with or without a folder) becomes the list's filter.
            std::string dir = directory_part(text);
            // "SUB\*.TXT" first moves to SUB and then filters by "*.TXT". If the folder is
            // missing, the return comes before typed_patterns_ is touched, so the old filter stays
            // in force.
            if (!dir.empty() && !change_directory(dlg, resolve_typed(directory_, dir))) {
                message(dlg, text + "\nPath does not exist.\nCheck the path, and try again.",
                        MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            typed_patterns_ = split_patterns(name_part(text));
            SetDlgItemTextA(dlg, edt1, pattern_text().c_str());
            // change_directory() listed the new folder with the previous patterns, so the lists
            // are filled again now that typed_patterns_ is set.
            refresh(dlg);
            return;
        }
        std::vector<std::string> names = typed_names(text);
        if (names.size() == 1) {
            std::string full = full_path_of(resolve_typed(directory_, names[0]));
            // The name of a folder opens it and keeps the dialog up. This comes before the default
            // extension is added, which would otherwise turn "SUB" into a file name.
            if (is_directory(full)) {
                change_directory(dlg, full);
                SetDlgItemTextA(dlg, edt1, pattern_text().c_str());
                return;
            }
            full = with_default_extension(full);
            if (!name_acceptable(dlg, names[0], full)) return;
            // show() makes directory_ the current directory after OK, so it has to follow a name
            // typed with a path of its own.
            directory_ = directory_part(full);
            finish(dlg, full, full, name_offset(full), extension_offset(full));
            return;
        }
        // Several names share one folder, written once in front. "A.TXT B.TXT" in "C:\DATA" gives
        // "C:\DATA A.TXT B.TXT", with the file offset at 7 + 1 = 8. The extension offset is 0,
        // which also keeps finish() from comparing extensions.
        std::string result = directory_;
        for (const std::string& n : names) {
            std::string full = full_path_of(resolve_typed(directory_, n));
            if (directory_part(full) != directory_ || !name_acceptable(dlg, n, full)) {
                if (directory_part(full) != directory_)
                    message(dlg, n + "\nThe above file name is invalid.",
                            MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            result += " " + std::string(name_part(full));
        }
        finish(dlg, result, names.front(), directory_.size() + 1, 0);
    }

    void finish(HWND dlg, const std::string& result, const std::string& title_source,
                size_t file_offset, size_t ext_offset) {
        // The null counts: "C:\DATA\A.TXT" is 13 characters long and needs nMaxFile to be at least
        // 14.
        if (result.size() + 1 > ofn_.nMaxFile) {
            // The first two bytes say how much room the caller must give.
            WORD needed = WORD(std::min<size_t>(result.size() + 1, 0xFFFF));
            if (ofn_.lpstrFile && ofn_.nMaxFile >= 2) std::memcpy(ofn_.lpstrFile, &needed, 2);
            too_small_ = true;
            EndDialog(dlg, IDOK);
            return;
        }
        copy_text(result, ofn_.lpstrFile, ofn_.nMaxFile);
        if (ofn_.lpstrFileTitle && ofn_.nMaxFileTitle)
            copy_text(name_part(title_source), ofn_.lpstrFileTitle, ofn_.nMaxFileTitle);
        ofn_.nFileOffset = WORD(file_offset);
        ofn_.nFileExtension = WORD(ext_offset);
        // Both flags are outputs from here on, so whatever the caller set in them is cleared
        // before they are worked out again.
        ofn_.Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
        if (IsDlgButtonChecked(dlg, chx1) == BST_CHECKED) ofn_.Flags |= OFN_READONLY;
        // An offset of 0 means several names and one equal to the length means no extension;
        // neither is compared. With a default of "TXT", "A.DOC" sets the flag and "a.txt" does
        // not.
        if (ofn_.lpstrDefExt && ext_offset && ext_offset < result.size() &&
            !equal_no_case(std::string_view(result).substr(ext_offset), ofn_.lpstrDefExt))
            ofn_.Flags |= OFN_EXTENSIONDIFFERENT;
        ofn_.nFilterIndex = filter_;
        write_custom_filter();
        // The hook may refuse the name: the dialog then stays as it is.
        end_unless_hook_refuses(dlg, fileok_message_, reinterpret_cast<LPARAM>(&ofn_));
    }

    // A pattern the user typed is kept as the second string of the caller's custom filter.
    void write_custom_filter() {
        if (typed_patterns_.empty() || !ofn_.lpstrCustomFilter || ofn_.nMaxCustFilter == 0) return;
        size_t d = strnlen(ofn_.lpstrCustomFilter, ofn_.nMaxCustFilter);
        std::string pattern = pattern_text();
        // The room needed is the description and its null, the pattern and its null, and a closing
        // null. With d at 4 and "*.C" that is 4 + 1 + 3 + 2 = 10 bytes; if it does not fit, the
        // caller's buffer is left untouched.
        if (d + 1 + pattern.size() + 2 > ofn_.nMaxCustFilter) return;
        std::memcpy(ofn_.lpstrCustomFilter + d + 1, pattern.c_str(), pattern.size() + 1);
        ofn_.lpstrCustomFilter[d + 1 + pattern.size() + 1] = '\0';
    }

    OPENFILENAMEA& ofn_;
    bool save_;
    UINT fileok_message_ = 0, selchange_message_ = 0, help_message_ = 0;
    std::vector<Filter> filters_;
    std::string custom_pattern_;
    std::vector<std::string> typed_patterns_;
    // 0 is the custom pattern; 1 and up count through filters_, so the index into that vector is
    // one less.
    DWORD filter_ = 1;
    std::string directory_;
    std::string initial_name_;
    bool too_small_ = false;
};

BOOL file_dialog(LPOPENFILENAMEA ofn, bool save) {
    if (!record_usable(
            ofn, [](const OPENFILENAMEA& o) { return (o.Flags & OFN_ENABLEHOOK) && !o.lpfnHook; }))
        return FALSE;
    // lpstrFile is where the result goes, so a call without that buffer is turned down before any
    // dialog is made.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) return refuse(FNERR_INVALIDFILENAME);
    FileDialog dialog(*ofn, save);
    return dialog.show() == IDOK ? TRUE : FALSE;
}

} // namespace
} // namespace kvt::commdlg

extern "C" {

KVT_API BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    return kvt::commdlg::file_dialog(lpofn, false);
}

KVT_API BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    return kvt::commdlg::file_dialog(lpofn, true);
}

KVT_API short WINAPI GetFileTitleA(LPCSTR lpszFile, LPSTR Buf, WORD cchSize) {
    if (!lpszFile) return -1;
    std::string_view name = kvt::commdlg::name_part(lpszFile);
    if (name.empty() || !kvt::commdlg::valid_file_name(name)) return -1;
    // Returns the size needed, null included: "C:\A.TXT" with room for 4 returns 6. A return of 0
    // means the name was copied, and -1 that there is no valid name.
    if (!Buf || cchSize < name.size() + 1) return short(name.size() + 1);
    kvt::commdlg::copy_text(name, Buf, cchSize);
    return 0;
}

} // extern "C"
