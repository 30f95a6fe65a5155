// The hooks of the components that join later.
#include "later_hooks.h"

namespace trmvue32 {

LaterHooks& later_hooks() {
    static LaterHooks hooks;
    return hooks;
}

} // namespace trmvue32
