/*
 * Both calls ignore their arguments: one returns null, the other 0.
 */
#include "liblumo/libhexos/os_pi.h"

extern "C" OSPiHandle* osCartRomInit(void) {
    return nullptr;
}

extern "C" s32 osEPiStartDma(OSPiHandle* /*handle*/, OSIoMesg* /*mb*/, s32 /*direction*/) {
    return 0;
}
