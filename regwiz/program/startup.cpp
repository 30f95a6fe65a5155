// Start-up: where the wizard's files are and which sequence runs, read again at every
// chaining.
#include "bindings/archive_unpack.h"
#include "files/profile_text.h"
#include "screens/screen_dialog.h"
#include "wizard_app.h"

#include "win/kernel.h"

namespace regwiz {

// Works out what the wizard is to run: splits the command line into words, picks the data and home
// directories, reads the sequence's [Defaults] and settles which wizard INI file is used. The
// results land in the one Wizard object, which lives until the process ends. run_startup reads the
// arguments, the sequence name and the two library bindings from that object, so they have to be
// in place before it is called.
Wizard& wizard() {
    static Wizard w;
    return w;
}

HWND Wizard::tab_dialog() const {
    return tab_screen ? tab_screen->dialog() : nullptr;
}

// A quote toggles quoting and is itself dropped. The any flag records that a word has begun, so a
// pair of quotes with nothing between them gives an empty word while a run of blanks gives none.
// An unclosed quote runs to the end of the line.
std::vector<std::string> split_arguments(const std::string& command_line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : command_line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

namespace {

std::string current_directory() {
    char dir[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, dir);
    return dir;
}

std::string home_directory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file = path;
    size_t slash = file.rfind('\\');
    // The result has no closing backslash: C:\REG\WIZ.EXE gives C:\REG.
    return slash == std::string::npos ? file : file.substr(0, slash);
}

void stop(const char* text) {
    MessageBoxA(GetFocus(), text, main_title, MB_OK | MB_ICONSTOP);
}

bool writable(const std::string& path) {
    // OPEN_EXISTING makes this a pure test: a missing file is not created by it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

} // namespace

bool run_startup(Wizard& w) {
    w.single_screen = false;
    std::string data;
    const auto& args = w.arguments;
    if (args.size() >= 2) {
        if (names_equal(args[0], "-s")) {
            w.single_screen = true;
            w.screen_name = args[1];
            data = current_directory();
            std::string home = home_directory();
            w.state.directories = {data + (data.ends_with('\\') ? "" : "\\"), data, home};
            return true;
        }
        if (names_equal(args[0], "-d")) {
            // data stays empty here, so the current directory, the one handed to UnpackArchive,
            // also becomes the data directory below.
            if (w.archives) UnpackArchive(*w.archives, "ACTION.PCA", current_directory());
        } else {
            data = args[1];
        }
    }
    if (!data.empty()) {
        // The directory is found whatever the case it is given in; what others read of it (the
        // wizard INI file, the messages) is its name as it stands on the disk.
        if (SetCurrentDirectoryA(data.c_str())) data = current_directory();
    } else {
        data = current_directory();
    }
    std::string home = home_directory();
    SequenceState& s = w.state;
    s.sequence_path = join_data_path(data, w.sequence_name);
    // These values stand when the sequence file cannot be loaded; that alone does not end
    // start-up.
    std::string ini_file = "MARLOWEN.INI", next_sequence, ini_section = "Register";
    int tab_control = 0;
    if (auto sequence = ProfileText::load(s.sequence_path)) {
        ini_file = sequence->text("Defaults", "IniFile", "MARLOWEN.INI", 36);
        tab_control = sequence->number("Defaults", "TABCTRL", 0);
        next_sequence = sequence->text("Defaults", "NextSequence", "", 260);
        ini_section = sequence->text("Defaults", "IniSection", "Register", 260);
    }
    s.flow.next_sequence = next_sequence;
    s.ini_section = ini_section;
    w.tabbed = tab_control != 0;
    if (w.tabbed && !w.tabs.loaded() && !w.tabs.load()) {
        stop("Error: Cannot find TABBAR32.DLL");
        return false;
    }
    auto usable = [&](const std::string& path) {
        std::string resolved = w.comms ? w.comms->resolve_path(path) : path;
        bool exists = w.comms ? w.comms->file_exists(resolved)
                              : GetFileAttributesA(resolved.c_str()) != INVALID_FILE_ATTRIBUTES;
        // MARLOWEN.INI in the home directory must also open for writing, because the PROGRAM
        // entries are written to the chosen file below.
        bool in_home = names_equal(path, join_data_path(home, "MARLOWEN.INI"));
        return exists && (!in_home || writable(resolved));
    };
    auto found = locate_wizard_ini(data, home, ini_file, usable);
    if (!found) {
        stop("Error: .INI file not found");
        return false;
    }
    s.wizard_ini = found->path;
    WritePrivateProfileStringA("PROGRAM", "Program Directory", home.c_str(), s.wizard_ini.c_str());
    WritePrivateProfileStringA("PROGRAM", "Data Directory",
                               (found->in_data_directory ? data : home).c_str(),
                               s.wizard_ini.c_str());
    s.directories = {found->base_directory, data, home};
    return true;
}

} // namespace regwiz
