// The process's table of modules: every program and library that registered its module
// record, with its HMODULE, its file and how often LoadLibrary holds it.
#pragma once

#include "abi/module_abi.h"
#include "win/types.h"

#include <string>

namespace kvt {

// The record of a module, or null when the handle names no module (HMODULE null means the
// program's module).
const KvtModuleRecord* module_record(HMODULE module);

// The module whose code or data holds the address, or null.
HMODULE module_of_address(const void* address);

// The program's own module (GetModuleHandle(NULL)).
HMODULE program_module();

// The Linux path of a module's file, or an empty string when the handle names no module.
std::string module_linux_path(HMODULE module);

} // namespace kvt
