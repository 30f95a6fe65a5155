/*
 * Fetches the refusal text through a zeroed buffer; a null file system yields an empty string.
 */
#include "server_refusal.h"

namespace zlkfmg32 {

std::string server_refusal(HGLOBAL fs) {
    char text[FS_NAME_PROBLEM_NAME_SIZE] = {};
    if (fs) FSRefusalText(fs, text, sizeof text);
    return text;
}

} // namespace zlkfmg32
