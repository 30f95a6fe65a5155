// The quoted-item tokenizer every screen-file reader splits its values with: items end at a
// delimiter outside double quotes, and one pair of quotes lets an item hold delimiters.
// Each splitter keeps its own cursor, so two texts can be split at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regwiz {

inline constexpr const char* more_than_one_pair_of_quotes = "More than 1 pair of quotes in item.";
inline constexpr const char* only_one_quote = "Only 1 quote in item.";

class QuotedItems {
  public:
    QuotedItems(std::string_view text, std::string_view delimiters)
        : text_(text), delimiters_(delimiters),
          cursor_(delimiters.empty() ? std::string_view::npos : 0) {}

    // The next item, or none when the text is used up or the item is malformed; after a
    // malformed item `fault()` holds the parsing message and the splitter is used up.
    std::optional<std::string> next();
    const char* fault() const { return fault_; }

  private:
    std::string_view text_;
    std::string_view delimiters_;
    size_t cursor_;
    const char* fault_ = nullptr;
};

// All items of a text; none when one of them is malformed (its message in `fault`).
std::optional<std::vector<std::string>> split_quoted_items(std::string_view text,
                                                           std::string_view delimiters,
                                                           const char** fault = nullptr);

} // namespace regwiz
