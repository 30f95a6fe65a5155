// Whole-line reading, the driver and pre-formatted prints of one file, the printer choice and
// the print run.
#include "print_files.h"

#include "../operation_ids.h"
#include "message_texts.h"
#include "progress.h"
#include "text_block.h"
#include "view_files.h"

#include "cmkvt32.h"
#include "volsw32.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"
#include "win/user.h"

#include <cstring>
#include <vector>

namespace zlkfmg32 {

namespace {

// Prints a list of files one after another on a single printer device context, under a dialog that
// can cancel the run. run_print opens the context and, by g_bypass, either has each file drawn
// line by line through the driver or passes its blocks on undrawn. Both ways read through
// WholeLineReader, with next_block retrying and pumping messages while the file system would
// block. The handles kept by print_setup decide which printer create_printer_dc opens. Cancelling
// is a polled flag, so the loops have to keep draining the queue for the button to be noticed.
bool g_bypass = false;
// Both handles stay null until a setup dialog is confirmed. They are passed to the next dialog,
// which then starts from the earlier choice.
HGLOBAL g_dev_mode = nullptr;
HGLOBAL g_dev_names = nullptr;

// GDI calls this while a job is printing. Pumping here lets the cancel button's click arrive
// during long output, and FALSE tells GDI to stop the job.
BOOL CALLBACK PrintAbort(HDC, int) {
    drain_queue();
    return cancel_requested() ? FALSE : TRUE;
}

INT_PTR CALLBACK PrintCancelDP(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    return progress_cancel_procedure(dialog, message, wparam, {.information_icon = true});
}

// An open file of the volume layer, closed with the object.
class OpenFile {
  public:
    OpenFile(HGLOBAL fs, const char* name, int mode) {
        HGLOBAL name_block = text_block(name);
        HGLOBAL extra = GlobalAlloc(GHND, 16); // the switch wants one; the drivers read none
        result_ = FileOpen(&od_, name_block, fs, mode, extra);
        GlobalFree(extra);
        GlobalFree(name_block);
        // A failed open may still leave a descriptor. It is freed rather than closed, and nulled
        // so that the destructor does not close it.
        if (result_ < 0 && od_) {
            FreeOD(od_);
            od_ = nullptr;
        }
    }
    ~OpenFile() {
        if (od_) WClose(od_);
    }
    int result() const { return result_; }
    WholeLineReader reader() {
        // The reader's callback holds this object's address, so the reader must not outlive the
        // OpenFile it came from.
        return WholeLineReader(
            [this](char* buffer, int count) { return WRead(od_, buffer, count); });
    }

  private:
    HGLOBAL od_ = nullptr;
    int result_ = 0;
};

// The next whole-line block, pumping while the file system would block.
int next_block(WholeLineReader& reader, std::string& block) {
    while (true) {
        const int result = reader.next(block);
        // The retry loses nothing, since the reader keeps its unfinished line when the read would
        // block. Above 0 is the block's length, 0 the end of the file, and below 0 an error.
        if (result != FSERR_WOULDBLOCK) return result;
        drain_queue();
        if (cancel_requested()) return FSERR_CANCELLED;
    }
}

int print_through_driver(HDC dc, HGLOBAL fs, const std::string& name, const PrinterPageInfo& page) {
    OpenFile file(fs, name.c_str(), print_open_mode(name, settings_lookup()));
    if (file.result() < 0) return file.result();
    const std::string title = std::string(message_string(kStrPrintTitle)) + name;
    if (!StartPrintKVT(dc, title.c_str())) return -1;
    WholeLineReader reader = file.reader();
    int line = 0;
    int result = 0;
    std::string block;
    auto end_page = [&]() {
        if (EndPage(dc) <= 0 || cancel_requested() || StartPage(dc) <= 0) return false;
        line = 0;
        return true;
    };
    while (!cancel_requested()) {
        result = next_block(reader, block);
        if (result <= 0) break;
        for (const PrintPiece& piece : split_print_block(block)) {
            // A form feed's own line is not drawn, but it takes the new page's first line.
            if (piece.page_break) {
                if (!end_page()) return -1;
            } else if (!piece.text.empty()) {
                RECT r{page.nLeft, page.nLineHeight * line, page.nPageWidth,
                       page.nLineHeight * (line + 1)};
                DrawTextA(dc, piece.text.c_str(), int(piece.text.size()), &r,
                          DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_EXTERNALLEADING);
            }
            if (++line >= page.nLinesPerPage && !end_page()) return -1;
        }
    }
    // Tested before the result, because a cancel can end the loop while the last read was still
    // successful.
    if (cancel_requested()) {
        AbortDoc(dc);
        return FSERR_CANCELLED;
    }
    if (result < 0) {
        AbortDoc(dc);
        return result;
    }
    NewPageKVT(dc);
    EndPrintJobKVT(dc, 1);
    return 0;
}

int print_pre_formatted(HDC dc, HGLOBAL fs, const std::string& name) {
    OpenFile file(fs, name.c_str(), FS_OPEN_TEXT | FS_OPEN_READ);
    if (file.result() < 0) return file.result();
    const std::string title = std::string(message_string(kStrPrintTitle)) + name;
    if (StartPreFormatPrintJobKVT(dc, title.c_str(), 1) <= 0) return -1;
    WholeLineReader reader = file.reader();
    int result = 0;
    std::string block;
    while (!cancel_requested()) {
        result = next_block(reader, block);
        if (result <= 0) break;
        PrintPostScriptLineKVT(dc, block.data(), int(block.size()));
    }
    // The job is ended on cancel and read errors as well, so a started job is not left open on the
    // context the next file would use.
    EndPreFormatPrintJobKVT(dc, 1);
    if (cancel_requested()) return FSERR_CANCELLED;
    return result < 0 ? result : 0;
}

} // namespace

// Joins the line left over from the last call with a new read and returns everything up to the
// last newline. With "ab" carried and "c\nde" read, the block is "abc\n" and "de" is carried. A
// block without a newline is returned whole, so a line longer than the buffer comes in pieces
// instead of stalling the reader.
int WholeLineReader::next(std::string& block) {
    block.clear();
    std::string buffer = std::move(carry_);
    carry_.clear();
    const int room = kBuffer - 1 - int(buffer.size());
    int got = 0;
    if (room > 0) {
        std::vector<char> chunk(static_cast<std::size_t>(room));
        got = read_(chunk.data(), room);
        if (got == FSERR_WOULDBLOCK) {
            // The carried text was moved out above and has to go back, or the retry would lose the
            // start of a line.
            carry_ = std::move(buffer);
            return got;
        }
        if (got > 0) buffer.append(chunk.data(), std::size_t(got));
    }
    if (got < 0 && got != FSERR_WOULDBLOCK) return got;
    if (buffer.empty()) return 0;
    const auto last = buffer.find_last_of('\n');
    // At the end of the file nothing new is read, so an unfinished last line is returned here
    // instead of being carried again.
    if (got > 0 && last != std::string::npos && last + 1 < buffer.size()) {
        carry_ = buffer.substr(last + 1);
        buffer.resize(last + 1);
    }
    block = std::move(buffer);
    return int(block.size());
}

// "a\r\n\nb\n" gives "a", an empty piece and "b"; the final newline adds no further piece.
std::vector<PrintPiece> split_print_block(const std::string& block) {
    std::vector<PrintPiece> pieces;
    std::size_t at = 0;
    while (at < block.size()) {
        auto end = block.find('\n', at);
        if (end == std::string::npos) end = block.size();
        std::string piece = block.substr(at, end - at);
        at = end + 1;
        // Covers text whose line ends are "\n\r", where the return lands at the start of the next
        // piece.
        if (!piece.empty() && piece.front() == '\r') piece.erase(0, 1);
        if (!piece.empty() && piece.front() == '\n') piece.erase(0, 1);
        if (piece.find('\f') != std::string::npos) {
            pieces.push_back({true, {}});
            continue;
        }
        while (!piece.empty() && piece.back() == '\r') piece.pop_back();
        pieces.push_back({false, piece});
    }
    return pieces;
}

bool print_bypass() {
    return g_bypass;
}
void set_print_bypass(bool on) {
    g_bypass = on;
}

HDC create_printer_dc() {
    if (!g_dev_names) return GetDefaultPrinterDCKVT();
    auto* names = static_cast<LPDEVNAMES>(GlobalLock(g_dev_names));
    if (!names) return GetDefaultPrinterDCKVT();
    const char* base = reinterpret_cast<const char*>(names);
    auto* mode = g_dev_mode ? static_cast<const DEVMODEA*>(GlobalLock(g_dev_mode)) : nullptr;
    // The offsets in DEVNAMES count characters from the start of the structure, hence the char
    // pointer. A null mode leaves the driver's default settings in force.
    HDC dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset,
                       base + names->wOutputOffset, mode);
    if (mode) GlobalUnlock(g_dev_mode);
    GlobalUnlock(g_dev_names);
    return dc;
}

void print_setup(HWND owner) {
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.hDevMode = g_dev_mode;
    dialog.hDevNames = g_dev_names;
    dialog.Flags = PD_PRINTSETUP;
    // A cancelled or failed dialog leaves the earlier printer choice in place.
    if (!PrintDlgA(&dialog)) return;
    g_dev_mode = dialog.hDevMode;
    g_dev_names = dialog.hDevNames;
}

int run_print(HGLOBAL fs, HGLOBAL names) {
    HDC dc = create_printer_dc();
    if (!dc) return -1;
    // Set before the first job starts, as GDI requires.
    SetAbortProc(dc, PrintAbort);
    PrinterPageInfo page{};
    GetPrinterInfoKVT(dc, &page);
    if (page.nLinesPerPage <= 0) page.nLinesPerPage = 1;
    auto* list = static_cast<LPNAME_LIST>(GlobalLock(names));
    int result = 0;
    if (list) {
        ProgressRun run(create_progress_dialog("PRINTCANCEL", PrintCancelDP));
        // The first failure ends the run, and the files after it are not tried.
        for (int i = 0; i < int(list->wCount) && result >= 0; ++i) {
            const char* locked = LockNameListName(list, i);
            const std::string name = locked ? locked : "";
            UnlockNameListName(list);
            const std::string shown = format_message(message_string(kStrPrintingFile), name);
            SetDlgItemTextA(run.dialog(), IDC_OP_PRINTING, shown.c_str());
            // Pending input is handled first, so a click on cancel takes effect before the next
            // file is opened.
            drain_queue();
            if (cancel_requested()) {
                result = FSERR_CANCELLED;
                break;
            }
            result = g_bypass ? print_pre_formatted(dc, fs, name)
                              : print_through_driver(dc, fs, name, page);
            // A cancel is the user's own doing and gets no error box.
            if (result == FSERR_CANCELLED) break;
            if (result < 0)
                show_error_text(operation_host().main_window,
                                format_message(message_string(kMsgNoPrint), name), result);
        }
        GlobalUnlock(names);
    }
    DeleteDC(dc);
    return result;
}

} // namespace zlkfmg32
