// The one table of display links.
#include "display_links.h"

DISPLAY_LINKS& DisplayLinks(void) {
    static DISPLAY_LINKS links{};
    return links;
}
