// Printing a job on the queue's printer: as text pages (lines, form feeds, page headers) or as
// raw printer data passed through unchanged. The document is printed on a helper thread while
// the worker's own thread answers requests, so that hold, abort and status requests take effect
// while a job prints, and an abort stops it before the next piece.
#include "worker_state.h"

#include "cmkvt32.h"
#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace lpdprt32 {
namespace {

constexpr size_t text_buffer_size = 2048;
constexpr size_t raw_piece = 256;
constexpr size_t raw_read_block = 64 * 1024;

struct PrinterName {
    std::string device, driver, port;
};

// "device,driver, [port:]": split at ",", "[" and "]"; a port that is not LPTn or COMn loses
// its final colon.
std::optional<PrinterName> printer_name() {
    std::array<char, 256> value{};
    GetProfileStringKVT(worker().queue.c_str(), "Printer", "", value.data(), int(value.size()), 0,
                        0);
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : std::string(value.data())) {
        if (c == ',' || c == '[' || c == ']') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(piece);
    if (pieces.size() < 4 || pieces[0].empty() || pieces[1].empty() || pieces[3].empty())
        return std::nullopt;
    PrinterName name{pieces[0], pieces[1], pieces[3]};
    auto trim = [](std::string& s) {
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        while (!s.empty() && s.back() == ' ') s.pop_back();
    };
    trim(name.driver);
    trim(name.port);
    bool device_port = name.port.rfind("LPT", 0) == 0 || name.port.rfind("COM", 0) == 0;
    if (!device_port && !name.port.empty()) name.port.pop_back();
    return name;
}

// The document's output name, fixed by the job: its queue, its numbers and the moment its
// control file was written, which a restart does not change. A job printed again after the
// worker was killed between its output and the removal of its files replaces that output
// rather than adding a second; two jobs never share a name, even once the numbers come round.
std::string output_name(const PRINT_CONTROL_BLOCK& job) {
    WIN32_FILE_ATTRIBUTE_DATA control{};
    GetFileAttributesExA(spool_file(job, 'a', "cf").c_str(), GetFileExInfoStandard, &control);
    const unsigned long long written =
        (ULONGLONG(control.ftLastWriteTime.dwHighDateTime) << 32) |
        control.ftLastWriteTime.dwLowDateTime;
    std::array<char, 96> name{};
    std::snprintf(name.data(), name.size(), "%.16s-%03d-%d-%llx", worker().queue.c_str(),
                  int(job.server_job_number), int(job.client_job_number), written);
    return name.data();
}

// StartDoc with the job's output name; `with_page` starts the first page too, as a text
// document has it.
bool start_document(HDC dc, const PRINT_CONTROL_BLOCK& job, const std::string& output,
                    bool with_page) {
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = job.file_names;
    info.lpszOutput = output.c_str();
    info.lpszDatatype = "RAW";
    const int started = StartDocA(dc, &info);
    // The page is started whatever became of the document: the end of the print ends it.
    if (with_page) StartPage(dc);
    return started > 0;
}

class TextPrinter {
  public:
    TextPrinter(HDC dc, const PRINT_CONTROL_BLOCK& job, const std::vector<std::string>& files,
                const PrinterPageInfo& page)
        : dc_(dc), job_(job), files_(files), page_(page) {}

    bool print_files();

  private:
    bool print_file(const std::string& path);
    bool print_line(std::string_view line);
    bool new_page();
    void draw(std::string_view text);

    HDC dc_;
    const PRINT_CONTROL_BLOCK& job_;
    const std::vector<std::string>& files_;
    const PrinterPageInfo& page_;
    int line_ = 0;
    int page_number_ = 1;
    std::string header_time_;
    bool header_due_ = true;
};

void TextPrinter::draw(std::string_view text) {
    RECT area{0, page_.nLineHeight * line_, page_.nPageWidth, page_.nLineHeight * (line_ + 1)};
    DrawTextA(dc_, text.data(), int(text.size()), &area,
              DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT | DT_TOP);
}

bool TextPrinter::new_page() {
    line_ = 0;
    ++page_number_;
    header_due_ = true;
    return NewPageKVT(dc_) > 0;
}

bool TextPrinter::print_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '\f') return new_page();
    if (job_.page_header && header_due_) {
        if (header_time_.empty()) {
            std::time_t now = std::time(nullptr);
            std::array<char, 32> text{};
            std::strftime(text.data(), text.size(), "%a %b %d %H:%M:%S %Y", std::localtime(&now));
            header_time_ = text.data();
        }
        std::array<char, 256> header{};
        std::snprintf(header.data(), header.size(), "%s %.*s Page %d", header_time_.c_str(),
                      int(strnlen(job_.title, sizeof job_.title)), job_.title, page_number_);
        header_due_ = false;
        draw(header.data());
        if (++line_ >= page_.nLinesPerPage && !new_page()) return false;
    }
    draw(line);
    if (++line_ >= page_.nLinesPerPage) return new_page();
    return true;
}

bool TextPrinter::print_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string pending;
    std::array<char, text_buffer_size> piece{};
    bool ok = true;
    for (;;) {
        pump_waiting_messages();
        if (worker().abort) {
            ok = false;
            break;
        }
        DWORD got = 0;
        if (!ReadFile(file, piece.data(), DWORD(piece.size()), &got, nullptr) || got == 0) break;
        pending.append(piece.data(), got);
        size_t start = 0;
        for (size_t end; ok && (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1)
            ok = print_line(std::string_view(pending).substr(start, end - start));
        pending.erase(0, start);
        // A line longer than the text buffer is broken where the buffer ends.
        while (ok && pending.size() >= text_buffer_size) {
            ok = print_line(std::string_view(pending).substr(0, text_buffer_size));
            pending.erase(0, text_buffer_size);
        }
        if (!ok) break;
    }
    if (ok && !pending.empty()) ok = print_line(pending);
    CloseHandle(file);
    return ok;
}

bool TextPrinter::print_files() {
    for (size_t i = 0; i < files_.size(); ++i) {
        line_ = 0;
        if (!print_file(files_[i])) return false;
        if (job_.form_feed && i + 1 < files_.size() && !new_page()) return false;
    }
    return true;
}

void print_text(HDC dc, const PRINT_CONTROL_BLOCK& job, const std::vector<std::string>& files,
                const PrinterPageInfo& page, const std::string& output) {
    if (!start_document(dc, job, output, true)) return;
    if (!TextPrinter(dc, job, files, page).print_files()) {
        AbortDoc(dc);
        return;
    }
    answering_requests([&] { EndPrintJobKVT(dc, 0); });
}

void print_raw(HDC dc, const PRINT_CONTROL_BLOCK& job, const std::vector<std::string>& files,
               const std::string& output) {
    int escape = EPSPRINTING;
    if (Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) >
        0) {
        WORD enable = 1;
        Escape(dc, EPSPRINTING, sizeof enable, reinterpret_cast<LPCSTR>(&enable), nullptr);
    }
    if (!start_document(dc, job, output, false)) return;
    for (const std::string& path : files) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            AbortDoc(dc);
            return;
        }
        // The file is read in large blocks and printed a piece at a time, with a look for an
        // abort before each piece: one read per piece would cost more than the printing itself.
        std::vector<char> block(raw_read_block);
        DWORD got = 0;
        while (!worker().abort &&
               ReadFile(file, block.data(), DWORD(block.size()), &got, nullptr) && got > 0) {
            for (DWORD at = 0; at < got && !worker().abort; at += raw_piece) {
                pump_waiting_messages();
                if (worker().abort) break;
                int piece = int(std::min<DWORD>(raw_piece, got - at));
                if (PrintPostScriptLineKVT(dc, block.data() + at, piece) < piece)
                    worker().abort = true;
            }
        }
        CloseHandle(file);
        if (worker().abort) {
            AbortDoc(dc);
            return;
        }
    }
    answering_requests([&] { EndPreFormatPrintJobKVT(dc, job.end_with_ctrl_d); });
}

} // namespace

void print_job(PRINT_CONTROL_BLOCK& job) {
    worker().printer_state = 1;
    worker().abort = false;
    auto name = printer_name();
    HDC dc =
        name ? CreateDCA(name->driver.c_str(), name->device.c_str(), name->port.c_str(), nullptr)
             : nullptr;
    if (dc) {
        PrinterPageInfo page{};
        GetPrinterInfoKVT(dc, &page);
        if (page.nLinesPerPage <= 0) page.nLinesPerPage = 60;
        pump_waiting_messages();
        if (!worker().abort) {
            job.state = LPD_JOB_PRINTING;
            post_to_panel(LPD_PRINTING_JOB, WPARAM(job.server_job_number), LPARAM(worker().window));
            if (job.copies > 1) {
                int copies = job.copies;
                Escape(dc, SETCOPYCOUNT, sizeof copies, reinterpret_cast<LPCSTR>(&copies), nullptr);
            }
            // The document is made and written on a helper thread: requests are answered
            // while the disk creates and fills the printer's file. It works on a copy of the
            // job and the paths of its files, fixed now.
            const PRINT_CONTROL_BLOCK printed = job;
            std::vector<std::string> files;
            int count = std::clamp(int(job.data_file_count), 0, LPD_MAX_DATA_FILES);
            for (int i = 0; i < count; ++i) files.push_back(spool_file(job, char('a' + i), "df"));
            const std::string output = output_name(job);
            answering_requests([&] {
                if (printed.print_as_text)
                    print_text(dc, printed, files, page, output);
                else
                    print_raw(dc, printed, files, output);
            });
        }
        DeleteDC(dc);
    }
    job.state = LPD_JOB_PRINTED;
    worker().printer_state = 0;
}

} // namespace lpdprt32
