// The parser of resource scripts: the statement dispatch and the pieces every statement
// shares live in script_parser.cpp; each kind of resource has a file of its own
// (parse_strings, parse_dialog, parse_menu, parse_accelerators, parse_version,
// parse_files).
#pragma once

#include "resource_format/byte_writer.h"
#include "lexer.h"
#include "resource.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kvt::rc {

using resource_format::ByteWriter;
using resource_format::NameOrOrdinal;

struct CompileOptions {
    std::string main_file;                 // the script, for files named relative to it
    std::vector<std::string> include_dirs; // further places to look for files
    uint16_t default_language = 0x0409;
};

struct CompileResult {
    std::vector<Resource> resources;
    std::vector<std::string> files_read; // icons, bitmaps and other files the script named
};

// Compiles a preprocessed script; throws CompileError at the first fault.
CompileResult compile_script(std::string text, const CompileOptions& options);

class ScriptParser {
  public:
    ScriptParser(Lexer& lexer, const CompileOptions& options);
    CompileResult parse();

    struct Value {
        uint32_t value = 0;
        bool is_long = false;
    };
    // A style: the bits set and the bits that NOT removes from the defaults.
    struct Style {
        uint32_t set = 0;
        uint32_t cleared = 0;
        uint32_t apply(uint32_t defaults) const { return (defaults | set) & ~cleared; }
    };

  private:
    // Pieces every statement uses (script_parser.cpp).
    Value expression();
    Value or_expression();
    Value xor_expression();
    Value and_expression();
    Value additive();
    Value multiplicative();
    Value unary();
    Style style();
    bool starts_expression(const Token& token);
    bool accept_punct(char c);
    void expect_punct(char c, const char* what);
    bool accept_comma() { return accept_punct(','); }
    bool at_begin();
    void expect_begin(const char* what);
    bool accept_end();
    bool at_end_of_input() { return lexer_.peek().kind == TokenKind::End; }
    std::u16string string_text(const char* what); // one literal or several adjacent
    std::u16string to_utf16(const Token& string_token);
    uint16_t language_arguments();
    ResourceId resource_id();
    void skip_memory_options();
    // LANGUAGE, CHARACTERISTICS and VERSION between a resource's header and its BEGIN.
    void optional_statements(uint16_t& language);
    void add(Resource resource, const SourceLocation& where);
    std::string file_argument();
    std::vector<uint8_t> read_file(const std::string& name, const SourceLocation& where);
    [[noreturn]] void fail(const std::string& message);
    [[noreturn]] void fail_at(const SourceLocation& where, const std::string& message);
    std::string describe(const Token& token);

    // The statements.
    void parse_stringtable();                                   // parse_strings.cpp
    void flush_string_tables();                                 // parse_strings.cpp
    void parse_dialog(ResourceId name, bool extended);          // parse_dialog.cpp
    void parse_menu(ResourceId name, bool extended);            // parse_menu.cpp
    void parse_accelerators(ResourceId name);                   // parse_accelerators.cpp
    void parse_versioninfo(ResourceId name);                    // parse_version.cpp
    void parse_data_resource(ResourceId type, ResourceId name); // parse_files.cpp
    void parse_bitmap(ResourceId name);                         // parse_files.cpp
    void parse_icon_group(ResourceId name, bool cursor);        // parse_files.cpp
    std::vector<uint8_t> inline_data();                         // parse_files.cpp

    Lexer& lexer_;
    const CompileOptions& options_;
    uint16_t language_;
    CompileResult result_;
    std::map<std::tuple<ResourceId, ResourceId, uint16_t>, SourceLocation> seen_;
    struct TableString {
        std::u16string text;
        SourceLocation where;
    };
    std::map<uint16_t, std::map<uint16_t, TableString>> string_tables_; // language -> id
    uint16_t next_icon_ordinal_ = 1;
    uint16_t next_cursor_ordinal_ = 1;
};

} // namespace kvt::rc
