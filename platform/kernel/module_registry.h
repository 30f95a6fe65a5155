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

// The program's own module (GetModuleHandle(NULL)).
HMODULE program_module();

} // namespace kvt
