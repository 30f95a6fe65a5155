// The open and save dialogs of the map windows, the questions they ask about their map file, and
// the filling of a record's three file fields (name, directory, path) from a chosen path.
#pragma once

#include "kbdlay32.h"

#include <array>
#include <string>
#include <string_view>

namespace kbdlay32 {

struct FileChoice {
    std::string title;            // already with the session prefix
    const char* filter = nullptr; // pairs separated by zeros, ending in two
    const char* default_extension = nullptr;
    std::string initial_directory;
    std::string initial_file; // the file field at the start
};

// The chosen path (at most 99 characters), or empty when cancelled.
std::string ChooseFile(HWND owner, bool save, const FileChoice& choice);

// The map files of the two windows: the keyboard's *.KQV and the keypad's *.DQV.
enum class MapFileKind { keyboard, keypad };

// The open or save dialog for a kind of map file, titled for the session; a save dialog's file
// field starts with initial_file.
std::string ChooseMapFile(HWND owner, int session_index, MapFileKind kind, bool save,
                          std::string_view initial_directory, std::string_view initial_file);

// A Yes/No question about the window's map file, captioned "Keyboard File" or "Keypad File" (or
// "Save Keyboard File", "Save Keypad File") after the session number; true for Yes.
enum class QuestionCaption { file, save_file };
bool AskAboutMapFile(HWND owner, int session_index, MapFileKind kind, QuestionCaption caption,
                     const std::string& question);
// The question before another map replaces one with unsaved changes.
bool AskToSaveBeforeChange(HWND owner, int session_index, MapFileKind kind);

// A chosen path as the map loaders take it: at most 99 characters and zeros after.
std::array<char, KM_NAME_SIZE> PathField(std::string_view path);

// Sets name, directory (without a trailing backslash) and path fields of KM_NAME_SIZE each;
// false (fields unchanged) when a part does not fit.
bool SetFileFields(std::string_view path, char* name, char* directory, char* full_path);

// The directory a map file is saved into. One read from a configuration directory listed after
// the first writeable one in KVT_CFG (the shipped maps beside the programs, which an installed
// copy cannot write) is saved into that first one, under the user's root, where it is found
// before the shipped file; a map from anywhere else is saved where it is.
std::string SaveDirectoryFor(std::string_view directory);
// The record's file fields moved to the save directory of the file they name; false (fields
// unchanged) when the new path does not fit.
bool MoveToSaveDirectory(char* name, char* directory, char* full_path);

// The directory part of a path (without the backslash), empty for a bare name.
std::string DirectoryOf(std::string_view path);
std::string FileNameOf(std::string_view path);

} // namespace kbdlay32
