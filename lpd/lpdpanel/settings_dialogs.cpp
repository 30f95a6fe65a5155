// The smaller setup dialogs: a queue's spool directory and disk limits, the start-up handling
// of left-over jobs, the server log's settings, and the question a starting worker asks.
#include "lpdcom32.h"
#include "kvtut32.h"
#include "lpdpanel_ids.h"
#include "main_frame.h"
#include "panel_dialogs.h"
#include "setup_form.h"
#include "panel_texts.h"
#include "queue_list.h"
#include "win/commdlg.h"
#include "win/kernel.h"

#include <array>
#include <strings.h>

namespace lpdpanel {
namespace {

// Fills each setup dialog from the profile, reacts to its controls and writes the choices back on
// OK. Each dialog is a SetupForm: open loads the controls, command handles what needs an answer
// meanwhile, and store saves and ends the dialog; the run functions at the end make the form and
// return the dialog's result. The spool and disk forms write the profile first and then message
// the queue's worker, if its window is found. The logging form also changes the frame's live log
// settings, while the left-over form stores nothing and gives its answer as the result.
bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void check(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Text longer than MAX_PATH - 1 characters is cut to that length; an empty control gives an empty
// string.
std::string item_string(HWND dialog, int id) {
    std::array<char, MAX_PATH> value{};
    GetDlgItemTextA(dialog, id, value.data(), int(value.size()));
    return value.data();
}

bool is_directory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the parents one by one, then the path itself. The search starts at index 3 to pass over
// a root such as "C:\": for "C:\a\b\c" it makes "C:\a", "C:\a\b" and then the whole.
// CreateDirectoryA also fails for a directory that exists, so its results are ignored and the
// final test decides.
bool make_directories(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
    return is_directory(path);
}

// Keeps a root from getting a second backslash: "C:\" and "a" give "C:\a", as "C:\x" and "a" give
// "C:\x\a". An empty directory gives the leaf alone.
std::string joined(const std::string& directory, const std::string& leaf) {
    return directory.empty() || directory.back() == '\\' ? directory + leaf
                                                         : directory + "\\" + leaf;
}

// Lets the user walk through directories by double-clicking in a list, or type a path. The queue's
// name serves both as the profile section and as the title by which the worker's window is found.
// What is stored is the text of the edit field, not the directory last listed.
class SpoolDirectoryForm : public SetupForm {
  public:
    explicit SpoolDirectoryForm(std::string queue) : queue_(std::move(queue)) {}

    bool open() override {
        SetWindowTextA(hwnd(), formatted(IDS_SPOOL_TITLE, queue_.c_str()).c_str());
        std::string directory = queue_setting(queue_, "SpoolDirectory", "\\");
        // A stored directory that is missing is created at once, before OK; only if that fails
        // does the dialog start from the current directory.
        if (!is_directory(directory) && !make_directories(directory)) {
            std::array<char, MAX_PATH> current{};
            GetCurrentDirectoryA(DWORD(current.size()), current.data());
            directory = current.data();
        }
        fill(directory);
        SetDlgItemTextA(hwnd(), IDC_DIRECTORY_EDIT, directory.c_str());
        return true;
    }
    bool command(WORD id, WORD code) override {
        if (id == IDC_DIRECTORY_LIST && code == LBN_DBLCLK) {
            HWND list = item(IDC_DIRECTORY_LIST);
            LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // Without a selected entry there is nothing to enter, but the double-click still
            // counts as handled.
            if (at < 0) return true;
            std::array<char, MAX_PATH> entry{};
            SendMessageA(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(entry.data()));
            std::string name = entry.data();
            if (name.size() < 3) return true;
            // Strips the outer brackets that fill puts round each entry: "[spool]" becomes "spool"
            // and "[-c-]" becomes "-c-", which the next test turns into "C:\".
            name = name.substr(1, name.size() - 2);
            std::string next;
            if (name.size() == 3 && name[0] == '-' && name[2] == '-') {
                next = std::string(1, char(toupper(name[1]))) + ":\\";
            } else if (name == "..") {
                size_t cut = current_.find_last_of('\\');
                // Going up from "C:\a\b" cuts at index 4 and gives "C:\a". From "C:\a" the last
                // backslash is at index 2, so the first three characters are kept and the root
                // does not lose its backslash.
                next = cut == std::string::npos || cut < 3 ? current_.substr(0, 3)
                                                           : current_.substr(0, cut);
            } else {
                next = joined(current_, name);
            }
            fill(next);
            SetDlgItemTextA(hwnd(), IDC_DIRECTORY_EDIT, next.c_str());
            return true;
        }
        return false;
    }
    void store() override {
        std::string chosen = item_string(hwnd(), IDC_DIRECTORY_EDIT);
        std::string stored = queue_setting(queue_, "SpoolDirectory", "\\");
        // An empty field or the same path in other letter case changes nothing, and the worker is
        // not disturbed.
        if (!chosen.empty() && strcasecmp(chosen.c_str(), stored.c_str()) != 0) {
            make_directories(chosen);
            WriteProfileStringKVT(queue_.c_str(), "SpoolDirectory", chosen.c_str());
            // The new path is in the profile before the worker is told, and SendMessageA returns
            // only when the worker has dealt with the message.
            if (HWND worker = FindWindowA(LPD_WORKER_CLASS, queue_.c_str()))
                SendMessageA(worker, LPD_SPOOL_MOVED, 0, 0);
        }
        end_dialog(IDOK);
    }

  private:
    // Lists the subdirectories in brackets, then the drives, and makes the directory the base for
    // the next double-click. If the directory cannot be searched, only the drives are listed, so
    // another one can still be chosen.
    void fill(const std::string& directory) {
        current_ = directory;
        HWND list = item(IDC_DIRECTORY_LIST);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA(joined(directory, "*.*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
                // The entry "." would lead nowhere; ".." is kept as the way up.
                if (std::string(found.cFileName) == ".") continue;
                std::string entry = "[" + std::string(found.cFileName) + "]";
                SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        DWORD drives = GetLogicalDrives();
        for (int d = 0; d < 26; ++d) {
            // Bit 0 stands for drive A, so a mask with bit 2 set gives the entry "[-c-]".
            if (!(drives & (1u << d))) continue;
            std::string entry = std::string("[-") + char('a' + d) + "-]";
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        }
        SetDlgItemTextA(hwnd(), IDC_DIRECTORY_LABEL, directory.c_str());
    }

    std::string queue_;
    std::string current_;
};

// Edits two independent limits of a queue, each a check box with a number that can be changed only
// while the box is checked.
class DiskAllocationForm : public SetupForm {
  public:
    explicit DiskAllocationForm(std::string queue) : queue_(std::move(queue)) {}

    bool open() override {
        SetWindowTextA(hwnd(), ("Disk Access for " + queue_).c_str());
        const char* q = queue_.c_str();
        check(hwnd(), IDC_LIMIT_FILE, GetProfileIntKVT(q, "LimitFile", 0, 0, 0) != 0);
        check(hwnd(), IDC_LIMIT_DIRECTORY, GetProfileIntKVT(q, "LimitDirectory", 0, 0, 0) != 0);
        SetDlgItemInt(hwnd(), IDC_FILE_LIMIT, UINT(GetProfileIntKVT(q, "FileSizeLimit", 0, 0, 0)),
                      FALSE);
        SetDlgItemInt(hwnd(), IDC_DIRECTORY_LIMIT,
                      UINT(GetProfileIntKVT(q, "DirectorySizeLimit", 0, 0, 0)), FALSE);
        enable_parts();
        return true;
    }
    bool command(WORD id, WORD code) override {
        if ((id == IDC_LIMIT_FILE || id == IDC_LIMIT_DIRECTORY)) {
            enable_parts();
            return true;
        }
        return false;
    }
    void store() override {
        const char* q = queue_.c_str();
        bool file = checked(hwnd(), IDC_LIMIT_FILE),
             directory = checked(hwnd(), IDC_LIMIT_DIRECTORY);
        WriteProfileIntKVT(q, "LimitDirectory", directory);
        WriteProfileIntKVT(q, "LimitFile", file);
        // A limit that is turned off keeps its stored value for the next time it is turned on.
        BOOL ok = FALSE;
        if (file) {
            UINT kb = GetDlgItemInt(hwnd(), IDC_FILE_LIMIT, &ok, FALSE);
            // The number is kept to its low 16 bits, so 70000 is stored as 4464. When the field is
            // empty or not a number, ok is false and the stored value stays.
            if (ok) WriteProfileIntKVT(q, "FileSizeLimit", int(kb & 0xFFFF));
        }
        if (directory) {
            UINT mb = GetDlgItemInt(hwnd(), IDC_DIRECTORY_LIMIT, &ok, FALSE);
            if (ok) WriteProfileIntKVT(q, "DirectorySizeLimit", int(mb & 0xFFFF));
        }
        // Sent after all the writes, so that they are in the profile when the worker gets the
        // message.
        if (HWND worker = FindWindowA(LPD_WORKER_CLASS, q))
            SendMessageA(worker, LPD_RELOAD_SETTINGS, 0, 0);
        end_dialog(IDOK);
    }

  private:
    void enable_parts() {
        bool file = checked(hwnd(), IDC_LIMIT_FILE),
             directory = checked(hwnd(), IDC_LIMIT_DIRECTORY);
        EnableWindow(item(IDC_FILE_LIMIT), file);
        EnableWindow(item(IDC_KB_CAPTION), file);
        EnableWindow(item(IDC_DIRECTORY_LIMIT), directory);
        EnableWindow(item(IDC_MB_CAPTION), directory);
    }

    std::string queue_;
};

class StartupForm : public SetupForm {
  public:
    bool open() override {
        // With no key the default of -1 matches neither 1 nor 2, so the dialog shows the prompt
        // choice, as for any other value.
        int stored = GetProfileIntKVT(LPD_PANEL_SECTION, "StartUp", -1, 0, 0);
        int id = stored == 1   ? IDC_STARTUP_DELETE
                 : stored == 2 ? IDC_STARTUP_PRINT
                               : IDC_STARTUP_PROMPT;
        CheckRadioButton(hwnd(), IDC_STARTUP_DELETE, IDC_STARTUP_PRINT, id);
        return true;
    }
    void store() override {
        // The reverse of the mapping in open: 1 for delete, 2 for print and 0 for the prompt.
        int choice = checked(hwnd(), IDC_STARTUP_DELETE)  ? 1
                     : checked(hwnd(), IDC_STARTUP_PRINT) ? 2
                                                          : 0;
        WriteProfileIntKVT(LPD_PANEL_SECTION, "StartUp", choice);
        end_dialog(IDOK);
    }
};

// Shows the switches from the frame's live settings but the file name from the profile, and on OK
// updates both the profile and the live settings.
class LoggingForm : public SetupForm {
  public:
    explicit LoggingForm(MainFrame& frame) : frame_(frame) {}

    bool open() override {
        const LogSettings& s = frame_.log().settings();
        check(hwnd(), IDC_LOG_SCREEN, s.to_screen);
        check(hwnd(), IDC_LOG_FILE, s.to_file);
        CheckRadioButton(hwnd(), IDC_OVERWRITE, IDC_APPEND, s.append ? IDC_APPEND : IDC_OVERWRITE);
        std::array<char, MAX_PATH> name{};
        GetProfileStringKVT(LPD_PANEL_SECTION, "LogFileName", "", name.data(), int(name.size()), 0,
                            0);
        SetDlgItemTextA(hwnd(), IDC_LOG_FILENAME,
                        name[0] ? name.data() : default_log_file().c_str());
        enable_parts();
        return true;
    }
    bool command(WORD id, WORD code) override {
        if (id == IDC_LOG_FILE) {
            enable_parts();
            return true;
        }
        if (id == IDC_CHANGE_LOG_FILE) {
            std::array<char, MAX_PATH> path{};
            GetDlgItemTextA(hwnd(), IDC_LOG_FILENAME, path.data(), int(path.size()));
            // Pairs of caption and pattern, each ended by a null; the literal's own null after the
            // last one ends the list.
            static constexpr char filter[] =
                "Log Files (*.log) \0 *.log \0All Files (*.*) \0 *.* \0";
            OPENFILENAMEA ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = hwnd();
            ofn.lpstrFilter = filter;
            ofn.lpstrFile = path.data();
            ofn.nMaxFile = DWORD(path.size());
            ofn.lpstrTitle = "Log File Name";
            ofn.lpstrDefExt = "*.log";
            ofn.Flags = OFN_HIDEREADONLY;
            // Cancelling returns false and leaves the shown name alone. A chosen name only reaches
            // the control here and is stored on OK.
            if (GetSaveFileNameA(&ofn)) SetDlgItemTextA(hwnd(), IDC_LOG_FILENAME, path.data());
            return true;
        }
        return false;
    }
    void store() override {
        LogSettings next;
        next.to_screen = checked(hwnd(), IDC_LOG_SCREEN);
        next.to_file = checked(hwnd(), IDC_LOG_FILE);
        next.append = checked(hwnd(), IDC_APPEND);
        next.file_name = item_string(hwnd(), IDC_LOG_FILENAME);
        WriteProfileIntKVT(LPD_PANEL_SECTION, "LogToScreen", next.to_screen);
        WriteProfileIntKVT(LPD_PANEL_SECTION, "LogToFile", next.to_file);
        WriteProfileIntKVT(LPD_PANEL_SECTION, "AppendToFile", next.append);
        WriteProfileStringKVT(LPD_PANEL_SECTION, "LogFileName", next.file_name.c_str());
        LogSettings& now = frame_.log().settings();
        // Remembered before the live settings are overwritten, because the test below needs to
        // know whether file logging is being turned on just now.
        bool file_was_on = now.to_file;
        now.file_name = next.file_name;
        now.to_screen = next.to_screen;
        frame_.show_log_window(next.to_screen);
        // The file is emptied only when file logging goes from off to on with overwrite chosen,
        // not on each OK. The new name must already be in the live settings, since start_new_file
        // takes it from there.
        if (!file_was_on && next.to_file && !next.append) frame_.log().start_new_file();
        // Brings in the remaining fields and sets to_screen once more, as a log window destroyed
        // in between clears it.
        now = next;
        end_dialog(IDOK);
    }

  private:
    void enable_parts() {
        bool on = checked(hwnd(), IDC_LOG_FILE);
        for (int id : {IDC_OVERWRITE, IDC_APPEND, IDC_FILE_GROUP, IDC_FILENAME_CAPTION,
                       IDC_LOG_FILENAME, IDC_CHANGE_LOG_FILE})
            EnableWindow(item(id), on);
    }

    MainFrame& frame_;
};

// Asks about one queue, named in the title, with deletion selected at first. OK returns the id of
// the chosen button, which the caller must compare with IDC_LEFTOVER_DELETE and
// IDC_LEFTOVER_PRINT.
class LeftoverForm : public SetupForm {
  public:
    explicit LeftoverForm(std::string queue) : queue_(std::move(queue)) {}

    bool open() override {
        SetWindowTextA(hwnd(), queue_.c_str());
        CheckRadioButton(hwnd(), IDC_LEFTOVER_DELETE, IDC_LEFTOVER_PRINT, IDC_LEFTOVER_DELETE);
        return true;
    }
    void store() override {
        end_dialog(checked(hwnd(), IDC_LEFTOVER_PRINT) ? IDC_LEFTOVER_PRINT : IDC_LEFTOVER_DELETE);
    }

  private:
    std::string queue_;
};

} // namespace

INT_PTR run_spool_directory(const std::string& queue, HWND parent) {
    SpoolDirectoryForm form(queue);
    return run_setup_form(IDD_SPOOL_DIRECTORY, parent, form);
}

INT_PTR run_disk_allocation(const std::string& queue, HWND parent) {
    DiskAllocationForm form(queue);
    return run_setup_form(IDD_DISK_ALLOCATION, parent, form);
}

INT_PTR run_startup(HWND parent) {
    StartupForm form;
    return run_setup_form(IDD_STARTUP, parent, form);
}

// The form keeps a reference to the frame, which must outlive the modal dialog.
INT_PTR run_logging(MainFrame& frame) {
    LoggingForm form(frame);
    return run_setup_form(IDD_LOGGING, frame.hwnd(), form);
}

INT_PTR run_leftover(const std::string& queue, HWND parent) {
    LeftoverForm form(queue);
    return run_setup_form(IDD_LEFTOVER, parent, form);
}

} // namespace lpdpanel
