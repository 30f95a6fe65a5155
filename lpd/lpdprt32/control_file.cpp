// The control-file parser: owner, names, title, options and the print lines that give the number
// of copies, then the tests of the first data file and of the owner.
#include "worker_state.h"

#include "cmkvt32.h"
#include "kvtacc32.h"
#include "kvtut32.h"
#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace lpdprt32 {
namespace {

// Cuts the text to the smaller of limit and size - 1, so a terminating zero always remains; an
// owner of 70 characters keeps its first 63. Clearing the whole field first leaves nothing of a
// longer earlier value.
void copy_field(char* field, size_t size, const std::string& text, size_t limit) {
    size_t length = std::min({text.size(), limit, size - 1});
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), length);
}

// The letters 'o' and 'p' fall outside these ranges because read_line counts them in their own
// cases.
bool is_print_line(char kind) {
    return (kind >= 'a' && kind <= 'g') || (kind >= 'k' && kind <= 'n') ||
           (kind >= 'q' && kind <= 'z');
}

void read_line(PRINT_CONTROL_BLOCK& job, const std::string& line, int& print_lines,
               bool& first_name) {
    if (line.empty()) return;
    std::string value = line.substr(1);
    switch (line[0]) {
    case 'J':
        // The option letter is the second character after each slash, and the one between is
        // skipped unchecked: "/-b" clears banner. A slash too near the end for that is ignored.
        for (size_t at = value.find('/'); at != std::string::npos; at = value.find('/', at + 1)) {
            if (at + 2 >= value.size()) continue;
            if (value[at + 2] == 'b') job.banner = 0;
            if (value[at + 2] == 'f') job.form_feed = 0;
        }
        return;
    case 'N':
        if (job.data_file_count <= 1 || first_name) {
            copy_field(job.file_names, sizeof job.file_names, value, 255);
            first_name = false;
        } else {
            std::string names = job.file_names;
            // A name that would take the list past 255 characters is left out whole, though a
            // shorter one after it may still fit.
            if (names.size() + 2 + value.size() <= 255)
                copy_field(job.file_names, sizeof job.file_names, names + ", " + value, 255);
        }
        return;
    case 'P':
        copy_field(job.owner, sizeof job.owner, value, 63);
        return;
    case 'T':
        copy_field(job.title, sizeof job.title, value, 39);
        return;
    case 'o':
        job.print_as_text = 0;
        ++print_lines;
        return;
    case 'p':
        job.page_header = 1;
        ++print_lines;
        return;
    default:
        if (is_print_line(line[0])) ++print_lines;
    }
}

} // namespace

// The caller must have set the job numbers, data_file_count and the flags' defaults, since the
// lines read here only switch flags one way. queue_job passes its own copy, so a false return
// leaves the job list and its counts untouched.
bool parse_control_file(PRINT_CONTROL_BLOCK& job) {
    job.state = LPD_JOB_QUEUED;
    HGLOBAL reader = FileOpenKVT(spool_file(job, 'a', "cf").c_str(), OF_READ);
    if (!reader) return false;
    int print_lines = 0;
    bool first_name = true;
    std::array<char, 1024> line{};
    while (FileGetsKVT(line.data(), int(line.size()), reader)) {
        std::string text = line.data();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        read_line(job, text, print_lines, first_name);
    }
    // A last line without its line feed is still a line (often the print command itself): the
    // reader reports the end with that line left in the buffer.
    if (line[0]) read_line(job, line.data(), print_lines, first_name);
    FileCloseKVT(reader);
    // Each copy has one print line per data file: six lines for two files make three copies.
    // Testing for more than one file also avoids dividing by zero.
    job.copies = job.data_file_count > 1 ? print_lines / job.data_file_count : print_lines;
    // Done after the last line, as the names and title may come in either order.
    if (job.page_header && !job.title[0])
        copy_field(job.title, sizeof job.title, job.file_names, 39);
    int no_control_d = 0;
    int postscript = IsFilePostScriptKVT(spool_file(job, 'a', "df").c_str(), &no_control_d);
    if (postscript < 0) return false;
    if (postscript == 1) {
        job.print_as_text = 0;
        job.end_with_ctrl_d = no_control_d ? 1 : 0;
    }
    if (GetProfileIntKVT(worker().queue.c_str(), "PassThru", 0, 0, 0) == 1) job.print_as_text = 0;
    copy_field(job.queue_name, sizeof job.queue_name, worker().queue, 127);
    return IsClientNameOK(worker().queue.c_str(), job.owner,
                          worker().settings.spool_directory.c_str(), FALSE, 0) != 0;
}

} // namespace lpdprt32
