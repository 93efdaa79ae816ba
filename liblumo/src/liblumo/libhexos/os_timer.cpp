#include "liblumo/libhexos/os_timer.h"

extern "C" s32 osSetTimer(OSTimer* /*timer*/, OSTime /*countdown*/, OSTime /*interval*/, OSMesgQueue* /*mq*/,
                          OSMesg /*msg*/) {
    return 0;
}
