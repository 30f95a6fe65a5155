// The file dialogs of the keyboard and keypad windows.
#include "edit_file_dialog.h"

#include "win/commdlg.h"

#include <cstring>

namespace kbdlay32 {

std::string ChooseFile(HWND owner, bool save, const FileChoice& choice) {
    char file[KM_NAME_SIZE]{};
    if (choice.initial_file.size() < sizeof file)
        std::memcpy(file, choice.initial_file.c_str(), choice.initial_file.size() + 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = choice.filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir =
        choice.initial_directory.empty() ? nullptr : choice.initial_directory.c_str();
    ofn.lpstrTitle = choice.title.c_str();
    ofn.lpstrDefExt = choice.default_extension;
    ofn.Flags =
        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok) return {};
    return file;
}

std::string DirectoryOf(std::string_view path) {
    const size_t cut = path.find_last_of("\\/:");
    if (cut == std::string_view::npos) return {};
    std::string directory(path.substr(0, path[cut] == ':' ? cut + 1 : cut));
    return directory;
}

std::string FileNameOf(std::string_view path) {
    const size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool SetFileFields(std::string_view given, char* name, char* directory, char* full_path) {
    const std::string path(given); // the fields may hold the very text given
    const std::string dir = DirectoryOf(path);
    const std::string file = FileNameOf(path);
    if (path.size() >= KM_NAME_SIZE || dir.size() >= KM_NAME_SIZE || file.size() >= KM_NAME_SIZE)
        return false;
    std::memcpy(full_path, path.c_str(), path.size() + 1);
    std::memcpy(directory, dir.c_str(), dir.size() + 1);
    std::memcpy(name, file.c_str(), file.size() + 1);
    return true;
}

} // namespace kbdlay32
