// The Open and Save As file boxes: the resources' filter, the first name and the folder.
#include "file_chooser.h"

#include "app_state.h"
#include "kvtut32.h"

#include "win/kernel.h"

#include <array>

namespace trmvue32 {
namespace {

// The name field holds at most this many characters, whatever the buffer behind it.
constexpr int kNameFieldLength = 100;

template <typename Run>
std::optional<std::string> run_file_box(HWND owner, const FileChoice& choice, Run run) {
    std::array<char, 128> filter{};
    LoadFilterKVT(app().resources, choice.filter_id, filter.data(), int(filter.size()));
    std::array<char, 260> file{};
    lstrcpynA(file.data(), choice.first_name.c_str(), kNameFieldLength);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kNameFieldLength;
    ofn.lpstrInitialDir = choice.directory.empty() ? nullptr : choice.directory.c_str();
    ofn.lpstrTitle = choice.title;
    ofn.lpstrDefExt = choice.default_extension;
    ofn.Flags = choice.flags;
    if (!run(&ofn)) return std::nullopt;
    return std::string(file.data());
}

} // namespace

std::optional<std::string> ChooseFileToOpen(HWND owner, const FileChoice& choice) {
    return run_file_box(owner, choice, [](OPENFILENAMEA* ofn) { return GetOpenFileNameA(ofn); });
}

std::optional<std::string> ChooseFileToSave(HWND owner, const FileChoice& choice) {
    return run_file_box(owner, choice, [](OPENFILENAMEA* ofn) { return GetSaveFileNameA(ofn); });
}

} // namespace trmvue32
