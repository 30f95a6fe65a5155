// The Setup window's life.
#include "setup_window.h"

#include "app_state.h"

namespace trmvue32 {

void SetupCreate() {}

void SetupDestroy() {
    if (app().setup_window != nullptr && IsWindow(app().setup_window))
        DestroyWindow(app().setup_window);
    app().setup_window = nullptr;
}

void SetupFocusRemembered() {}

} // namespace trmvue32
