#pragma once

// The console records' comparisons sit with the console OS headers, where the runtime below the game uses them too.
#include "liblumo/libhexos/os_compare.h"
