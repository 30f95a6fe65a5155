// Data exchange between a dialog's controls and members: text, numbers in a range, check
// boxes and radio groups, with the message that tells the user what a field must hold.
#include "afx/dialog.h"

#include <cerrno>
#include <charconv>
#include <string>

namespace afx {
namespace {

// Moves values between dialog controls and variables, in the direction saving_ gives: filling the
// controls, or reading them back. A dialog calls text, number, check and radio one after another
// on the same object. The first bad field goes to fail, which sets failed_, and the later calls
// then return at once, so the user sees one message. Fields read before the bad one have already
// been stored.
std::string item_text(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    int length = GetWindowTextLengthA(item);
    std::string text(size_t(length) + 1, '\0');
    GetWindowTextA(item, text.data(), length + 1);
    text.resize(size_t(length));
    return text;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

void DataExchange::fail(int id, const std::string& message) {
    MessageBoxA(dialog_, message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    if (HWND item = GetDlgItem(dialog_, id)) {
        // Focus and a full selection let the user type straight over the rejected entry.
        SetFocus(item);
        SendMessageA(item, EM_SETSEL, 0, -1);
    }
    failed_ = true;
}

void DataExchange::text(int id, std::string& value, size_t max_chars) {
    if (failed_) return;
    if (!saving_) {
        if (max_chars) SendDlgItemMessageA(dialog_, id, EM_LIMITTEXT, max_chars, 0);
        SetDlgItemTextA(dialog_, id, value.c_str());
        return;
    }
    std::string text = item_text(dialog_, id);
    // The limit is tested again on reading, and a max_chars of 0 means no limit.
    if (max_chars && text.size() > max_chars) {
        fail(id, "Enter no more than " + std::to_string(max_chars) + " characters.");
        return;
    }
    value = std::move(text);
}

void DataExchange::number(int id, int& value, int min, int max) {
    if (failed_) return;
    if (!saving_) {
        SetDlgItemTextA(dialog_, id, std::to_string(value).c_str());
        return;
    }
    std::string text = trimmed(item_text(dialog_, id));
    // The wider type lets 3000000000 parse and then fail the range test instead of wrapping;
    // larger input comes back as an error.
    long long parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be consumed: "12a" stops at the "a" and is refused, as is an empty
    // field.
    bool whole = !text.empty() && error == std::errc() && end == text.data() + text.size();
    if (!whole || parsed < min || parsed > max) {
        fail(id, "Please enter an integer between " + std::to_string(min) + " and " +
                     std::to_string(max) + ".");
        return;
    }
    value = int(parsed);
}

void DataExchange::check(int id, bool& value) {
    if (failed_) return;
    if (!saving_)
        CheckDlgButton(dialog_, id, value ? BST_CHECKED : BST_UNCHECKED);
    else
        value = IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
}

// The buttons must have consecutive ids from first_id. The index counts from 0, and -1 stands for
// none checked, both ways.
void DataExchange::radio(int first_id, int count, int& index) {
    if (failed_) return;
    if (!saving_) {
        for (int i = 0; i < count; ++i)
            CheckDlgButton(dialog_, first_id + i, i == index ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    index = -1;
    for (int i = 0; i < count; ++i)
        if (IsDlgButtonChecked(dialog_, first_id + i) == BST_CHECKED) index = i;
}

} // namespace afx
