// Splitting a [Values] text into the items a list or combo box is filled with.
#include "fields/list_items.h"

namespace regwiz {

std::vector<std::string> split_list_items(std::string_view text) {
    std::vector<std::string> items;
    std::string item;
    bool quoted = false;
    bool just_ended = false; // a comma right after an item's end is skipped
    bool at_start = true;    // a comma at an item's start does not end it
    for (char c : text) {
        if (c == '"') {
            if (quoted) {
                // The closing quote turns into the comma that ends the item.
                quoted = false;
                items.push_back(std::move(item));
                item.clear();
                just_ended = true;
                at_start = true;
            } else {
                quoted = true;
                just_ended = false;
            }
            continue;
        }
        if (c == ',' && !quoted) {
            if (just_ended) {
                just_ended = false;
                continue;
            }
            if (!at_start) {
                items.push_back(std::move(item));
                item.clear();
                just_ended = true;
                at_start = true;
                continue;
            }
        }
        item.push_back(c);
        at_start = false;
        just_ended = false;
    }
    if (!item.empty()) items.push_back(std::move(item));
    return items;
}

} // namespace regwiz
