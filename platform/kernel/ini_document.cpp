// Parsing, lookup and editing of INI files line by line.
#include "ini_document.h"

#include <algorithm>
#include <cctype>

namespace kvt {
namespace {

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

} // namespace

bool ini_names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    doc.crlf_ = text.find("\r\n") != std::string_view::npos || text.empty();
    doc.final_newline_ = text.empty() || text.back() == '\n';
    size_t pos = 0;
    bool in_section = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view raw = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        Line line;
        line.text = std::string(raw);
        std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            line.kind = LineKind::Section;
            line.name = std::string(trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1)));
            in_section = true;
        } else if (in_section && !t.empty() && t.front() != ';') {
            line.kind = LineKind::Key;
            size_t eq = t.find('=');
            line.name = std::string(trim(t.substr(0, eq)));
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out;
    const char* eol = crlf_ ? "\r\n" : "\n";
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        if (i + 1 < lines_.size() || final_newline_) out += eol;
    }
    return out;
}

int IniDocument::find_section(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Section && ini_names_equal(lines_[i].name, trim(section)))
            return int(i);
    return -1;
}

int IniDocument::section_end(int section_line) const {
    size_t i = size_t(section_line) + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::Section) ++i;
    return int(i);
}

int IniDocument::last_key_line(int section_line) const {
    int last = section_line;
    for (int i = section_line + 1; i < section_end(section_line); ++i)
        if (lines_[size_t(i)].kind == LineKind::Key) last = i;
    return last;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    int s = find_section(section);
    if (s < 0) return std::nullopt;
    for (int i = s + 1; i < section_end(s); ++i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind != LineKind::Key || !ini_names_equal(l.name, trim(key))) continue;
        size_t eq = l.text.find('=');
        if (eq == std::string::npos) return std::string();
        return std::string(trim(std::string_view(l.text).substr(eq + 1)));
    }
    return std::nullopt;
}

bool IniDocument::has_section(std::string_view section) const { return find_section(section) >= 0; }

std::vector<std::string> IniDocument::section_names() const {
    std::vector<std::string> names;
    for (const Line& l : lines_)
        if (l.kind == LineKind::Section) names.push_back(l.name);
    return names;
}

std::vector<std::string> IniDocument::key_names(std::string_view section) const {
    std::vector<std::string> names;
    int s = find_section(section);
    if (s < 0) return names;
    for (int i = s + 1; i < section_end(s); ++i)
        if (lines_[size_t(i)].kind == LineKind::Key) names.push_back(lines_[size_t(i)].name);
    return names;
}

std::vector<std::string> IniDocument::section_lines(std::string_view section) const {
    std::vector<std::string> out;
    int s = find_section(section);
    if (s < 0) return out;
    for (int i = s + 1; i < section_end(s); ++i)
        if (lines_[size_t(i)].kind == LineKind::Key) out.emplace_back(trim(lines_[size_t(i)].text));
    return out;
}

IniDocument::Line IniDocument::make_key_line(std::string_view key, std::string_view value) {
    Line line;
    line.kind = LineKind::Key;
    line.name = std::string(trim(key));
    line.text = line.name + "=" + std::string(value);
    return line;
}

void IniDocument::set_value(std::string_view section, std::string_view key, std::string_view value) {
    int s = find_section(section);
    if (s < 0) {
        Line header;
        header.kind = LineKind::Section;
        header.name = std::string(trim(section));
        header.text = "[" + header.name + "]";
        lines_.push_back(std::move(header));
        lines_.push_back(make_key_line(key, value));
        final_newline_ = true;
        return;
    }
    for (int i = s + 1; i < section_end(s); ++i) {
        Line& l = lines_[size_t(i)];
        if (l.kind == LineKind::Key && ini_names_equal(l.name, trim(key))) {
            std::string name = l.name; // keep the spelling the file already has
            l = make_key_line(name, value);
            return;
        }
    }
    int at = last_key_line(s) + 1;
    lines_.insert(lines_.begin() + at, make_key_line(key, value));
}

bool IniDocument::delete_key(std::string_view section, std::string_view key) {
    int s = find_section(section);
    if (s < 0) return false;
    for (int i = s + 1; i < section_end(s); ++i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind == LineKind::Key && ini_names_equal(l.name, trim(key))) {
            lines_.erase(lines_.begin() + i);
            return true;
        }
    }
    return false;
}

bool IniDocument::delete_section(std::string_view section) {
    int s = find_section(section);
    if (s < 0) return false;
    lines_.erase(lines_.begin() + s, lines_.begin() + section_end(s));
    return true;
}

void IniDocument::replace_section(std::string_view section, const std::vector<std::string>& lines) {
    int s = find_section(section);
    if (s < 0) {
        set_value(section, "", "");
        s = find_section(section);
        lines_.erase(lines_.begin() + s + 1); // the placeholder key
    } else {
        for (int i = section_end(s) - 1; i > s; --i)
            if (lines_[size_t(i)].kind == LineKind::Key) lines_.erase(lines_.begin() + i);
    }
    int at = s + 1;
    for (const std::string& text : lines) {
        Line line;
        line.kind = LineKind::Key;
        line.text = text;
        line.name = std::string(trim(std::string_view(text).substr(0, text.find('='))));
        lines_.insert(lines_.begin() + at++, std::move(line));
    }
}

} // namespace kvt
