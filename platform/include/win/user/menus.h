// (being written)
#pragma once

#include "win/types.h"
