// The pieces of a queue listing: blanks, ranks ("active", "1st", "12th", ...) and the one-line
// summary of a job.
#include "lpdcom32.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A list of up to 37 characters is shown whole; a longer one becomes 34 characters plus "...",
// which is 37 again.
constexpr int file_names_shown = 37;
constexpr int file_names_cut = 34;
constexpr int size_column = 61;

// Only lengthens: text already past the column is left uncut, and whatever follows it moves right.
void pad_to(std::string& line, size_t column) {
    if (line.size() < column) line.append(column - line.size(), ' ');
}

std::string rank_text(int rank) {
    if (rank == 0) return "active";
    // Tested before the table, because 10 to 19 take "th" whatever their last digit: 12 gives
    // "12th", while 22 goes on to index 2 and gives "22nd".
    if (rank / 10 == 1) return std::to_string(rank) + "th";
    static constexpr const char* suffixes[] = {"th", "st", "nd", "rd", "th",
                                               "th", "th", "th", "th", "th"};
    int last = rank % 10;
    if (last < 0) last = -last;
    return std::to_string(rank) + suffixes[last];
}

} // namespace

// Appends after the existing text, so the buffer must have room for that text, n blanks and the
// terminator.
extern "C" void WINAPI FillBlanks(LPSTR lpText, int n) {
    if (!lpText || n <= 0) return;
    size_t length = std::strlen(lpText);
    std::memset(lpText + length, ' ', size_t(n));
    lpText[length + size_t(n)] = '\0';
}

extern "C" void WINAPI PrintRank(LPSTR lpBuffer, int nRank) {
    if (!lpBuffer) return;
    std::string text = rank_text(nRank);
    std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
}

// The buffer holds at least 128 bytes.
extern "C" void WINAPI BuildShortMessage(LPSTR lpBuffer, int nRank,
                                         const PRINT_CONTROL_BLOCK* lpJob, BOOL bLong) {
    if (!lpBuffer || !lpJob) return;
    // The length is bounded by the field, so an owner that fills it without a terminator is still
    // read correctly.
    std::string owner(lpJob->owner, strnlen(lpJob->owner, sizeof lpJob->owner));
    std::string line;
    char piece[96];
    if (bLong) {
        line = rank_text(nRank);
        // With a 7-wide rank, 16 for owner and number and at most 37 for names, the line reaches
        // 60, leaving one blank before the size.
        pad_to(line, 7);
        std::snprintf(piece, sizeof piece, "%-10s %-3d  ", owner.c_str(),
                      int(lpJob->client_job_number));
    } else {
        std::snprintf(piece, sizeof piece, "%-10s %-3d  ", owner.c_str(),
                      int(lpJob->server_job_number));
    }
    line += piece;
    std::string names(lpJob->file_names, strnlen(lpJob->file_names, sizeof lpJob->file_names));
    if (int(names.size()) > file_names_shown) names = names.substr(0, file_names_cut) + "...";
    line += names;
    pad_to(line, size_column);
    std::snprintf(piece, sizeof piece, "%lu bytes\n", (unsigned long)lpJob->total_bytes);
    line += piece;
    std::memcpy(lpBuffer, line.c_str(), line.size() + 1);
}
