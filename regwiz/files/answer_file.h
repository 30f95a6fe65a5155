// INI access for the wizard: the answer file MARLDLG.DAT with its backup MARLDLG.BKP, the
// INI helpers that read values of any length and copy sections between files, and the
// check that keeps screen files writing only INI files in the wizard's own directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regwiz {

// A value of any length (the buffer grows until the value fits); with no key, the
// section's key names. Empty or absent gives an empty text.
std::string GetIniStringAlloc(std::string_view section, const char* key, std::string_view fallback,
                              const std::string& ini_file);
std::vector<std::string> ini_key_names(std::string_view section, const std::string& ini_file);

// Copies the section's non-empty values, whole, into the other file; false when the section is
// empty or absent.
bool CopyIniSection(const std::string& from, const std::string& to, std::string_view section);

class IniFile {
  public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // Cut to read_length - 1 characters, as the profile call with that buffer.
    std::string read(std::string_view section, std::string_view key,
                     size_t read_length = 1024) const;
    bool write(std::string_view section, std::string_view key, std::string_view value) const;
    bool delete_section(std::string_view section) const;

  private:
    std::string path_;
};

// The answer file and its backup live in the base directory.
struct AnswerFiles {
    IniFile answers;
    IniFile backup;

    explicit AnswerFiles(const std::string& base_directory) // ends with a backslash
        : answers(base_directory + "MARLDLG.DAT"), backup(base_directory + "MARLDLG.BKP") {}

    // Keeps a section before a session may replace the answer file; false when there was
    // nothing to keep.
    bool save_to_backup(std::string_view section) const {
        return CopyIniSection(answers.path(), backup.path(), section);
    }
};

// The wizard's own directories (DOS paths without a trailing backslash).
struct WizardDirectories {
    std::string base; // with its trailing backslash, as the answer files use it
    std::string data;
    std::string home;

    // The file of a WRITEINI or READINI rule: a bare name is taken in the base directory,
    // a path is used as written.
    std::string rule_file(std::string_view name) const;
    // Whether a screen file may write it: an .INI file directly in one of the directories,
    // its path free of "." and ".." components.
    bool may_write(std::string_view path) const;
};

} // namespace regwiz
