// A job's files are held open by the command processor that receives them, denying everybody
// else reading, until it hands the job over: whether another receiver (of this command processor
// or another) holds one now.
#pragma once

#include "win/kernel.h"

#include <string>

inline bool held_by_a_receiver(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
