#include "crash_screen.h"

extern "C" void CrashScreen_SetDrawInfo(u16* /*frameBuffer*/, u16 /*width*/, u16 /*height*/) {}
