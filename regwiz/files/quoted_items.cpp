// Splitting screen-file values into quoted items.
#include "files/quoted_items.h"

namespace regwiz {

// Cuts a text into items, one for each call, moving a cursor that becomes npos once the text is
// used up or an item is malformed. split_quoted_items runs it to the end and returns the whole
// list or nothing.
std::optional<std::string> QuotedItems::next() {
    if (cursor_ == std::string_view::npos) return std::nullopt;
    size_t start = cursor_;
    size_t end = std::string_view::npos; // where a closing quote cut the item
    int quotes = 0;
    bool quoted = false;
    size_t p = cursor_;
    for (; p < text_.size(); ++p) {
        char c = text_[p];
        if (c == '"') {
            ++quotes;
            if (quotes > 2) {
                fault_ = more_than_one_pair_of_quotes;
                cursor_ = std::string_view::npos;
                return std::nullopt;
            }
            if (!quoted && quotes == 1) {
                start = p + 1;
                quoted = true;
            } else if (quoted) {
                // The item ends here even if more text comes before the delimiter: "a,b"xy,c gives
                // a,b and then c.
                if (end == std::string_view::npos) end = p;
                quoted = false;
            }
            continue;
        }
        if (!quoted && delimiters_.find(c) != std::string_view::npos) break;
    }
    if (end == std::string_view::npos) end = p;
    if (p >= text_.size()) {
        cursor_ = std::string_view::npos;
        // A lone quote keeps delimiters from ending the item, so this case can show up only at the
        // end of the text.
        if (quotes == 1) {
            fault_ = only_one_quote;
            return std::nullopt;
        }
    } else {
        // A delimiter in last place leaves the cursor at the text's end and not at npos, so a,
        // gives a and then an empty item.
        cursor_ = p + 1;
    }
    return std::string(text_.substr(start, end - start));
}

std::optional<std::vector<std::string>>
split_quoted_items(std::string_view text, std::string_view delimiters, const char** fault) {
    QuotedItems items(text, delimiters);
    std::vector<std::string> out;
    while (auto item = items.next()) out.push_back(std::move(*item));
    if (fault) *fault = items.fault();
    if (items.fault()) return std::nullopt;
    return out;
}

} // namespace regwiz
