// The data-file, directory and file-name statements and the run's table of open data files.
// Names are DOS paths, as scripts write them, and go through the system's file calls.
#include "script_interpreter.h"

#include "dir_listing.h"
#include "script_errors.h"

#include "win/kernel.h"

#include <algorithm>
#include <cstdio>

namespace cuevan {
namespace {

// Carries out the statements on data files, directories and file names. Each one parses its
// operands up to the line end before it makes its system call, and answers with a number, where -1
// stands for failure. OPEN puts a handle in a free slot of data_files_ and returns the slot's
// index; the other data-file statements take that index from an integer variable and look the
// handle up through file_slot. A null entry marks a free slot, so whatever closes a handle must
// also clear its slot.
constexpr std::size_t max_data_line = 256;

struct OpenMode {
    DWORD access;
    DWORD share;
    DWORD disposition;
};

// READ: shared read, must exist; WRITE: shared write, created when missing and not truncated;
// none or BOTH: read and write, shared both ways, created when missing.
OpenMode open_mode(int mode_keyword) {
    if (mode_keyword == kw("READ")) return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
    if (mode_keyword == kw("WRITE")) return {GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_ALWAYS};
    return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS};
}

// The names of the directory statements go to the system in the OEM character set.
std::string oem(const std::string& name) {
    // One byte more than the name, since CharToOemA also writes the terminating zero; the resize
    // below then cuts the string at that zero.
    std::string out(name.size() + 1, '\0');
    CharToOemA(name.c_str(), out.data());
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// Gives 0 when at least one file was deleted and none failed, and -1 when no file matched. The
// first failure ends the loop with -1, though files before it are already gone. The list is
// complete before the first deletion, so deleting does not disturb the search.
std::int32_t delete_files(const std::string& pattern) {
    std::string directory = directory_part(pattern);
    std::int32_t result = -1;
    for (const DirEntry& entry : list_matching_entries(pattern)) {
        if (entry.is_directory) continue;
        if (!DeleteFileA((directory + entry.name).c_str())) return -1;
        result = 0;
    }
    return result;
}

std::int32_t file_type(const std::string& name) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

// A successful call that moved no bytes gives 0, as a read at the end of the file does; -1 is kept
// for failure.
std::int32_t transferred(BOOL ok, DWORD done) {
    return ok ? std::int32_t(done) : -1;
}

} // namespace

// Gives null for a number outside the table and for a slot that is not open, so callers need one
// test. The pointer leads into the table itself, which lets CLOSE clear the entry.
HANDLE* ScriptInterpreter::file_slot(std::int32_t number) {
    if (number < 0 || std::size_t(number) >= data_files_.size() ||
        data_files_[std::size_t(number)] == nullptr)
        return nullptr;
    return &data_files_[std::size_t(number)];
}

void ScriptInterpreter::close_all_data_files() {
    for (HANDLE& file : data_files_) {
        if (file != nullptr) CloseHandle(file);
        file = nullptr;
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
        // The lowest free slot is taken, so a number given up by CLOSE is used again by a later
        // OPEN. A full table gives -1 before any file is opened or created.
        auto free_slot = std::find(data_files_.begin(), data_files_.end(), nullptr);
        if (free_slot == data_files_.end()) return -1;
        const OpenMode how = open_mode(mode);
        HANDLE file = CreateFileA(name.text.c_str(), how.access, how.share, nullptr,
                                  how.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null. Stored in the table, it
        // would pass for an open file.
        if (file == INVALID_HANDLE_VALUE) return -1;
        *free_slot = file;
        return std::int32_t(free_slot - data_files_.begin());
    }
    if (keyword == kw("CLOSE")) {
        ScriptVariable& number = take_variable(TokIntVar);
        expect(TokEol);
        HANDLE* slot = file_slot(number.number);
        if (!slot) return -1;
        CloseHandle(*slot);
        *slot = nullptr;
        return 0;
    }
    if (keyword == kw("READ") || keyword == kw("WRITE")) {
        ScriptVariable& number = take_variable(TokIntVar);
        ScriptVariable& array = take_variable(TokByteVar);
        std::int32_t count = parse_expression();
        expect(TokEol);
        HANDLE* slot = file_slot(number.number);
        if (!slot) return -1;
        // A negative count becomes 0 and a large one stops at the array's size: 200 asked of an
        // 80-byte array moves 80 bytes.
        std::size_t n = std::min<std::size_t>(std::size_t(std::max(count, 0)), array.bytes.size());
        DWORD done = 0;
        const BOOL ok = keyword == kw("READ")
                            ? ReadFile(*slot, array.bytes.data(), DWORD(n), &done, nullptr)
                            : WriteFile(*slot, array.bytes.data(), DWORD(n), &done, nullptr);
        return transferred(ok, done);
    }
    if (keyword == kw("GETS")) {
        ScriptVariable& number = take_variable(TokIntVar);
        ScriptVariable& target = take_variable(TokStrVar);
        std::int32_t count = parse_expression();
        expect(TokEol);
        HANDLE* slot = file_slot(number.number);
        if (!slot) return -1;
        std::size_t limit = std::min<std::size_t>(std::size_t(std::max(count, 0)), max_data_line);
        std::string line;
        // The limit counts bytes read, not characters kept. With "ab\r\ncd\r\n" the first GETS
        // stops at the "\r" and returns 2; the next one reads and drops the leftover "\n", then
        // gets "cd". That "\n" uses up one of its count, so a count of 2 would yield just "c".
        for (std::size_t taken = 0; taken < limit; ++taken) {
            char c = 0;
            DWORD got = 0;
            if (!ReadFile(*slot, &c, 1, &got, nullptr) || got != 1 || c == '\r') break;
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
        HANDLE* slot = file_slot(number.number);
        if (!slot) return -1;
        unsigned char c = 0;
        DWORD got = 0;
        if (!ReadFile(*slot, &c, 1, &got, nullptr) || got != 1) return -1;
        ScriptVariable& v = *element.variable;
        std::size_t size = v.type == VariableType::string ? v.text.size() : v.bytes.size();
        // The index must lie inside the present contents: a string is not lengthened to take the
        // character. The error code is returned as the statement's value.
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
        HANDLE* slot = file_slot(number.number);
        if (!slot) return -1;
        DWORD done = 0;
        // Exactly the parsed text is written; no line end is added here.
        const BOOL ok = WriteFile(*slot, text.data(), DWORD(text.size()), &done, nullptr);
        return transferred(ok, done);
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
        // Parsed in a statement of its own because C++ does not fix the order in which a call's
        // arguments are evaluated, and the old name comes first.
        std::string to = parse_string().text;
        expect(TokEol);
        return MoveFileA(oem(from).c_str(), oem(to).c_str()) ? 0 : -1;
    }
    // The one-name statements.
    const std::string name = oem(parse_string().text);
    expect(TokEol);
    if (keyword == kw("DELETE")) return delete_files(name);
    if (keyword == kw("CHDIR")) return SetCurrentDirectoryA(name.c_str()) ? 0 : -1;
    if (keyword == kw("MKDIR")) return CreateDirectoryA(name.c_str(), nullptr) ? 0 : -1;
    if (keyword == kw("RMDIR")) return RemoveDirectoryA(name.c_str()) ? 0 : -1;
    // Any keyword not handled above ends up here, so a new file statement needs its own branch
    // before this line.
    return file_type(name); // FILETYPE
}

} // namespace cuevan
