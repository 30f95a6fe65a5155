// PrintDlg: the spooler's printers and its default, the Print and Print Setup dialogs (the
// latter with Network..., which connects a port to a network printer), PD_RETURNDEFAULT
// without a dialog, and the DEVMODE and DEVNAMES global handles (and a DC when
// asked) that describe the choice.
#include "common_dialog.h"
#include "dialog_buttons.h"
#include "record_checks.h"

#include "win/mpr.h"
#include "win/spool.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <optional>
#include <string>
#include <vector>

namespace kvt::commdlg {
namespace {

// Offers the spooler's printers in a Print or Print Setup dialog and returns the choice as global
// memory. print_dialog() drives it: it lists the printers, settles the starting one and its
// DEVMODE, runs PrintDialog and passes the outcome to deliver(). The dialog works on its own
// copies of the printer and DEVMODE, and writes the page range, copies and flags to the caller's
// record only once accept() has passed its checks. deliver() builds the new handles before it
// frees the caller's, so running out of memory leaves the old ones in place.
struct Printer {
    std::string device;
    std::string driver;
    std::string port;
};

// The spooler's own list, not WIN.INI's: WIN.INI only mirrors the spooler once something has
// asked it, and may still name printers that have since gone.
std::vector<Printer> installed_printers() {
    std::vector<Printer> out;
    DWORD needed = 0, count = 0;
    // The first call has no buffer and serves only to learn the size in bytes; its failure is
    // expected. Zero bytes needed means there is nothing to list.
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return out;
    std::vector<BYTE> buffer(needed);
    // If this call fails, the list comes back empty, which print_dialog() reports as having no
    // devices.
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
        return out;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    // The strings lie inside `buffer`, which goes away on return, so they are copied; a null
    // pointer becomes an empty string.
    auto text = [](LPCSTR s) { return std::string(s ? s : ""); };
    for (DWORD i = 0; i < count; ++i)
        out.push_back(
            {text(info[i].pPrinterName), text(info[i].pDriverName), text(info[i].pPortName)});
    return out;
}

// Finds the default in the given list, so a default the list lacks counts as none. The result is a
// copy and stays good after print_dialog() moves the list into the dialog.
std::optional<Printer> default_printer(const std::vector<Printer>& printers) {
    std::array<char, 256> name{};
    DWORD size = DWORD(name.size());
    if (!GetDefaultPrinterA(name.data(), &size)) return std::nullopt;
    auto it = std::find_if(printers.begin(), printers.end(), [&](const Printer& p) {
        return strcasecmp(p.device.c_str(), name.data()) == 0;
    });
    if (it == printers.end()) return std::nullopt;
    return *it;
}

// Packs the three strings, each with its null, behind the header. With driver "PS", device "Laser"
// and port "LPT1:" after the 8-byte header, the offsets are 8, 11 and 17 and the block is 23
// bytes. The caller owns the handle; null means the allocation failed.
HGLOBAL make_devnames(const Printer& p, bool is_default) {
    size_t header = sizeof(DEVNAMES);
    size_t size = header + p.driver.size() + p.device.size() + p.port.size() + 3;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) return nullptr;
    auto* base = static_cast<char*>(GlobalLock(h));
    auto* names = reinterpret_cast<DEVNAMES*>(base);
    size_t at = header;
    // Each call starts where the last one ended, and the returned offset counts from the start of
    // the block, header included.
    auto put = [&](const std::string& s) {
        WORD offset = WORD(at);
        std::memcpy(base + at, s.c_str(), s.size() + 1);
        at += s.size() + 1;
        return offset;
    };
    names->wDriverOffset = put(p.driver);
    names->wDeviceOffset = put(p.device);
    names->wOutputOffset = put(p.port);
    names->wDefault = is_default ? DN_DEFAULTPRN : 0;
    GlobalUnlock(h);
    return h;
}

// Gives nothing for a null handle, one that cannot be locked, or a block too small for the header.
// print_dialog() tells the null handle apart from the other two.
std::optional<Printer> read_devnames(HGLOBAL h) {
    if (!h) return std::nullopt;
    SIZE_T size = GlobalSize(h);
    auto* base = static_cast<const char*>(GlobalLock(h));
    if (!base || size < sizeof(DEVNAMES)) {
        if (base) GlobalUnlock(h);
        return std::nullopt;
    }
    const auto* names = reinterpret_cast<const DEVNAMES*>(base);
    // Offsets from a caller are checked against the block before a string is read.
    auto get = [&](WORD offset) -> std::string {
        if (offset >= size) return {};
        // strnlen stops at the end of the block, so a string without a null is cut there. An
        // offset past the end, such as 30 in a 23-byte block, gives an empty string.
        return std::string(base + offset, strnlen(base + offset, size - offset));
    };
    // Printer holds device, driver, port, while DEVNAMES puts the driver first, so the order here
    // must follow Printer. The strings are copied before the unlock.
    Printer p{get(names->wDeviceOffset), get(names->wDriverOffset), get(names->wOutputOffset)};
    GlobalUnlock(h);
    return p;
}

// The starting settings for a printer when the caller gave no usable DEVMODE, and the base when
// the user switches printers.
DEVMODEA default_devmode(const Printer& p) {
    DEVMODEA dm{};
    // dmDeviceName holds only CCHDEVICENAME characters, so printers are matched by the name in
    // DEVNAMES rather than by this one.
    copy_text(p.device, reinterpret_cast<LPSTR>(dm.dmDeviceName), CCHDEVICENAME);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEA);
    // dmFields tells the reader of a DEVMODE which members to take into account.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_LETTER;
    dm.dmCopies = 1;
    dm.dmScale = 100;
    return dm;
}

std::optional<DEVMODEA> read_devmode(HGLOBAL h) {
    // The size test comes first because the copy below reads a whole DEVMODEA. Nothing returned
    // means print_dialog() uses default_devmode().
    if (!h || GlobalSize(h) < sizeof(DEVMODEA)) return std::nullopt;
    auto* dm = static_cast<const DEVMODEA*>(GlobalLock(h));
    if (!dm) return std::nullopt;
    // Working on a copy means the caller's block stays as it was if the user cancels.
    DEVMODEA copy = *dm;
    GlobalUnlock(h);
    return copy;
}

// The caller owns the handle; deliver() either stores it in the record or frees it.
HGLOBAL make_devmode(const DEVMODEA& dm) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    if (!h) return nullptr;
    std::memcpy(GlobalLock(h), &dm, sizeof dm);
    GlobalUnlock(h);
    return h;
}

// Hands the choice back: new handles replace the caller's, and a DC is made when asked.
bool deliver(PRINTDLGA& pd, const Printer& p, const DEVMODEA& dm, bool is_default) {
    HGLOBAL names = make_devnames(p, is_default);
    HGLOBAL mode = make_devmode(dm);
    // Either allocation may have failed alone, so each handle is freed on its own. The record has
    // not been touched yet.
    if (!names || !mode) {
        if (names) GlobalFree(names);
        if (mode) GlobalFree(mode);
        set_extended_error(CDERR_MEMALLOCFAILURE);
        return false;
    }
    // From here the old handles are gone, and the application must take the new ones from the
    // record rather than use copies it kept.
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    pd.hDevNames = names;
    pd.hDevMode = mode;
    // Cleared first, so a caller who did not ask for a DC does not find an old value here.
    pd.hDC = nullptr;
    if (pd.Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd.hDC = CreateDCA(p.driver.c_str(), p.device.c_str(), p.port.c_str(), &dm);
        // The new handles are already in the record at this point and stay there although the call
        // fails.
        if (!pd.hDC) {
            set_extended_error(PDERR_CREATEICFAILURE);
            return false;
        }
    }
    return true;
}

// The position here is the position in the paper combo; init() and accept() both depend on that.
constexpr std::array<std::pair<short, const char*>, 3> paper_sizes{{
    {DMPAPER_LETTER, "Letter"},
    {DMPAPER_LEGAL, "Legal"},
    {DMPAPER_A4, "A4"},
}};

class PrintDialog final : public CommonDialog {
  public:
    // `start` should come from `printers`, as init() selects it by name and falls back to the
    // first entry. The record is held by reference and must outlive the dialog.
    PrintDialog(PRINTDLGA& pd, std::vector<Printer> printers, Printer start, DEVMODEA dm)
        : CommonDialog(hook_of(pd), reinterpret_cast<LPARAM>(&pd)), pd_(pd),
          printers_(std::move(printers)), chosen_(std::move(start)), dm_(dm),
          setup_((pd.Flags & PD_PRINTSETUP) != 0) {}

    // Picks the caller's template settings for the dialog in use and builds the built-in layout.
    // With a template handle flag set, the handle takes the place of the instance, because
    // PRINTDLG keeps it in a field of its own.
    INT_PTR show() {
        TemplateChoice choice;
        if (setup_) {
            choice = {(pd_.Flags & PD_ENABLESETUPTEMPLATE) != 0,
                      (pd_.Flags & PD_ENABLESETUPTEMPLATEHANDLE) != 0,
                      (pd_.Flags & PD_ENABLESETUPTEMPLATEHANDLE)
                          ? reinterpret_cast<HINSTANCE>(pd_.hSetupTemplate)
                          : pd_.hInstance,
                      pd_.lpSetupTemplateName};
        } else {
            choice = {(pd_.Flags & PD_ENABLEPRINTTEMPLATE) != 0,
                      (pd_.Flags & PD_ENABLEPRINTTEMPLATEHANDLE) != 0,
                      (pd_.Flags & PD_ENABLEPRINTTEMPLATEHANDLE)
                          ? reinterpret_cast<HINSTANCE>(pd_.hPrintTemplate)
                          : pd_.hInstance,
                      pd_.lpPrintTemplateName};
        }
        TemplateBuilder t(setup_ ? "Print Setup" : "Print", 240, 130);
        t.item(ItemClass::static_text, stc1, "&Printer:", 6, 6, 40, 9, SS_LEFT)
            .item(ItemClass::combo_box, cmb1, "", 48, 4, 130, 80,
                  CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
        add_dialog_buttons(t, {186, 4}, {186, 22}, {186, 40}, 48, (pd_.Flags & PD_SHOWHELP) != 0);
        // Both layouts use grp1, rad1, rad2, stc2 and cmb1, and all but cmb1 change meaning: rad2
        // is Landscape in one and Selection in the other. Code that touches them must look at
        // setup_ first.
        if (setup_) {
            // Connects a printer port to a network printer through the network router.
            t.item(ItemClass::button, psh14, "&Network...", 186, 58, 48, 14,
                   BS_PUSHBUTTON | WS_TABSTOP, (pd_.Flags & PD_NONETWORKBUTTON) != 0);
            t.item(ItemClass::button, grp1, "Orientation", 6, 24, 80, 40, BS_GROUPBOX)
                .item(ItemClass::button, rad1, "Po&rtrait", 12, 34, 70, 10,
                      BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP)
                .item(ItemClass::button, rad2, "&Landscape", 12, 46, 70, 10, BS_AUTORADIOBUTTON)
                .item(ItemClass::static_text, stc2, "Si&ze:", 92, 26, 40, 9, SS_LEFT)
                .item(ItemClass::combo_box, cmb2, "", 92, 36, 86, 60,
                      CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
        } else {
            // PD_NOPAGENUMS covers the Pages button together with both edit fields and their
            // labels.
            bool no_selection = pd_.Flags & PD_NOSELECTION, no_pages = pd_.Flags & PD_NOPAGENUMS;
            t.item(ItemClass::button, grp1, "Print range", 6, 24, 120, 64, BS_GROUPBOX)
                .item(ItemClass::button, rad1, "&All", 12, 34, 100, 10,
                      BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP)
                .item(ItemClass::button, rad2, "S&election", 12, 46, 100, 10, BS_AUTORADIOBUTTON,
                      no_selection)
                .item(ItemClass::button, rad3, "&Pages", 12, 58, 40, 10, BS_AUTORADIOBUTTON,
                      no_pages)
                .item(ItemClass::static_text, stc2, "&From:", 12, 72, 20, 9, SS_LEFT, no_pages)
                .item(ItemClass::edit, edt1, "", 34, 70, 24, 12, WS_BORDER | WS_TABSTOP | ES_NUMBER,
                      no_pages)
                .item(ItemClass::static_text, stc3, "&To:", 62, 72, 16, 9, SS_LEFT, no_pages)
                .item(ItemClass::edit, edt2, "", 80, 70, 24, 12, WS_BORDER | WS_TABSTOP | ES_NUMBER,
                      no_pages)
                .item(ItemClass::static_text, stc4, "&Copies:", 134, 30, 30, 9, SS_LEFT)
                .item(ItemClass::edit, edt3, "", 166, 28, 16, 12,
                      WS_BORDER | WS_TABSTOP | ES_NUMBER)
                .item(ItemClass::button, chx2, "C&ollate copies", 134, 46, 90, 10,
                      BS_AUTOCHECKBOX | WS_TABSTOP)
                .item(ItemClass::button, chx1, "Print to fi&le", 134, 60, 90, 10,
                      BS_AUTOCHECKBOX | WS_TABSTOP, (pd_.Flags & PD_HIDEPRINTTOFILE) != 0);
        }
        return run(pd_.hwndOwner, choice, t.get());
    }

    // These hold the user's choice only after show() has returned IDOK; before that they may be
    // the starting values or those of a refused attempt.
    const Printer& chosen() const { return chosen_; }
    const DEVMODEA& devmode() const { return dm_; }

  protected:
    void init(HWND dlg) override {
        int pick = 0;
        for (size_t i = 0; i < printers_.size(); ++i) {
            // The combo shows "device on port" and is not sorted, so accept() goes by position in
            // printers_ rather than by text.
            std::string label = printers_[i].device + " on " + printers_[i].port;
            SendDlgItemMessageA(dlg, cmb1, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(label.c_str()));
            if (equal_no_case(printers_[i].device, chosen_.device)) pick = int(i);
        }
        SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, WPARAM(pick), 0);
        if (setup_) {
            // Any orientation other than landscape shows as portrait.
            CheckRadioButton(dlg, rad1, rad2,
                             dm_.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
            // A paper size outside the table starts on entry 0, Letter; DMPAPER_A4 gives 2.
            int paper = 0;
            for (size_t i = 0; i < paper_sizes.size(); ++i) {
                SendDlgItemMessageA(dlg, cmb2, CB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(paper_sizes[i].second));
                if (paper_sizes[i].first == dm_.dmPaperSize) paper = int(i);
            }
            SendDlgItemMessageA(dlg, cmb2, CB_SETCURSEL, WPARAM(paper), 0);
            // The controls set below exist only in the Print layout.
            return;
        }
        // PD_PAGENUMS wins when PD_SELECTION is set as well; with neither, the range is All.
        int range = (pd_.Flags & PD_PAGENUMS) ? rad3 : (pd_.Flags & PD_SELECTION) ? rad2 : rad1;
        CheckRadioButton(dlg, rad1, rad3, range);
        if (pd_.Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(dlg, rad2), FALSE);
        SetDlgItemInt(dlg, edt1, pd_.nFromPage, FALSE);
        SetDlgItemInt(dlg, edt2, pd_.nToPage, FALSE);
        // The count is read from the place accept() will write it to. A count of zero shows as 1,
        // the lowest accept() takes.
        int copies = (pd_.Flags & PD_USEDEVMODECOPIES) ? dm_.dmCopies : pd_.nCopies;
        SetDlgItemInt(dlg, edt3, UINT(std::max(copies, 1)), FALSE);
        CheckDlgButton(dlg, chx2, (pd_.Flags & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, chx1, (pd_.Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
        if (pd_.Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(dlg, chx1), FALSE);
    }

    // Beyond OK and Cancel only Network...: the fields are read when the user accepts.
    bool handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM, INT_PTR& result) override {
        // Returning false leaves the message to the base class, OK and Cancel included.
        if (!setup_ || msg != WM_COMMAND || LOWORD(wParam) != psh14) return false;
        WNetConnectionDialog(dlg, RESOURCETYPE_PRINT);
        result = TRUE;
        return true;
    }

  private:
    // Static, because it runs while the base class is being constructed, before pd_ is bound. Each
    // dialog has its own hook and flag, and a hook without its flag is ignored.
    static LPCCHOOKPROC hook_of(const PRINTDLGA& pd) {
        if (pd.Flags & PD_PRINTSETUP)
            return (pd.Flags & PD_ENABLESETUPHOOK) ? pd.lpfnSetupHook : nullptr;
        return (pd.Flags & PD_ENABLEPRINTHOOK) ? pd.lpfnPrintHook : nullptr;
    }

    // Reads the fields when the user presses OK. chosen_ and dm_ may change before a later check
    // fails, but print_dialog() reads them only after IDOK, so a refused attempt does not reach
    // the caller.
    void accept(HWND dlg) override {
        LRESULT at = SendDlgItemMessageA(dlg, cmb1, CB_GETCURSEL, 0, 0);
        if (at >= 0 && size_t(at) < printers_.size()) {
            // The same printer keeps the DEVMODE it came with. Another one gets a fresh DEVMODE
            // under its own name, with only orientation, paper and copies carried over.
            if (!equal_no_case(printers_[size_t(at)].device, chosen_.device)) {
                DEVMODEA fresh = default_devmode(printers_[size_t(at)]);
                fresh.dmOrientation = dm_.dmOrientation;
                fresh.dmPaperSize = dm_.dmPaperSize;
                fresh.dmCopies = dm_.dmCopies;
                dm_ = fresh;
            }
            chosen_ = printers_[size_t(at)];
        }
        if (setup_) {
            // Print Setup changes only dm_ and the printer; flags, page range and copy count in
            // the record stay as the caller set them.
            dm_.dmOrientation = IsDlgButtonChecked(dlg, rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                             : DMORIENT_PORTRAIT;
            LRESULT paper = SendDlgItemMessageA(dlg, cmb2, CB_GETCURSEL, 0, 0);
            if (paper >= 0 && size_t(paper) < paper_sizes.size())
                dm_.dmPaperSize = paper_sizes[size_t(paper)].first;
            EndDialog(dlg, IDOK);
            return;
        }
        BOOL ok = FALSE;
        UINT copies = GetDlgItemInt(dlg, edt3, &ok, FALSE);
        // `ok` is false for an empty field or a number too large to read. The upper bound also
        // makes the casts to short and WORD below lossless.
        if (!ok || copies < 1 || copies > 9999) {
            message(dlg, "The number of copies must be between 1 and 9999.",
                    MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Clears the four flags the dialog decides and keeps the caller's others. The result stays
        // local until the page range has passed.
        DWORD flags = pd_.Flags & ~(PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE);
        if (IsDlgButtonChecked(dlg, rad3) == BST_CHECKED) {
            BOOL from_ok = FALSE, to_ok = FALSE;
            UINT from = GetDlgItemInt(dlg, edt1, &from_ok, FALSE);
            UINT to = GetDlgItemInt(dlg, edt2, &to_ok, FALSE);
            // An empty To field means a single page: From 3 alone prints 3 to 3.
            if (!to_ok) to = from;
            // Together these ensure nMinPage <= from <= to <= nMaxPage, so both fit a WORD. With
            // pages 1 to 10, From 4 and To 12 is refused.
            if (!from_ok || from < pd_.nMinPage || to > pd_.nMaxPage || from > to) {
                message(dlg,
                        "This value is not in the page range.\nEnter a number between " +
                            std::to_string(pd_.nMinPage) + " and " + std::to_string(pd_.nMaxPage) +
                            ".",
                        MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            pd_.nFromPage = WORD(from);
            pd_.nToPage = WORD(to);
            flags |= PD_PAGENUMS;
        } else if (IsDlgButtonChecked(dlg, rad2) == BST_CHECKED) {
            flags |= PD_SELECTION;
        }
        if (IsDlgButtonChecked(dlg, chx2) == BST_CHECKED) flags |= PD_COLLATE;
        if (IsDlgButtonChecked(dlg, chx1) == BST_CHECKED) flags |= PD_PRINTTOFILE;
        // Copies go where the caller asked for them: in DEVMODE, or in the record.
        if (pd_.Flags & PD_USEDEVMODECOPIES) {
            dm_.dmCopies = short(copies);
            // The record says 1 so that an application looping over nCopies does not multiply the
            // driver's copies: for 3 copies, dmCopies is 3 and nCopies is 1.
            pd_.nCopies = 1;
        } else {
            pd_.nCopies = WORD(copies);
        }
        // Written last, as the test of PD_USEDEVMODECOPIES above still reads the caller's own
        // flags.
        pd_.Flags = flags;
        EndDialog(dlg, IDOK);
    }

    PRINTDLGA& pd_;
    std::vector<Printer> printers_;
    // Starts as the printer to preselect and ends as the one accepted.
    Printer chosen_;
    DEVMODEA dm_;
    bool setup_;
};

// Runs the whole call in order: check the record, list the printers, answer PD_RETURNDEFAULT at
// once, else settle the start, show the dialog and deliver. Failures found here go through
// refuse() with their own code; a cancelled dialog just returns FALSE.
BOOL print_dialog(PRINTDLGA* pd) {
    // Both hooks are checked whichever of the two dialogs is asked for.
    if (!record_usable(pd, [](const PRINTDLGA& p) {
            return ((p.Flags & PD_ENABLEPRINTHOOK) && !p.lpfnPrintHook) ||
                   ((p.Flags & PD_ENABLESETUPHOOK) && !p.lpfnSetupHook);
        }))
        return FALSE;
    std::vector<Printer> printers = installed_printers();
    std::optional<Printer> fallback = default_printer(printers);
    if (pd->Flags & PD_RETURNDEFAULT) {
        // The caller's handles would be lost under the new ones.
        if (pd->hDevMode || pd->hDevNames) return refuse(PDERR_INITFAILURE);
        // Tells an empty printer list apart from a list that has no default in it.
        if (!fallback) return refuse(printers.empty() ? PDERR_NODEVICES : PDERR_NODEFAULTPRN);
        return deliver(*pd, *fallback, default_devmode(*fallback), true) ? TRUE : FALSE;
    }
    // Has to come before printers.front() below.
    if (printers.empty()) return refuse(PDERR_NODEVICES);
    // The dialog starts on the caller's printer, else the default, else the first.
    Printer start = fallback ? *fallback : printers.front();
    std::optional<Printer> asked = read_devnames(pd->hDevNames);
    // A DEVNAMES handle that was given but cannot be read is an error, while a null one just
    // leaves the fallback in place. An unreadable DEVMODE, by contrast, is replaced with defaults.
    if (pd->hDevNames && !asked) return refuse(PDERR_DNDMMISMATCH);
    if (asked) {
        auto it = std::ranges::find_if(
            printers, [&](const Printer& p) { return equal_no_case(p.device, asked->device); });
        if (it == printers.end()) return refuse(PDERR_PRINTERNOTFOUND);
        // Only the caller's device name is used for the match; driver and port come from the
        // spooler's entry.
        start = *it;
    }
    // `start` must be final by now, since the default DEVMODE carries its name.
    DEVMODEA dm = read_devmode(pd->hDevMode).value_or(default_devmode(start));
    // `printers` is given away here; `start` and `fallback` are copies and remain usable.
    PrintDialog dialog(*pd, std::move(printers), start, dm);
    if (dialog.show() != IDOK) return FALSE;
    // Compares the accepted printer, not the starting one, so DN_DEFAULTPRN is right after the
    // user switches. With no default found it is false.
    bool is_default = fallback && equal_no_case(fallback->device, dialog.chosen().device);
    return deliver(*pd, dialog.chosen(), dialog.devmode(), is_default) ? TRUE : FALSE;
}

} // namespace
} // namespace kvt::commdlg

extern "C" KVT_API BOOL WINAPI PrintDlgA(LPPRINTDLGA lppd) {
    return kvt::commdlg::print_dialog(lppd);
}
