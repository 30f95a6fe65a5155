// STRINGTABLE: strings are gathered per language over every table of the script, then
// stored as Win32 stores them: blocks of 16 (block n holds ids 16(n-1)..16n-1), each
// string a WORD count of UTF-16 units and the units, without a terminator.
#include "script_parser.h"

namespace kvt::rc {

void ScriptParser::parse_stringtable() {
    skip_memory_options();
    uint16_t language = language_;
    optional_statements(language);
    expect_begin("STRINGTABLE");
    // Tables of the same language share this map, which is why a duplicate id is found even when
    // its two definitions stand in different STRINGTABLE blocks.
    auto& table = string_tables_[language];
    while (!accept_end()) {
        SourceLocation where = lexer_.location();
        if (!starts_expression(lexer_.peek()))
            fail("expected a string id, found " + describe(lexer_.peek()));
        Value id = expression();
        // Checked before the cast to uint16_t below, which would otherwise fold 65537 onto id 1.
        if (id.value > 0xFFFF)
            fail_at(where, "string id " + std::to_string(id.value) + " is out of range");
        accept_comma();
        std::u16string text = string_text("the string's text");
        // The length is stored in one WORD, so this limit keeps the cast in flush_string_tables
        // exact.
        if (text.size() > 0xFFFF) fail_at(where, "string is longer than 65535 characters");
        auto [it, inserted] =
            table.emplace(uint16_t(id.value), TableString{std::move(text), where});
        if (!inserted)
            fail_at(where, "duplicate string id " + std::to_string(id.value) +
                               " (first defined at " + it->second.where.file + ":" +
                               std::to_string(it->second.where.line) + ")");
    }
}

// Runs after the last statement, since any later table may still add strings to a block. The walk
// relies on ids in ascending order, so that the ids of one block lie side by side.
void ScriptParser::flush_string_tables() {
    for (auto& [language, table] : string_tables_) {
        auto it = table.begin();
        while (it != table.end()) {
            // Id 100 falls in block 100 >> 4 = 6, slot 4; the block covers ids 96 to 111 and is
            // stored under the name 7.
            uint32_t block = it->first >> 4;
            SourceLocation where = it->second.where;
            ByteWriter out;
            for (uint32_t slot = 0; slot < 16; ++slot) {
                auto found = table.find(uint16_t(block * 16 + slot));
                if (found == table.end()) {
                    // An undefined slot still takes a zero count, because a string is found by its
                    // position in the block.
                    out.u16(0);
                    continue;
                }
                out.u16(uint16_t(found->second.text.size()));
                out.utf16(found->second.text);
            }
            add({ResourceId::from_ordinal(resource_type::string),
                 ResourceId::from_ordinal(uint16_t(block + 1)), language, out.take()},
                where);
            while (it != table.end() && (it->first >> 4) == block) ++it;
        }
    }
}

} // namespace kvt::rc
