// The data-file, directory and file-name statements and the run's table of open data files.
#include "script_interpreter.h"

#include "dir_listing.h"
#include "script_errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace cuevan {
namespace {

constexpr std::size_t max_data_line = 256;

int open_flags(int mode_keyword) {
    if (mode_keyword == kw("READ")) return O_RDONLY;
    if (mode_keyword == kw("WRITE")) return O_WRONLY | O_CREAT;
    return O_RDWR | O_CREAT;
}

std::int32_t delete_files(const std::string& pattern) {
    std::string directory = directory_part(pattern);
    std::int32_t result = -1;
    for (const DirEntry& entry : list_matching_entries(pattern)) {
        if (entry.is_directory) continue;
        if (unlink((directory + entry.name).c_str()) != 0) return -1;
        result = 0;
    }
    return result;
}

std::int32_t file_type(const std::string& name) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) return -1;
    return S_ISDIR(info.st_mode) ? 1 : 0;
}

} // namespace

int* ScriptInterpreter::file_slot(std::int32_t number) {
    if (number < 0 || std::size_t(number) >= data_files_.size() ||
        data_files_[std::size_t(number)] < 0)
        return nullptr;
    return &data_files_[std::size_t(number)];
}

void ScriptInterpreter::close_all_data_files() {
    for (int& fd : data_files_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

std::optional<std::int32_t> ScriptInterpreter::file_command(int keyword, bool) {
    if (keyword == kw("OPEN")) { // OPEN FILE name [READ, WRITE, BOTH]; OPEN SESSION elsewhere
        expect(kw("FILE"));
        StringOperand name = parse_string();
        int mode = at_line_end() ? 0 : take();
        if (mode != 0 && mode != kw("READ") && mode != kw("WRITE") && mode != kw("BOTH"))
            syntax_error();
        expect(TokEol);
        auto free_slot = std::find(data_files_.begin(), data_files_.end(), -1);
        if (free_slot == data_files_.end()) return -1;
        int fd = ::open(name.text.c_str(), open_flags(mode) | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        *free_slot = fd;
        return std::int32_t(free_slot - data_files_.begin());
    }
    if (keyword == kw("CLOSE")) {
        ScriptVariable& number = take_variable(TokIntVar);
        expect(TokEol);
        int* slot = file_slot(number.number);
        if (!slot) return -1;
        ::close(*slot);
        *slot = -1;
        return 0;
    }
    if (keyword == kw("READ") || keyword == kw("WRITE")) {
        ScriptVariable& number = take_variable(TokIntVar);
        ScriptVariable& array = take_variable(TokByteVar);
        std::int32_t count = parse_expression();
        expect(TokEol);
        int* slot = file_slot(number.number);
        if (!slot) return -1;
        std::size_t n = std::min<std::size_t>(std::size_t(std::max(count, 0)), array.bytes.size());
        ssize_t done = keyword == kw("READ") ? ::read(*slot, array.bytes.data(), n)
                                             : ::write(*slot, array.bytes.data(), n);
        return done < 0 ? -1 : std::int32_t(done);
    }
    if (keyword == kw("GETS")) {
        ScriptVariable& number = take_variable(TokIntVar);
        ScriptVariable& target = take_variable(TokStrVar);
        std::int32_t count = parse_expression();
        expect(TokEol);
        int* slot = file_slot(number.number);
        if (!slot) return -1;
        std::size_t limit = std::min<std::size_t>(std::size_t(std::max(count, 0)), max_data_line);
        std::string line;
        for (std::size_t taken = 0; taken < limit; ++taken) {
            char c = 0;
            if (::read(*slot, &c, 1) != 1 || c == '\r') break;
            if (c != '\n') line += c;
        }
        target.text = std::move(line);
        return std::int32_t(target.text.size());
    }
    if (keyword == kw("GETC")) {
        ScriptVariable& number = take_variable(TokIntVar);
        int token = take();
        if (token != TokStrVar && token != TokByteVar) syntax_error();
        Element element = parse_element_after(reference(token, taken_value_.text));
        expect(TokEol);
        int* slot = file_slot(number.number);
        if (!slot) return -1;
        unsigned char c = 0;
        if (::read(*slot, &c, 1) != 1) return -1;
        ScriptVariable& v = *element.variable;
        std::size_t size = v.type == VariableType::string ? v.text.size() : v.bytes.size();
        if (element.index < 0 || std::size_t(element.index) >= size) return err::out_of_range;
        if (v.type == VariableType::string)
            v.text[std::size_t(element.index)] = char(c);
        else
            v.bytes[std::size_t(element.index)] = c;
        return 0;
    }
    if (keyword == kw("PUTS") || keyword == kw("PUTC")) {
        ScriptVariable& number = take_variable(TokIntVar);
        std::string text;
        if (keyword == kw("PUTS"))
            text = parse_string().text;
        else
            text.assign(1, static_cast<char>(parse_char() & 0xFF));
        expect(TokEol);
        int* slot = file_slot(number.number);
        if (!slot) return -1;
        ssize_t done = ::write(*slot, text.data(), text.size());
        return done < 0 ? -1 : std::int32_t(done);
    }
    if (keyword == kw("DIR")) {
        std::string pattern = at_line_end() ? std::string("*.*") : parse_string().text;
        expect(TokEol);
        std::vector<DirEntry> entries = list_matching_entries(pattern);
        for (const DirEntry& entry : entries) host_.append_status(format_dir_line(entry) + "\r\n");
        return entries.empty() ? -1 : 0;
    }
    if (keyword == kw("RENAME")) {
        std::string from = parse_string().text;
        std::string to = parse_string().text;
        expect(TokEol);
        return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
    }
    // The one-name statements.
    std::string name = parse_string().text;
    expect(TokEol);
    if (keyword == kw("DELETE")) return delete_files(name);
    if (keyword == kw("CHDIR")) return ::chdir(name.c_str()) == 0 ? 0 : -1;
    if (keyword == kw("MKDIR")) return ::mkdir(name.c_str(), 0777) == 0 ? 0 : -1;
    if (keyword == kw("RMDIR")) return ::rmdir(name.c_str()) == 0 ? 0 : -1;
    return file_type(name); // FILETYPE
}

} // namespace cuevan
