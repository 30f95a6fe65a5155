// ProcessObject: what a process HANDLE names. It is signaled once the process has exited;
// a thread per process waits for that and records the exit code.
#pragma once

#include "kernel_object.h"

#include <memory>
#include <optional>
#include <sys/types.h>

namespace kvt {

class ProcessObject : public KernelObject {
  public:
    ObjectKind kind() const override { return ObjectKind::Process; }
    bool waitable() const override { return true; }
    bool is_signaled(DWORD) const override { return exited; }

    pid_t pid = 0;
    // Guarded by sync_mutex().
    bool exited = false;
    DWORD exit_code = 259; // STILL_ACTIVE
    std::optional<DWORD> terminate_code;
};

// Watches a child just started by fork: reaps it and reads the 32-bit exit code it reported
// through exit_pipe (the read end, owned from now on; -1 for none).
std::shared_ptr<ProcessObject> watch_child(pid_t pid, int exit_pipe);

} // namespace kvt
