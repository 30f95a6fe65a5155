// The Win32 kernel services of the layer: one header per family, gathered here.
#pragma once

#include "win/types.h"
#include "win/kernel/errors.h"
#include "win/kernel/handles.h"
#include "win/kernel/memory.h"
#include "win/kernel/files.h"
#include "win/kernel/profile.h"
#include "win/kernel/registry.h"
#include "win/kernel/atoms.h"
#include "win/kernel/sync.h"
#include "win/kernel/mapping.h"
#include "win/kernel/process.h"
#include "win/kernel/module.h"
#include "win/kernel/text.h"
#include "win/kernel/time.h"
#include "win/kernel/system.h"
#include "win/kernel/security.h"
