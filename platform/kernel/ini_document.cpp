// Parsing, lookup and editing of INI files line by line.
#include "ini_document.h"

#include <cctype>
#include <cstring>

namespace kvt {
namespace {

// Strips spaces and tabs only; a CR stays, so line ends must be cut off before.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// The line must start with '['. In "[ab] x" the ']' is at 3, so two characters from 1 give "ab";
// without a ']' the rest of the line is the name.
std::string_view section_name(std::string_view trimmed_line) {
    size_t close = trimmed_line.find(']');
    return trim(trimmed_line.substr(1, close == std::string_view::npos ? close : close - 1));
}

// Without a '=' find gives npos and the whole line is the name.
std::string_view key_name(std::string_view trimmed_line) {
    return trim(trimmed_line.substr(0, trimmed_line.find('=')));
}

// Every line ends as the file's first CRLF says (LF without one); a CR closing the file's
// last line, which has no line end, is dropped as a line end's CR would be.
std::string with_one_line_end(std::string text, bool crlf) {
    if (crlf) {
        // Counts the LFs that lack a CR, so that the copy is made only when needed and reserved at
        // its exact size: "a\r\nb\nc" has one and grows by one byte.
        size_t lone = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
        if (lone > 0) {
            std::string out;
            out.reserve(text.size() + lone);
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
                out += text[i];
            }
            text = std::move(out);
        }
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

} // namespace

// Compares byte by byte under the C locale setting in force. The casts matter: tolower is
// undefined for a negative char.
bool ini_names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

IniDocument IniDocument::parse(std::string text) {
    IniDocument doc;
    // Empty text counts as CRLF, so a file begun from nothing gets CRLF line ends.
    doc.crlf_ = text.empty() || text.find("\r\n") != std::string::npos;
    // The order matters: crlf_ decides how the text is evened out, and index() reads lines by
    // both.
    doc.text_ = with_one_line_end(std::move(text), doc.crlf_);
    doc.index();
    return doc;
}

// Rebuilds the marks from the whole text, since an edit shifts the offsets after it; any mark
// taken before is then stale. Lines before the first header, blank lines and those starting with
// ';' get no mark, so look-ups pass over them while the text keeps them.
void IniDocument::index() {
    marks_.clear();
    bool in_section = false;
    for (size_t start = 0; start < text_.size(); start = next_line(start)) {
        std::string_view t = trim(line_at(start));
        if (!t.empty() && t.front() == '[') {
            // The top bit is free to flag a header because no string is long enough for an offset
            // to reach it.
            marks_.push_back(start | section_bit);
            in_section = true;
        } else if (in_section && !t.empty() && t.front() != ';') {
            marks_.push_back(start);
        }
    }
}

size_t IniDocument::next_line(size_t start) const {
    const void* end = std::memchr(text_.data() + start, '\n', text_.size() - start);
    return end ? size_t(static_cast<const char*>(end) - text_.data()) + 1 : text_.size();
}

// The view points into text_ and is good only until the next edit.
std::string_view IniDocument::line_at(size_t start) const {
    size_t end = next_line(start);
    // Takes off two bytes in a CRLF file without looking at the first; parse has put a CR before
    // each LF there.
    if (end > start && text_[end - 1] == '\n') end -= eol().size();
    return std::string_view(text_).substr(start, end - start);
}

std::string_view IniDocument::name_of(size_t mark) const {
    auto [start, section] = entry(mark);
    std::string_view t = trim(line_at(start));
    return section ? section_name(t) : key_name(t);
}

std::optional<size_t> IniDocument::find_section(std::string_view section) const {
    const std::string_view wanted = trim(section);
    for (size_t i = 0; i < marks_.size(); ++i)
        if (entry(i).section && ini_names_equal(name_of(i), wanted)) return i;
    return std::nullopt;
}

// For the last section this is marks_.size(), which is not a valid mark: check before passing it
// to entry().
size_t IniDocument::section_end(size_t header) const {
    size_t i = header + 1;
    while (i < marks_.size() && !entry(i).section) ++i;
    return i;
}

bool IniDocument::key_is(size_t start, std::string_view wanted) const {
    // As name_of(i) == wanted, without finding the line's end first: a look-up in a section of
    // many keys reads little more than each key's name.
    const size_t size = text_.size();
    size_t at = start;
    while (at < size && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    // at never passes size, so the subtraction cannot wrap.
    if (size - at < wanted.size() ||
        !ini_names_equal(std::string_view(text_).substr(at, wanted.size()), wanted))
        return false;
    at += wanted.size();
    while (at < size && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    // The name must end here, or wanted is only its beginning: "Port" fits "Port =1" but stops at
    // the 'a' of "Portal=1". A CR counts as an end only as part of a CRLF.
    return at == size || text_[at] == '=' || text_[at] == '\n' ||
           (crlf_ && text_[at] == '\r' && at + 1 < size && text_[at + 1] == '\n');
}

std::optional<size_t> IniDocument::find_key(size_t header, std::string_view key) const {
    const std::string_view wanted = trim(key);
    // key_is compares raw bytes, so without this "a=b" would match the line "a=b=c", whose name is
    // just "a".
    if (wanted.find_first_of("=\n") != std::string_view::npos) return std::nullopt; // in no name
    const size_t end = section_end(header);
    for (size_t i = header + 1; i < end; ++i)
        if (key_is(entry(i).start, wanted)) return i;
    return std::nullopt;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    auto header = find_section(section);
    if (!header) return std::nullopt;
    auto found = find_key(*header, key);
    if (!found) return std::nullopt;
    std::string_view line = line_at(entry(*found).start);
    // Split at the first '=', so "a=b=c" has the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::string();
    return std::string(trim(line.substr(eq + 1)));
}

bool IniDocument::has_section(std::string_view section) const {
    return find_section(section).has_value();
}

// In file order, with repeated sections listed each time they occur.
std::vector<std::string> IniDocument::section_names() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < marks_.size(); ++i)
        if (entry(i).section) names.emplace_back(name_of(i));
    return names;
}

// A missing section and one without keys both give an empty list. Keys under a later header of the
// same name are not included.
std::vector<std::string> IniDocument::key_names(std::string_view section) const {
    std::vector<std::string> names;
    auto header = find_section(section);
    if (!header) return names;
    for (size_t i = *header + 1, end = section_end(*header); i < end; ++i)
        names.emplace_back(name_of(i));
    return names;
}

std::vector<std::string> IniDocument::section_lines(std::string_view section) const {
    std::vector<std::string> out;
    auto header = find_section(section);
    if (!header) return out;
    // Only the line's outer blanks go; those around '=' stay.
    for (size_t i = *header + 1, end = section_end(*header); i < end; ++i)
        out.emplace_back(trim(line_at(entry(i).start)));
    return out;
}

// Changes text_ and the marks, so every offset, mark and view held by the caller is stale
// afterwards. Callers hand in lines as strings of their own, not views of the text being replaced.
void IniDocument::replace_lines(size_t from, size_t to, const std::vector<std::string>& lines) {
    const bool ends_with_eol = to > from && text_[to - 1] == '\n';
    std::string replacement;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) replacement += eol();
        replacement += lines[i];
    }
    // With no lines nothing is added, so the removed lines take their line ends with them.
    if (ends_with_eol && !lines.empty()) replacement += eol();
    // The file's last line taken out: the line before it becomes the last, as unended as it.
    if (lines.empty() && !ends_with_eol && from > 0) from -= eol().size();
    text_.replace(from, to - from, replacement);
    index();
}

void IniDocument::append_lines(const std::vector<std::string>& lines) {
    // Otherwise the first new line would run on from an unended last one.
    if (!text_.empty() && text_.back() != '\n') text_ += eol();
    for (const std::string& line : lines) {
        text_ += line;
        text_ += eol();
    }
    index();
}

void IniDocument::set_value(std::string_view section, std::string_view key,
                            std::string_view value) {
    const std::string line_end_value = "=" + std::string(value);
    auto header = find_section(section);
    if (!header) {
        // A new section goes at the end of the file, with the key as its only line.
        append_lines(
            {"[" + std::string(trim(section)) + "]", std::string(trim(key)) + line_end_value});
        return;
    }
    if (auto found = find_key(*header, key)) {
        // The key keeps the spelling the file already has.
        const size_t start = entry(*found).start;
        // The name is copied before the text changes. The line is written anew, so blanks around
        // the name and '=' are lost: setting 2 turns "  Port = 1" into "Port=2".
        replace_lines(start, next_line(start), {std::string(name_of(*found)) + line_end_value});
        return;
    }
    // The section's last key, or its header when it has none, since section_end is at least one
    // past the header. The new key thus lands before trailing blanks and comments.
    const size_t last = entry(section_end(*header) - 1).start;
    // The line is replaced by itself and the new one, so a last line without a line end leaves the
    // new key unended too.
    replace_lines(last, next_line(last),
                  {std::string(line_at(last)), std::string(trim(key)) + line_end_value});
}

bool IniDocument::delete_key(std::string_view section, std::string_view key) {
    auto header = find_section(section);
    if (!header) return false;
    auto found = find_key(*header, key);
    if (!found) return false;
    const size_t start = entry(*found).start;
    // Only the first key of that name goes; a duplicate further down is what value() finds next.
    replace_lines(start, next_line(start), {});
    return true;
}

bool IniDocument::delete_section(std::string_view section) {
    auto header = find_section(section);
    if (!header) return false;
    const size_t end = section_end(*header);
    // Runs up to the next header, so comments and blank lines in between are deleted as well, even
    // those written just above that header.
    replace_lines(entry(*header).start, end < marks_.size() ? entry(end).start : text_.size(), {});
    return true;
}

void IniDocument::replace_section(std::string_view section, const std::vector<std::string>& lines) {
    auto header = find_section(section);
    if (!header) {
        std::vector<std::string> added{"[" + std::string(trim(section)) + "]"};
        added.insert(added.end(), lines.begin(), lines.end());
        append_lines(added);
        return;
    }
    // The new keys follow the header; the section's other lines (comments, blanks) stay.
    const size_t end = section_end(*header);
    // These offsets and marks hold through the loop below, because text_ is not touched until
    // replace_lines.
    const size_t from = entry(*header).start;
    const size_t to = end < marks_.size() ? entry(end).start : text_.size();
    std::vector<std::string> region{std::string(line_at(from))};
    region.insert(region.end(), lines.begin(), lines.end());
    // The next key mark to meet. Marks ascend with the text, so comparing each line with this one
    // is enough to tell keys from other lines.
    size_t key = *header + 1;
    for (size_t start = next_line(from); start < to; start = next_line(start)) {
        // Old key lines are left out. Given "y=2", the section "[a]\n;n\nx=1\n" keeps ";n" at 4,
        // skips the key at 7 and becomes "[a]\ny=2\n;n\n".
        if (key < end && entry(key).start == start) {
            ++key;
            continue;
        }
        region.emplace_back(line_at(start));
    }
    replace_lines(from, to, region);
}

} // namespace kvt
