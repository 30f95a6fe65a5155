// The library's entry: WEP, which older callers still call on their way out.
#include "cmkvt32.h"

extern "C" int WINAPI CmkvtWep(int) {
    return 1;
}
