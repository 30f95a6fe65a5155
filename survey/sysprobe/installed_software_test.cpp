// The installed-software test: whether the X server's settings file names an installation
// directory that holds its server program.
#include "survey_state.h"

#include <string>

namespace sysprobe {
namespace {

// Tells whether the product is on the PC and reports it against what the caller expects.
// product_installed reads the directory from the settings file and tries to open the server
// program in it. Only a product that is expected but not found raises an error note; the other
// three outcomes write a log line.
constexpr const char* settings_file = "ombrix.ini";
constexpr const char* settings_section = "NVRAM";
constexpr const char* directory_key = "unit-installation-directory";

bool product_installed() {
    char directory[128] = "";
    // Windows looks for a settings file named without a path in its own directory.
    int length = GetPrivateProfileStringA(settings_section, directory_key, "", directory,
                                          sizeof directory, settings_file);
    // A missing or empty entry means not installed, and leaving here keeps the index length - 1
    // from going below zero.
    if (length <= 0) return false;
    // Otherwise "C:\OMBRIX\" would give a path with a double backslash.
    if (directory[length - 1] == '\\') directory[length - 1] = '\0';
    std::string program = std::string(directory) + "\\OMBSRV.EXE";
    OFSTRUCT of{};
    HFILE file = OpenFile(program.c_str(), &of, OF_READ);
    if (file == HFILE_ERROR) return false;
    _lclose(file);
    return true;
}

} // namespace

void installed_software_test(HWND parent, bool expect_installed) {
    log_print("Installed Software Test\n");
    bool installed = product_installed();
    // The messages show the directory as the settings file holds it.
    char directory[512] = "";
    GetPrivateProfileStringA(settings_section, directory_key, "", directory, sizeof directory,
                             settings_file);
    if (expect_installed) {
        if (installed)
            log_note("PC-Ombrix installed in %s", directory);
        else
            note_error(parent, "PC-Ombrix Not Found", "- Re-installing PC-Ombrix",
                       "\n\nThe PC-Ombrix installation is missing or damaged.");
    } else {
        if (installed)
            log_note("PC-Ombrix already installed in %s", directory);
        else
            log_note("PC-Ombrix is not installed");
    }
    log_print("Installed Software Test completed\n\n");
}

} // namespace sysprobe
