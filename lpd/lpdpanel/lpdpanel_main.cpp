// LPDPANEL's program entry: the application object whose start is the panel's.
#include "main_frame.h"
#include "panel_start.h"
#include "terminate_close.h"

namespace {

class PanelApp : public afx::App {
  public:
    bool init_instance() override {
        return lpdpanel::start_panel(*this, show_command(), lpdpanel::close_on_terminate);
    }
    int exit_instance() override {
        lpdpanel::end_panel();
        return afx::App::exit_instance();
    }
};

PanelApp the_app;

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
    return afx::win_main(instance, command_line, show);
}
