// The file dialogs of the keyboard and keypad windows and their questions about a map file.
#include "edit_file_dialog.h"

#include "key_map_model.h"
#include "kvtut32.h"

#include "win/commdlg.h"

#include <algorithm>
#include <cstring>

namespace kbdlay32 {
namespace {

// Builds the file dialogs, yes/no boxes and path fields that the map windows use. A MapFileKind
// selects one set of fixed texts; ChooseMapFile turns it into a FileChoice, and ChooseFile runs
// the dialog and returns the path. SetFileFields splits a path into three fixed buffers, while
// SaveDirectoryFor decides whether a save stays in the map's own directory or goes to the first
// writeable KVT_CFG one. No state is kept between calls.
struct MapFileTexts {
    const char* open_title;
    const char* save_title;
    const char* question_caption;
    // Label and pattern are separated by embedded zeros. The literal's own terminator supplies the
    // second closing zero, so each text must keep its trailing \0, and the field cannot pass
    // through a zero-terminated string copy.
    const char* filter;
    const char* default_extension;
};

constexpr MapFileTexts keyboard_file_texts{
    "Open Keyboard File", "Save Keyboard File", "Keyboard File",
    "Keyboard Files(*.KQV)\0*.KQV\0All Files(*.*)\0*.*\0", "kqv"};
constexpr MapFileTexts keypad_file_texts{"Open Keypad File", "Save Keypad File", "Keypad File",
                                         "Keypad Files(*.DQV)\0*.DQV\0All Files(*.*)\0*.*\0",
                                         "dqv"};

const MapFileTexts& TextsOf(MapFileKind kind) {
    return kind == MapFileKind::keyboard ? keyboard_file_texts : keypad_file_texts;
}

} // namespace

std::string ChooseMapFile(HWND owner, int session_index, MapFileKind kind, bool save,
                          std::string_view initial_directory, std::string_view initial_file) {
    const MapFileTexts& texts = TextsOf(kind);
    FileChoice choice;
    choice.title = SessionCaption(session_index, save ? texts.save_title : texts.open_title);
    choice.filter = texts.filter;
    choice.default_extension = texts.default_extension;
    // The redirection happens before the dialog opens, so the user sees the proposed directory and
    // can still choose another.
    choice.initial_directory =
        save ? SaveDirectoryFor(initial_directory) : std::string(initial_directory);
    if (save) choice.initial_file = initial_file;
    return ChooseFile(owner, save, choice);
}

bool AskAboutMapFile(HWND owner, int session_index, MapFileKind kind, QuestionCaption caption,
                     const std::string& question) {
    const MapFileTexts& texts = TextsOf(kind);
    const std::string title =
        SessionCaption(session_index, caption == QuestionCaption::file ? texts.question_caption
                                                                       : texts.save_title);
    return MessageBoxA(owner, question.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool AskToSaveBeforeChange(HWND owner, int session_index, MapFileKind kind) {
    return AskAboutMapFile(owner, session_index, kind, QuestionCaption::save_file,
                           "Map buffer has not been saved, save before change?");
}

// A longer path is cut silently at KM_NAME_SIZE - 1 characters; the zeroed array supplies the
// terminator.
std::array<char, KM_NAME_SIZE> PathField(std::string_view path) {
    std::array<char, KM_NAME_SIZE> field{};
    std::memcpy(field.data(), path.data(), std::min(path.size(), field.size() - 1));
    return field;
}

std::string ChooseFile(HWND owner, bool save, const FileChoice& choice) {
    char file[KM_NAME_SIZE]{};
    // A name that does not fit together with its zero is left out whole, so the field starts empty
    // instead of showing a cut name.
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
    // Cancelling and a dialog error, such as a path too long for the buffer, look the same to the
    // caller: an empty string.
    if (!ok) return {};
    return file;
}

std::string DirectoryOf(std::string_view path) {
    const size_t cut = path.find_last_of("\\/:");
    if (cut == std::string_view::npos) return {};
    // A colon stays with the directory and a backslash does not: "C:a.kqv" gives "C:",
    // "C:\maps\a.kqv" gives "C:\maps".
    std::string directory(path.substr(0, path[cut] == ':' ? cut + 1 : cut));
    return directory;
}

std::string FileNameOf(std::string_view path) {
    const size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string SaveDirectoryFor(std::string_view directory) {
    auto trimmed = [](std::string_view d) {
        while (!d.empty() && d.back() == '\\') d.remove_suffix(1);
        return std::string(d);
    };
    const std::string own = trimmed(directory);
    char writeable[KM_NAME_SIZE]{};
    if (own.empty() || GetFirstWriteablePathKVT("KVT_CFG", writeable, sizeof writeable) <= 0)
        return own;
    const std::string first = trimmed(writeable);
    if (lstrcmpiA(own.c_str(), first.c_str()) == 0) return own;
    char list[256]{};
    if (GetAllPathsKVT("KVT_CFG", list, sizeof list) <= 0) return own;
    for (std::string_view rest = list; !rest.empty();) {
        const size_t cut = rest.find(';');
        const std::string entry = trimmed(rest.substr(0, cut));
        // Without a further semicolon the rest becomes empty, which ends the loop after this last
        // entry.
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (!entry.empty() && lstrcmpiA(entry.c_str(), own.c_str()) == 0) return first;
    }
    return own;
}

bool MoveToSaveDirectory(char* name, char* directory, char* full_path) {
    const std::string target = SaveDirectoryFor(directory);
    if (lstrcmpiA(target.c_str(), directory) == 0) return true;
    return SetFileFields(target + "\\" + name, name, directory, full_path);
}

bool SetFileFields(std::string_view given, char* name, char* directory, char* full_path) {
    const std::string path(given); // the fields may hold the very text given
    const std::string dir = DirectoryOf(path);
    const std::string file = FileNameOf(path);
    // All sizes are checked before the first copy, so a failure cannot leave the three fields
    // describing different files.
    if (path.size() >= KM_NAME_SIZE || dir.size() >= KM_NAME_SIZE || file.size() >= KM_NAME_SIZE)
        return false;
    std::memcpy(full_path, path.c_str(), path.size() + 1);
    std::memcpy(directory, dir.c_str(), dir.size() + 1);
    std::memcpy(name, file.c_str(), file.size() + 1);
    return true;
}

} // namespace kbdlay32
