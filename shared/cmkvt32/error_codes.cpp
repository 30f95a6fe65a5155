// ErrorHandler: the platform's last error as the volume layer's negative FSERR_* code.
#include "cmkvt32.h"

#include "win/kernel.h"

#include <array>

namespace {

// Platform errors 0 to 89, ten to a row; anything larger has no code of its own.
constexpr std::array<int, 90> volume_codes = {
    -9,   -9,   -2,   -2,   -24,  -13,  -9,   -200, -12,  -201, // 0-9
    -202, -203, -204, -205, -206, -207, -208, -209, -210, -30,  // 10-19
    -206, -211, -212, -213, -214, -29,  -215, -216, -217, -218, // 20-29
    -219, -73,  -220, -221, -222, -223, -224, -225, -225, -225, // 30-39
    -225, -225, -225, -225, -225, -225, -225, -225, -225, -225, // 40-49
    -45,  -226, -48,  -67,  -227, -19,  -228, -229, -230, -231, // 50-59
    -232, -233, -234, -235, -236, -237, -238, -67,  -63,  -239, // 60-69
    -240, -241, -242, -225, -225, -225, -225, -225, -225, -225, // 70-79
    -17,  -225, -69,  -243, -59,  -31,  -151, -22,  -244, -45,  // 80-89
};

constexpr int unmapped_error = -1;

} // namespace

extern "C" int WINAPI ErrorHandler(void) {
    DWORD error = GetLastError();
    if (LONG(error) < 0) return int(LONG(error));
    if (error < volume_codes.size()) return volume_codes[error];
    return unmapped_error;
}
