// RMKVT's program entry: one run of the relauncher, then the end.
#include "afx/app.h"
#include "relauncher.h"

namespace {

class RelauncherApp : public afx::App {
  public:
    bool init_instance() override {
        rmkvt::run_relauncher(command_line(), rmkvt::system_places());
        return false; // no window: the program ends after its work
    }
};

RelauncherApp the_app;

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    return afx::win_main(instance, command_line, show);
}
