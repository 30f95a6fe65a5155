// GOSETUP's program entry: the launcher runs from the directory of its own program file.
#include "launcher_start.h"
#include "win/kernel.h"

#include <array>

namespace {

class LauncherApp : public afx::App {
  public:
    bool init_instance() override {
        std::array<char, MAX_PATH> own{};
        GetModuleFileNameA(nullptr, own.data(), DWORD(own.size()));
        gosetup::run_launcher(*this, gosetup::directory_of(own.data()));
        return false; // the launcher always ends after its dialog
    }
};

LauncherApp the_app;

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    return afx::win_main(instance, command_line, show);
}
