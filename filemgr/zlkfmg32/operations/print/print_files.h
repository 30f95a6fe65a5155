// Print: whole-line blocks read from a file of the volume layer, a file printed through the
// printer driver as lines of text (form feeds end the page) or sent raw as pre-formatted data,
// and the print run under PRINTCANCEL on a printer chosen at start-up or by Print Setup.
#pragma once

#include "win/types.h"

#include <functional>
#include <string>

namespace zlkfmg32 {

// Reads whole lines: each call returns the bytes up to and including the last line feed of
// what is at hand (the rest is kept for the next call), or everything when a block holds no
// line feed. 0 at the end, -35 passed through, other negatives on errors.
class WholeLineReader {
  public:
    static constexpr int kBuffer = 2048;
    using Read = std::function<int(char* buffer, int count)>;
    explicit WholeLineReader(Read read) : read_(std::move(read)) {}
    int next(std::string& block);

  private:
    Read read_;
    std::string carry_;
};

// The pieces of one block as the driver print draws them: a leading CR, then a leading LF,
// dropped; trailing CRs dropped; a piece holding a form feed becomes a page break.
struct PrintPiece {
    bool page_break = false;
    std::string text;
};
std::vector<PrintPiece> split_print_block(const std::string& block);

// The print-driver bypass flag (menu 1118), off at start-up.
bool print_bypass();
void set_print_bypass(bool on);

// The printer chosen for the program: the default printer unless Print Setup chose another.
HDC create_printer_dc();
void print_setup(HWND owner);

// The print run over the names on the file system; the last result (-152 when cancelled, -1
// without a printer).
int run_print(HGLOBAL fs, HGLOBAL names);

} // namespace zlkfmg32
