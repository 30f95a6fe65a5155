// LPD Queue Setup: a new queue's name, printer and spool directory, or an existing queue's
// printer and new name.
#include "afx/command_ids.h"
#include "main_frame.h"
#include "lpdcom32.h"
#include "lpdpanel_ids.h"
#include "panel_dialogs.h"
#include "setup_form.h"
#include "panel_texts.h"
#include "panel_window.h"
#include "queue_list.h"
#include "queue_window.h"
#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

namespace lpdpanel {
namespace {

// A PrinterPorts value split at "," and "=", empty pieces dropped, each without the ":" that
// ends a port name. The platform's port names hold colons of their own ("file:printed"), so a
// colon inside a piece stays.
std::vector<std::string> pieces(const std::string& value) {
    // For "winspool,LPT1:,15,45" the result is "winspool", "LPT1", "15", "45". Callers pick pieces
    // by position, so a dropped empty piece moves the later ones forward.
    std::vector<std::string> out;
    std::string piece;
    auto take = [&] {
        while (!piece.empty() && (piece.back() == ':' || piece.back() == ' ')) piece.pop_back();
        if (!piece.empty()) out.push_back(piece);
        piece.clear();
    };
    for (char c : value) {
        if (c == ',' || c == '=')
            take();
        else
            piece += c;
    }
    // The last piece has no separator after it, so it is taken here.
    take();
    return out;
}

// LB_GETTEXT writes a closing null, so the buffer is one byte longer than the text and is cut back
// afterwards. A bad index gives a negative length and so an empty string.
std::string item_text(HWND list, int index) {
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length < 0) return {};
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return text;
}

} // namespace

// Builds one line per printer and port: device "Laser" with "winspool,LPT1:,15,45" becomes
// "Laser,winspool, [LPT1:]". The same text is stored as a queue's Printer value and searched for
// exactly when the dialog opens again, so a change of format would stop saved printers from being
// found.
std::vector<std::string> printer_entries() {
    std::array<char, 256> unused{};
    DWORD size = DWORD(unused.size());
    GetDefaultPrinterA(unused.data(), &size); // brings the printer list into WIN.INI
    std::array<char, 8192> devices{};
    // A null key asks for the names of all keys in the section, each ended by a null and the list
    // by one more, which is the empty string that stops the loop below.
    GetProfileStringA("PrinterPorts", nullptr, "", devices.data(), DWORD(devices.size()));
    std::vector<std::string> entries;
    for (const char* device = devices.data(); *device; device += std::strlen(device) + 1) {
        std::array<char, 512> value{};
        GetProfileStringA("PrinterPorts", device, "", value.data(), DWORD(value.size()));
        auto parts = pieces(value.data());
        // Without a second piece there is no port to show.
        if (parts.size() < 2) continue;
        entries.push_back(std::string(device) + "," + parts[0] + ", [" + parts[1] + ":]");
        // A second port follows the two time-outs.
        if (parts.size() > 4 && parts[4].find_first_not_of("0123456789") != std::string::npos)
            entries.push_back(std::string(device) + "," + parts[0] + ", [" + parts[4] + ":]");
    }
    return entries;
}

namespace {

// Serves both uses of the dialog: a null queue_ means a new queue, otherwise the given one is
// changed. The printer label, not the list's selection, holds the choice that the OK paths read
// back.
class QueueSetupForm : public SetupForm {
  public:
    QueueSetupForm(MainFrame& frame, QueueWindow* queue) : frame_(frame), queue_(queue) {}

    bool open() override {
        SendDlgItemMessageA(hwnd(), IDC_QUEUE_NAME, EM_LIMITTEXT, 16, 0);
        HWND list = item(IDC_PRINTER_LIST);
        HDC dc = GetDC(list);
        int widest = 0;
        for (const std::string& entry : printer_entries()) {
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            SIZE size{};
            GetTextExtentPoint32A(dc, entry.c_str(), int(entry.size()), &size);
            widest = std::max<int>(widest, size.cx);
        }
        ReleaseDC(list, dc);
        // A list box does not work out its own horizontal range; it has to be told how wide the
        // longest entry is.
        SendMessageA(list, LB_SETHORIZONTALEXTENT, WPARAM(widest), 0);
        // A selection made by the program sends no LBN_SELCHANGE, so printer_changed_ stays false
        // until the user picks a printer.
        SendMessageA(list, LB_SETCURSEL, 0, 0);

        std::string printer;
        if (queue_) {
            SetWindowTextA(hwnd(), formatted(IDS_SETUP_TITLE, queue_->queue().c_str()).c_str());
            SetDlgItemTextA(hwnd(), IDC_QUEUE_NAME, queue_->queue().c_str());
            printer = queue_setting(queue_->queue(), "Printer");
        } else {
            SetWindowTextA(hwnd(), text(IDS_NEW_SETUP_TITLE).c_str());
            // There is no name yet; command() enables OK once the name field holds text.
            EnableWindow(item(IDOK), FALSE);
        }
        // A setting of one character or none counts as no printer, and the first list entry is
        // offered instead.
        if (printer.size() > 1) {
            LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1),
                                      reinterpret_cast<LPARAM>(printer.c_str()));
            // A saved printer that is no longer in the list still appears in the label, while the
            // list keeps its first entry selected.
            if (at >= 0) SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
        } else {
            LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            printer = at >= 0 ? item_text(list, int(at)) : std::string();
        }
        SetDlgItemTextA(hwnd(), IDC_PRINTER_LABEL, printer.c_str());
        SetFocus(item(IDC_QUEUE_NAME));
        return false;
    }
    bool command(WORD id, WORD code) override {
        if (id == IDC_QUEUE_NAME && code == EN_CHANGE) {
            std::string name = name_text();
            if (name.find(' ') != std::string::npos) {
                show_message(hwnd(), text(IDS_NO_SPACES), MB_OK | MB_ICONEXCLAMATION);
                // Selects the whole name so that the next key typed replaces it.
                SendDlgItemMessageA(hwnd(), IDC_QUEUE_NAME, EM_SETSEL, 0, -1);
            }
            EnableWindow(item(IDOK), !name.empty());
            return true;
        }
        if (id == IDC_PRINTER_LIST && code == LBN_SELCHANGE) {
            HWND list = item(IDC_PRINTER_LIST);
            LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (at >= 0) {
                SetDlgItemTextA(hwnd(), IDC_PRINTER_LABEL, item_text(list, int(at)).c_str());
                // Without this mark ok_for_existing leaves the Printer setting and the worker
                // alone.
                printer_changed_ = true;
            }
            return true;
        }
        return false;
    }
    void store() override {
        std::string name = name_text();
        if (name.empty()) return;
        if (queue_)
            ok_for_existing(name);
        else
            ok_for_new(name);
    }

  private:
    std::string name_text() const {
        std::array<char, 64> name{};
        GetDlgItemTextA(hwnd(), IDC_QUEUE_NAME, name.data(), int(name.size()));
        return name.data();
    }
    // The checks come first and leave the dialog open for another try; nothing is written until
    // both have passed.
    void ok_for_new(const std::string& name) {
        if (name.find(' ') != std::string::npos) {
            show_message(hwnd(), text(IDS_NO_SPACES), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (has_queue(name)) {
            show_message(hwnd(), text(IDS_QUEUE_IN_USE), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        std::array<char, 512> printer{};
        GetDlgItemTextA(hwnd(), IDC_PRINTER_LABEL, printer.data(), int(printer.size()));
        // Chosen before the name is added. SpoolDirectory is written only after add_queue
        // succeeds, as the condition below stops at the first failure.
        std::string spool = new_spool_directory(name);
        // A queue the settings file does not hold is unknown to the server: say so rather than show
        // a window for it.
        if (!add_queue(name, printer.data()) ||
            WriteProfileStringKVT(name.c_str(), "SpoolDirectory", spool.c_str()) != 1) {
            show_settings_not_saved(hwnd());
            end_dialog(IDCANCEL);
            return;
        }
        // The queue's window and worker come up before the dialog goes: the server serves
        // the queue from the moment the user sees the dialog close.
        RECT place{20, 20, 320, 320};
        frame_.open_queue(name, &place, 0);
        end_dialog(IDOK);
    }
    // Applies the printer first and the name second. The printer change therefore stands even when
    // the rename is refused.
    void ok_for_existing(const std::string& name) {
        std::string old_name = queue_->queue();
        // Case is ignored, so changing "lp" to "LP" is not a rename and the queue does not collide
        // with its own name.
        bool renamed = strcasecmp(name.c_str(), old_name.c_str()) != 0;
        if (renamed && has_queue(name)) {
            show_message(hwnd(), text(IDS_QUEUE_IN_USE), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        HWND worker = queue_->worker();
        if (printer_changed_) {
            std::array<char, 512> printer{};
            GetDlgItemTextA(hwnd(), IDC_PRINTER_LABEL, printer.data(), int(printer.size()));
            // Still written under the old name; a rename further down moves it along with the
            // other settings.
            WriteProfileStringKVT(old_name.c_str(), "Printer", printer.data());
            queue_->refresh_printer();
            // Sent after the setting is written, so that the worker reads the new value.
            if (worker) SendMessageA(worker, LPD_RELOAD_SETTINGS, 0, 0);
        }
        // The dialog is on its way out from here, which is why a failed rename is reported over
        // the frame window.
        end_dialog(IDOK);
        if (!renamed) return;
        // The worker is another process, where a pointer to this string would mean nothing; a
        // global atom is a number both sides can turn back into the name.
        ATOM atom = GlobalAddAtomA(name.c_str());
        LRESULT answer = worker ? SendMessageA(worker, LPD_RENAME_QUEUE, WPARAM(atom), 0) : 0;
        // Nobody received the atom, so it is released here. Once it has been sent, this side does
        // not delete it.
        if (!worker) GlobalDeleteAtom(atom);
        if (answer != 1) {
            show_message(frame_.hwnd(), text(IDS_RENAME_FAILED), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // The settings move only after the worker has answered 1. No worker counts as answer 0, so
        // the old name, section and title then stay as they were.
        rename_queue_settings(old_name, name);
        queue_->retitle(name);
    }

    MainFrame& frame_;
    // Null while a new queue is being set up.
    QueueWindow* queue_;
    bool printer_changed_ = false;
};

} // namespace

// The form lives on this stack frame, so the dialog has to be finished before the call returns.
INT_PTR run_queue_setup(MainFrame& frame, QueueWindow* queue) {
    QueueSetupForm form(frame, queue);
    return run_setup_form(IDD_QUEUE_SETUP, frame.hwnd(), form);
}

} // namespace lpdpanel
