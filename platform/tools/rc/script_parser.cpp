// The statement dispatch of the resource compiler and what its statements share:
// numeric and style expressions, strings, resource ids, options and file look-up.
#include "script_parser.h"

#include "symbols.h"
#include "unicode.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kvt::rc {
namespace {

// Accepted and skipped by skip_memory_options; they leave no trace in the resource.
constexpr std::string_view memory_options[] = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                               "MOVEABLE", "DISCARDABLE", "PURE",
                                               "IMPURE",   "SHARED",      "NONSHARED"};

// Compared by exact spelling in unary(), which is why LONG and long are both listed.
constexpr std::string_view cast_types[] = {"DWORD", "LONG",     "ULONG", "WORD",     "UINT",
                                           "INT",   "BYTE",     "SHORT", "USHORT",   "int",
                                           "long",  "unsigned", "short", "UINT_PTR", "LONG_PTR"};

// Types whose resources are a file's bytes or inline data, by keyword.
struct DataType {
    std::string_view keyword;
    uint16_t type;
};
// A type keyword that has neither its own parser nor an entry here is read as a resource id, so a
// script can use its own type names and numbers.
constexpr DataType data_types[] = {
    {"RCDATA", resource_type::rcdata},     {"MESSAGETABLE", resource_type::message_table},
    {"FONT", resource_type::font},         {"HTML", resource_type::html},
    {"MANIFEST", resource_type::manifest}, {"PLUGPLAY", resource_type::plug_play},
    {"VXD", resource_type::vxd},           {"ANICURSOR", resource_type::ani_cursor},
    {"ANIICON", resource_type::ani_icon},  {"DLGINCLUDE", resource_type::dlg_include},
};

// Largest file a script may pull in: resources live in the module's read-only data.
constexpr uintmax_t max_resource_file = 64u << 20;

} // namespace

// Lexer and parser live for this one call. The parser works on the lexer it is given, so the lexer
// is created first and outlives it.
CompileResult compile_script(std::string text, const CompileOptions& options) {
    Lexer lexer(std::move(text), options.main_file);
    ScriptParser parser(lexer, options);
    return parser.parse();
}

ScriptParser::ScriptParser(Lexer& lexer, const CompileOptions& options)
    : lexer_(lexer), options_(options), language_(options.default_language) {}

void ScriptParser::fail(const std::string& message) {
    fail_at(lexer_.location(), message);
}

// Does not return. Functions such as unary() and read_file() end in this call without a return
// statement and depend on that.
void ScriptParser::fail_at(const SourceLocation& where, const std::string& message) {
    throw CompileError(where, message);
}

std::string ScriptParser::describe(const Token& token) {
    switch (token.kind) {
    case TokenKind::End:
        return "the end of the script";
    case TokenKind::String:
        return "a string";
    default:
        return "'" + token.text + "'";
    }
}

// Handles the statements that stand alone first, then reads "name type" and hands the rest to the
// parser of that type. Each branch consumes the type keyword before the call, so those parsers
// start at what follows it.
CompileResult ScriptParser::parse() {
    while (!at_end_of_input()) {
        const Token& first = lexer_.peek();
        if (first.is_keyword("LANGUAGE")) {
            lexer_.next();
            // Holds for the statements after it, until the next LANGUAGE outside a resource.
            language_ = language_arguments();
            continue;
        }
        if (first.is_keyword("STRINGTABLE")) {
            lexer_.next();
            parse_stringtable();
            continue;
        }
        if (first.is_keyword("VERSION") || first.is_keyword("CHARACTERISTICS")) {
            lexer_.next();
            expression();
            continue;
        }
        // Must come before resource_id(), which would take a stray BEGIN or END for a resource
        // name.
        if (first.is_keyword("BEGIN") || first.is_keyword("END") || first.is_punct('{') ||
            first.is_punct('}'))
            fail("unexpected " + describe(first) + " outside a resource");
        if (first.kind == TokenKind::Punct && !starts_expression(first))
            fail("unexpected " + describe(first));
        // A copy, because resource_id() moves the lexer on and the errors below still quote this
        // token.
        Token name_token = first;
        ResourceId name = resource_id();
        const Token& type = lexer_.peek();
        if (type.kind == TokenKind::End)
            fail("unknown statement '" + name_token.text + "' (no resource type follows)");
        if (type.kind != TokenKind::Identifier && type.kind != TokenKind::Number &&
            !starts_expression(type))
            fail("unknown statement '" + name_token.text + "'");
        if (type.is_keyword("STRINGTABLE")) fail("STRINGTABLE takes no name");
        if (type.is_keyword("ACCELERATORS")) {
            lexer_.next();
            parse_accelerators(name);
        } else if (type.is_keyword("BITMAP")) {
            lexer_.next();
            parse_bitmap(name);
        } else if (type.is_keyword("ICON") || type.is_keyword("CURSOR")) {
            // Read before next(), since type refers to the token that the lexer is peeking at.
            bool cursor = type.is_keyword("CURSOR");
            lexer_.next();
            parse_icon_group(name, cursor);
        } else if (type.is_keyword("DIALOG") || type.is_keyword("DIALOGEX")) {
            bool extended = type.is_keyword("DIALOGEX");
            lexer_.next();
            parse_dialog(name, extended);
        } else if (type.is_keyword("MENU") || type.is_keyword("MENUEX")) {
            bool extended = type.is_keyword("MENUEX");
            lexer_.next();
            parse_menu(name, extended);
        } else if (type.is_keyword("VERSIONINFO")) {
            lexer_.next();
            parse_versioninfo(name);
        } else {
            std::optional<uint16_t> known;
            for (const DataType& d : data_types)
                if (type.is_keyword(d.keyword)) known = d.type;
            if (known) {
                lexer_.next();
                parse_data_resource(ResourceId::from_ordinal(*known), name);
            } else {
                // The type is itself an id here: a number or known symbol gives an ordinal type,
                // any other identifier a named one.
                parse_data_resource(resource_id(), name);
            }
        }
    }
    // Only now is each block of 16 strings complete. This also puts the string resources after all
    // the others in the result.
    flush_string_tables();
    // Moves the result out, so a parser serves for one parse.
    return std::move(result_);
}

// ---- expressions ----------------------------------------------------------------------

bool ScriptParser::starts_expression(const Token& token) {
    // Looks at one token and consumes nothing. Only identifiers known as symbols count, which is
    // how resource_id() tells a numeric id from a name.
    if (token.kind == TokenKind::Number) return true;
    if (token.is_punct('(') || token.is_punct('-') || token.is_punct('~') || token.is_punct('+'))
        return true;
    if (token.kind == TokenKind::Identifier)
        return token.is_keyword("NOT") || lookup_symbol(token.text).has_value();
    return false;
}

// The levels below follow C's precedence, from | as the loosest through ^, &, + and -, then * / %,
// down to the unary operators. Each level reads its operands from the next tighter one, so 1 | 2 +
// 4 is 1 | 6 = 7. Values are unsigned 32-bit and wrap around.
ScriptParser::Value ScriptParser::expression() {
    return or_expression();
}

ScriptParser::Value ScriptParser::or_expression() {
    Value v = xor_expression();
    while (lexer_.peek().is_punct('|')) {
        lexer_.next();
        Value r = xor_expression();
        // One long operand makes the result long, at this level and at the others. The width
        // matters where numbers are written out as data, as in a VERSIONINFO VALUE.
        v = {v.value | r.value, v.is_long || r.is_long};
    }
    return v;
}

ScriptParser::Value ScriptParser::xor_expression() {
    Value v = and_expression();
    while (lexer_.peek().is_punct('^')) {
        lexer_.next();
        Value r = and_expression();
        v = {v.value ^ r.value, v.is_long || r.is_long};
    }
    return v;
}

ScriptParser::Value ScriptParser::and_expression() {
    Value v = additive();
    while (lexer_.peek().is_punct('&')) {
        lexer_.next();
        Value r = additive();
        v = {v.value & r.value, v.is_long || r.is_long};
    }
    return v;
}

ScriptParser::Value ScriptParser::additive() {
    Value v = multiplicative();
    // Looping instead of recursing groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
    for (;;) {
        bool plus = lexer_.peek().is_punct('+');
        if (!plus && !lexer_.peek().is_punct('-')) return v;
        lexer_.next();
        Value r = multiplicative();
        v = {plus ? v.value + r.value : v.value - r.value, v.is_long || r.is_long};
    }
}

ScriptParser::Value ScriptParser::multiplicative() {
    Value v = unary();
    for (;;) {
        const Token& op = lexer_.peek();
        char c = op.kind == TokenKind::Punct ? op.text[0] : 0;
        if (c != '*' && c != '/' && c != '%') return v;
        // Copied before next(), since op refers to the peeked token; a division by zero is then
        // reported at the operator.
        SourceLocation where = op.where;
        lexer_.next();
        Value r = unary();
        if (c != '*' && r.value == 0) fail_at(where, "division by zero");
        uint32_t result = c == '*'   ? v.value * r.value
                          : c == '/' ? v.value / r.value
                                     : v.value % r.value;
        v = {result, v.is_long || r.is_long};
    }
}

ScriptParser::Value ScriptParser::unary() {
    Token t = lexer_.next();
    if (t.is_punct('-')) {
        Value v = unary();
        // Negation wraps in 32 bits: -1 becomes 0xFFFFFFFF, which resource_id() accepts as ordinal
        // 65535.
        return {0u - v.value, v.is_long};
    }
    // In a plain expression NOT is the same as ~. In a style it removes bits instead, and style()
    // handles that before its operand gets here.
    if (t.is_punct('~') || t.is_keyword("NOT")) {
        Value v = unary();
        return {~v.value, v.is_long};
    }
    if (t.is_punct('+')) return unary();
    if (t.is_punct('(')) {
        // A parenthesis opens either a cast or a subexpression; only a listed type name right
        // after it makes it a cast.
        const Token& inner = lexer_.peek();
        if (inner.kind == TokenKind::Identifier) {
            for (std::string_view type : cast_types) {
                if (inner.text != type) continue;
                // A C cast from a header's #define: (DWORD)0x40000000L.
                lexer_.next();
                expect_punct(')', "')' after a cast");
                // The cast itself has no effect on the value or its width. It binds to the next
                // unary operand only, so in (DWORD)1 | 2 the | is left to or_expression().
                return unary();
            }
        }
        Value v = expression();
        expect_punct(')', "')'");
        return v;
    }
    if (t.kind == TokenKind::Number) return {t.number, t.is_long};
    if (t.kind == TokenKind::Identifier) {
        // A symbol counts as not long, whatever its value.
        if (auto value = lookup_symbol(t.text)) return {*value, false};
        fail_at(t.where, "undefined symbol '" + t.text + "'");
    }
    fail_at(t.where, "expected a number, found " + describe(t));
}

// Collects the bits a style sets and those it takes away with NOT, so that the removed bits stay
// known even if nothing here had set them. Terms apply from left to right and the later one wins:
// 0x3 | NOT 0x1 gives set 0x2 and cleared 0x1.
ScriptParser::Style ScriptParser::style() {
    Style s;
    for (;;) {
        if (lexer_.peek().is_keyword("NOT")) {
            lexer_.next();
            // Just one unary operand, so NOT reaches no further than the next |; several bits need
            // parentheses or a NOT each.
            uint32_t bits = unary().value;
            s.cleared |= bits;
            s.set &= ~bits;
        } else {
            // Reads one level below |, which leaves each | to this loop. With expression() a
            // following "| NOT x" would be swallowed and evaluated as ~x.
            uint32_t bits = xor_expression().value;
            s.set |= bits;
            // Keeps the two masks disjoint: a bit is either set or cleared, as its last mention
            // says.
            s.cleared &= ~bits;
        }
        if (!lexer_.peek().is_punct('|')) return s;
        lexer_.next();
    }
}

// ---- punctuation, blocks and strings --------------------------------------------------

bool ScriptParser::accept_punct(char c) {
    // On a mismatch nothing is consumed, so the caller can try something else.
    if (!lexer_.peek().is_punct(c)) return false;
    lexer_.next();
    return true;
}

void ScriptParser::expect_punct(char c, const char* what) {
    if (!accept_punct(c))
        fail(std::string("expected ") + what + ", found " + describe(lexer_.peek()));
}

bool ScriptParser::at_begin() {
    const Token& t = lexer_.peek();
    return t.is_keyword("BEGIN") || t.is_punct('{');
}

void ScriptParser::expect_begin(const char* what) {
    if (!at_begin())
        fail(std::string("expected BEGIN of the ") + what + ", found " + describe(lexer_.peek()));
    lexer_.next();
}

bool ScriptParser::accept_end() {
    const Token& t = lexer_.peek();
    // The end of the script is an error here rather than a false, which is what stops the callers'
    // while (!accept_end()) loops when an END is missing.
    if (t.kind == TokenKind::End) fail("missing END (the script ends inside a block)");
    if (!t.is_keyword("END") && !t.is_punct('}')) return false;
    lexer_.next();
    return true;
}

std::u16string ScriptParser::to_utf16(const Token& token) {
    // A wide string already holds UTF-16 units; any other holds bytes that must decode as UTF-8.
    if (token.wide) return token.units;
    auto text = utf8_to_utf16(token.bytes);
    if (!text) fail_at(token.where, "string is not valid UTF-8 text");
    return *text;
}

// Joins adjacent string literals as C does, converting each one by itself, so wide and narrow
// pieces can be mixed. An empty string is accepted, a missing one is not.
std::u16string ScriptParser::string_text(const char* what) {
    if (lexer_.peek().kind != TokenKind::String)
        fail(std::string("expected ") + what + ", found " + describe(lexer_.peek()));
    std::u16string text;
    while (lexer_.peek().kind == TokenKind::String) text += to_utf16(lexer_.next());
    return text;
}

// ---- ids, options, languages ----------------------------------------------------------

ResourceId ScriptParser::resource_id() {
    // A quoted string or an identifier that is no symbol becomes a name, anything else an ordinal.
    // Names are put in upper case so that myicon and MyIcon are one resource, also for the
    // duplicate check in add().
    const Token& t = lexer_.peek();
    if (t.kind == TokenKind::String) {
        Token s = lexer_.next();
        return ResourceId::from_name(ascii_upper(utf16_to_utf8(to_utf16(s))));
    }
    if (t.kind == TokenKind::Identifier && !starts_expression(t))
        return ResourceId::from_name(ascii_upper(lexer_.next().text));
    SourceLocation where = t.where;
    Value v = expression();
    // The upper range admits small negative ids: -1 is 0xFFFFFFFF and is cut to 65535, while 70000
    // is refused.
    if (v.value > 0xFFFF && v.value < 0xFFFF0000u)
        fail_at(where, "resource id " + std::to_string(v.value) + " is out of range (0..65535)");
    return ResourceId::from_ordinal(uint16_t(v.value));
}

void ScriptParser::skip_memory_options() {
    for (;;) {
        const Token& t = lexer_.peek();
        bool option = false;
        for (std::string_view o : memory_options) option = option || t.is_keyword(o);
        if (!option) return;
        lexer_.next();
    }
}

uint16_t ScriptParser::language_arguments() {
    uint32_t primary = expression().value;
    expect_punct(',', "',' between language and sublanguage");
    uint32_t sub = expression().value;
    // The limits are the field widths, 10 bits for the language and 6 for the sublanguage, so the
    // two cannot overlap: 9, 1 gives (1 << 10) | 9 = 0x409.
    if (primary > 0x3FF || sub > 0x3F) fail("language out of range");
    return uint16_t((sub << 10) | primary);
}

// Reads the statements allowed between a resource's type and its BEGIN, in any order. The caller
// passes in the current language, which stays as it is if no LANGUAGE appears; the other values
// are parsed and dropped.
void ScriptParser::optional_statements(uint16_t& language) {
    for (;;) {
        const Token& t = lexer_.peek();
        if (t.is_keyword("LANGUAGE")) {
            lexer_.next();
            language = language_arguments();
        } else if (t.is_keyword("CHARACTERISTICS") || t.is_keyword("VERSION")) {
            lexer_.next();
            expression();
        } else {
            return;
        }
    }
}

void ScriptParser::add(Resource resource, const SourceLocation& where) {
    // Copied out before the resource is moved into the result. The same type and name may appear
    // again in another language, but not twice in one.
    auto key = std::make_tuple(resource.type, resource.name, resource.language);
    // If the key exists, emplace leaves the old entry alone, so it still holds the first
    // definition's location for the message.
    auto [it, inserted] = seen_.emplace(key, where);
    if (!inserted)
        fail_at(where, "duplicate resource " + resource.name.describe() + " of type " +
                           resource.type.describe() + " (first defined at " + it->second.file +
                           ":" + std::to_string(it->second.line) + ")");
    result_.resources.push_back(std::move(resource));
}

// ---- files ----------------------------------------------------------------------------

std::string ScriptParser::file_argument() {
    std::string name = lexer_.next_file_name();
    if (name.empty()) fail("expected a file name");
    // Scripts often write Windows paths; forward slashes work on every platform.
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

std::vector<uint8_t> ScriptParser::read_file(const std::string& name, const SourceLocation& where) {
    namespace fs = std::filesystem;
    // The candidates are in order of preference, and the first that is a regular file is used.
    std::vector<fs::path> candidates;
    fs::path given(name);
    if (given.is_absolute()) {
        candidates.push_back(given);
    } else {
        // The script's own directory first (the one being read, then the main one), then
        // the include directories.
        candidates.push_back(fs::path(lexer_.current_file()).parent_path() / given);
        candidates.push_back(fs::path(options_.main_file).parent_path() / given);
        for (const std::string& dir : options_.include_dirs)
            candidates.push_back(fs::path(dir) / given);
    }
    for (const fs::path& path : candidates) {
        std::error_code ec;
        // With an error code these calls do not throw, so a path that cannot be examined counts as
        // not found and the next one is tried.
        if (!fs::is_regular_file(path, ec)) continue;
        auto size = fs::file_size(path, ec);
        if (ec) continue;
        // Unlike a missing file, one that is too large ends the search. The size is checked before
        // reading, so such a file is not loaded into memory.
        if (size > max_resource_file)
            fail_at(where, "file '" + name + "' is too large for a resource");
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        // A file that exists but could not be opened leaves the stream failed, and this turns it
        // into an error instead of an empty resource.
        if (!in && !in.eof()) fail_at(where, "cannot read file '" + name + "'");
        // Recorded as an absolute, normalized path for the dependency list, once for each
        // successful read.
        result_.files_read.push_back(fs::absolute(path).lexically_normal().string());
        return data;
    }
    fail_at(where, "file not found: '" + name + "'");
}

} // namespace kvt::rc
