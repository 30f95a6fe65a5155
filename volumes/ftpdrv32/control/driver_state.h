// What the driver keeps per process: the settings it read at start-up, the callback of the
// open in progress and the pump counter.
#pragma once

#include "volsw32.h"

namespace ftpdrv {

struct DriverState {
    int peek_interval = 8;
    int pump_counter = 0;
    FS_CONNECT_CALLBACK connect_callback = nullptr;
    HMODULE module = nullptr;    // the driver itself
    HMODULE resources = nullptr; // the language library, else the driver
};

DriverState& driver_state();

} // namespace ftpdrv

// Winsock's blocking hook while the open resolves and connects: the caller's connect callback
// keeps its windows alive and cancels the wait by answering -1.
extern "C" BOOL WINAPI LocalBlockingHook(void);
